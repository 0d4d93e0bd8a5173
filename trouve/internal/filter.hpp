// The filter of the search: three positions of the pattern whose bytes are
// the rarest in ordinary text, and the test of a text position against them.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trouve::internal {

// The ranks of commonness() below, from the most common byte down.
inline constexpr std::array<std::uint8_t, 256> commonness_ranks = [] {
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

// How common `byte` is in ordinary text (prose in English or French, Latin-1
// or UTF-8, and source code): the higher, the more common; 0 for the bytes
// that ordinary text hardly holds.
[[nodiscard]] constexpr unsigned commonness(unsigned char byte) noexcept {
  return commonness_ranks[byte];
}

// Bytes less common than this are rare: a capital, a digit, most accented
// letters and punctuation. Where the filter's first byte is rare, a scan can
// test it alone and look at the others only where it stands.
inline constexpr unsigned rare_below = commonness_ranks['E'];

// Three offsets into a pattern and the bytes found there, rarest first. A
// pattern of two bytes repeats one of its two, and its filter is exact.
struct filter {
  std::array<std::size_t, 3> offset;
  std::array<unsigned char, 3> byte;
};

// The largest of the filter's offsets: how far past a position it reads.
[[nodiscard]] inline std::size_t reach(const filter& f) noexcept {
  return std::max({f.offset[0], f.offset[1], f.offset[2]});
}

// Whether the filter's first byte is rare.
[[nodiscard]] inline bool rare(const filter& f) noexcept {
  return commonness(f.byte[0]) < rare_below;
}

// The filter of `pattern`, which has two bytes or more: its three rarest
// bytes by commonness, rarest first; of equally rare ones, the first. Only
// the first 256 bytes of a longer pattern are looked at.
[[nodiscard]] filter choose(std::string_view pattern) noexcept;

// The filter of the pattern's first and last bytes (one byte or more: one
// byte's filter is that byte, exact), the rarer first, which costs two
// look-ups to make: for texts so short that choosing would cost more than it
// saves, and for the search of a short text (offset[0] the byte looked for,
// offset[1] the one tested next).
// Inline: a one-shot search on a short text makes it on every call.
[[nodiscard]] inline filter ends(std::string_view pattern) noexcept {
  assert(!pattern.empty());
  const std::size_t last = pattern.size() - 1;
  const auto first_byte = static_cast<unsigned char>(pattern.front());
  const auto last_byte = static_cast<unsigned char>(pattern.back());
  if (commonness(last_byte) < commonness(first_byte)) {
    return {{last, 0, 0}, {last_byte, first_byte, first_byte}};
  }
  return {{0, last, last}, {first_byte, last_byte, last_byte}};
}

// The filter of the pattern's last two bytes and its first, rarest first, for
// a pattern of three bytes or more: the second filter of a search whose
// first one gives up. Where a text has the rarest bytes at nearly every
// position (a periodic text of the pattern's own letters), the end of the
// pattern is where it most often breaks the text's period, as "aa" ends
// "abab...abaa".
[[nodiscard]] filter last_pair(std::string_view pattern) noexcept;

// Whether two filters test the same offsets.
[[nodiscard]] bool same_offsets(const filter& a, const filter& b) noexcept;

// Whether the filter's bytes stand at position `at` of `text`.
[[nodiscard]] inline bool passes(const unsigned char* text, std::size_t at,
                                 const filter& f) noexcept {
  return text[at + f.offset[0]] == f.byte[0] && text[at + f.offset[1]] == f.byte[1] &&
         text[at + f.offset[2]] == f.byte[2];
}

}  // namespace trouve::internal
