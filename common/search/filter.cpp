// Rare bytes, rather than the pattern's first and last ones, are what keep
// candidates few on text: 'e' or ' ' would stop the filter every few bytes.
// The third byte helps where two rare ones often stand together, as "qu"
// does in French.
#include "common/search/filter.hpp"

#include <algorithm>
#include <cstdint>

namespace common::search {

namespace {

constexpr std::array<std::uint8_t, 256> ranks = [] {
  constexpr std::string_view most_common_first =
      " easitnroludcmph\ngfbv,.ywkqxjz\xE9'-ESATINROLUDCMPHGFBVYWKQXJZ0123456789"
      "\xE8\xE0\xEA\xE7\xC3()\":;!?/"
      "_=\t\r\xF4\xEE\xFB\xF9\xE2\xEB\xEF\xFC\xA9\xA8\xC9<>[]{}*+#%&@|\\~^$`";
  static_assert(most_common_first.size() < 256);
  std::array<std::uint8_t, 256> rank{};
  for (std::size_t i = 0; i < most_common_first.size(); ++i) {
    auto& slot = rank[static_cast<unsigned char>(most_common_first[i])];
    if (slot == 0) slot = static_cast<std::uint8_t>(most_common_first.size() - i);
  }
  return rank;
}();

}  // namespace

unsigned commonness(unsigned char byte) noexcept { return ranks[byte]; }

// One pass over the pattern's first 256 bytes, with one comparison a byte in
// the common case; a longer pattern's rarest bytes among those are rare
// enough, and the pass stays short next to the search.
filter choose(std::string_view pattern) noexcept {
  constexpr std::size_t looked_at = 256;
  constexpr unsigned none = 256;  // ranks are below it
  // The three rarest offsets so far, rarest first, and their ranks.
  std::size_t o0 = 0;
  std::size_t o1 = 0;
  std::size_t o2 = 0;
  unsigned r0 = none;
  unsigned r1 = none;
  unsigned r2 = none;
  const std::size_t m = std::min(pattern.size(), looked_at);
  for (std::size_t i = 0; i < m; ++i) {
    const unsigned r = ranks[static_cast<unsigned char>(pattern[i])];
    if (r >= r2) continue;
    if (r < r0) {
      o2 = o1, r2 = r1;
      o1 = o0, r1 = r0;
      o0 = i, r0 = r;
    } else if (r < r1) {
      o2 = o1, r2 = r1;
      o1 = i, r1 = r;
    } else {
      o2 = i, r2 = r;
    }
  }
  if (r2 == none) o2 = o0;  // a pattern of two bytes
  return {{o0, o1, o2},
          {static_cast<unsigned char>(pattern[o0]), static_cast<unsigned char>(pattern[o1]),
           static_cast<unsigned char>(pattern[o2])},
          std::max({o0, o1, o2})};
}

}  // namespace common::search
