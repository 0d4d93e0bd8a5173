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

// One pass, with one comparison a byte in the common case: on a long pattern
// the pass costs about as much as a search of a short text.
filter choose(std::string_view pattern) noexcept {
  constexpr unsigned none = 256;  // ranks are below it
  // The three rarest positions so far, rarest first, and their ranks.
  std::array<std::size_t, 3> rarest{};
  std::array<unsigned, 3> rank{none, none, none};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const unsigned r = ranks[static_cast<unsigned char>(pattern[i])];
    if (r >= rank[2]) continue;
    if (r < rank[0]) {
      rarest = {i, rarest[0], rarest[1]};
      rank = {r, rank[0], rank[1]};
    } else if (r < rank[1]) {
      rarest = {rarest[0], i, rarest[1]};
      rank = {rank[0], r, rank[1]};
    } else {
      rarest[2] = i;
      rank[2] = r;
    }
  }
  if (rank[2] == none) rarest[2] = rarest[0];  // a pattern of two bytes
  filter f{};
  for (std::size_t k = 0; k < 3; ++k) {
    f.offset.at(k) = rarest.at(k);
    f.byte.at(k) = static_cast<unsigned char>(pattern[rarest.at(k)]);
    f.reach = std::max(f.reach, rarest.at(k));
  }
  return f;
}

}  // namespace common::search
