// The filter of the search: three positions of the pattern whose bytes are
// the rarest in ordinary text, and the test of a text position against them.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

// The ranks of commonness() below: the public header's table (the one
// table of rarity), as an array.
inline constexpr std::array<std::uint8_t, 256> commonness_ranks = [] {
  std::array<std::uint8_t, 256> rank{};
  for (unsigned b = 0; b < 256; ++b) rank[b] = detail::commonness_ranks.of[b];
  return rank;
}();

// How common `byte` is in ordinary text (prose in English or French, Latin-1
// or UTF-8, and source code): the higher, the more common; 0 for the bytes
// that ordinary text hardly holds.
[[nodiscard]] constexpr unsigned commonness(unsigned char byte) noexcept {
  return commonness_ranks[byte];
}

// The ranks under the loose bits `t`: a letter's two cases counted
// together, as the commoner of the two (its lower case, in prose).
constexpr std::array<std::uint8_t, 256> folded_ranks(const loose_table& t) {
  std::array<std::uint8_t, 256> rank{};
  for (unsigned b = 0; b < 256; ++b)
    rank[b] = std::max(commonness_ranks[b], commonness_ranks[b ^ t[b]]);
  return rank;
}
inline constexpr std::array<std::uint8_t, 256> ascii_ranks = folded_ranks(loose_ascii);
inline constexpr std::array<std::uint8_t, 256> latin1_ranks = folded_ranks(loose_latin1);
// The ranks of UTF-8 text of other languages than English, for the filter
// of the UTF-8 folding (unicode/search.hpp), whose loose bits are a table
// of its own: ASCII's, with the bytes of other characters as common as
// lower-case letters, for they are in French, German, Polish or Ukrainian
// text (the continuation byte of e acute, A9, as common as 'e' is in French;
// D0 and D1 begin every other byte of Cyrillic).
inline constexpr std::array<std::uint8_t, 256> utf8_ranks = [] {
  std::array<std::uint8_t, 256> rank = ascii_ranks;
  const auto like = [](char c) { return commonness_ranks[static_cast<unsigned char>(c)]; };
  // Continuation bytes by the commonest letter they end in any of those
  // languages, commonest first: Cyrillic's о а н е и і т в р с л к (D0 BE,
  // B0, BD, B5, B8; D1 96, 82; D0 B2; D1 80, 81; D0 BB, BA), French's é, and
  // so on down the letters of each; the capitals' bytes, which differ from
  // their small letters' in 0x20, alike. The others rank as 'q'.
  constexpr std::string_view continuations =
      "\xBE\xB0\xBD\xB5\xB8\x96\x82\xA9\xB2\x80\x81\xBB\xBA\x83\xB4\xBF\xBC\x8F\xA8\xA0"
      "\xB7\x8C\xB3\xB1\x87\xB9\x85\x99\xB6\x88\x8E\x86\x89\x94\x97\x84\x9B\xAA\xA7"
      "\x91\xA4\xAE\xBB\xA2\xAB\xAF\x9F";
  constexpr std::string_view letters = "eaisntrouldcmphgfbvywkxjzq";
  for (unsigned b = 0x80; b < 0xC0; ++b) rank[b] = like('q');
  for (std::size_t i = continuations.size(); i-- > 0;) {
    const auto b = static_cast<unsigned char>(continuations[i]);
    const std::uint8_t r =
        like(letters[std::min(i * letters.size() / continuations.size(), letters.size() - 1)]);
    rank[b] = r;
    rank[b ^ 0x20U] = std::max(rank[b ^ 0x20U], r);
  }
  // The leads: those of Latin letters (C2 to CC: Latin-1's, Latin
  // Extended, IPA) as common as 'c', as the accented letters of French,
  // German or Polish are; those of other scripts as the space, for in a
  // text of Cyrillic (D0, D1), Greek, Hebrew or Arabic every other byte is
  // one, and a pattern that holds one is of that script: "\xD0\x86
  // \xD0\x9A\xD0\xA3..." in capitals, at the end of texts of 1 KiB of
  // Ukrainian, ran 3 GB/s with the leads as common as 'c' (its filter took
  // D0 and D1, a candidate at every letter), where PCRE2 ran 17. Of three
  // bytes, E0 and E1 (the scripts of India and South-East Asia, Georgian,
  // Vietnamese's letters) and E3 to ED (Chinese, Japanese, Korean) as the
  // space too; E2 (punctuation and signs: the quotes of French prose), EE
  // and EF (private use, the ligatures) as 'g'.
  for (unsigned b = 0xC2; b < 0xE0; ++b) rank[b] = b <= 0xCC ? like('c') : like(' ');
  for (unsigned b = 0xE0; b < 0xF0; ++b) {
    rank[b] = b == 0xE2 || b >= 0xEE ? like('g') : like(' ');
  }
  for (unsigned b = 0xF0; b < 0xF5; ++b) rank[b] = like('v');  // of four
  return rank;
}();

// How common `byte` is under the loose bits `t`: one of the foldings', or
// any other table (the UTF-8 folding's).
[[nodiscard]] constexpr unsigned commonness(unsigned char byte, const loose_table& t) noexcept {
  return (&t == &loose_latin1  ? latin1_ranks
          : &t == &loose_ascii ? ascii_ranks
          : &t == &loose_none  ? commonness_ranks
                               : utf8_ranks)[byte];
}

// Bytes less common than this are rare: a capital, a digit, most accented
// letters and punctuation. Where the filter's first byte is rare, a scan can
// test it alone and look at the others only where it stands.
using detail::rare_below;

// Three offsets into a pattern and the bytes found there, rarest first. A
// pattern of two bytes repeats one of its two, and its filter is exact.
// Under a folding, each byte is in lower case and `loose` has its loose bit
// (fold.hpp): a text byte x passes for byte k when (x | loose[k]) == byte[k];
// without one, `loose` is all zero and the test is equality.
// (Four bytes each, the last unused, so that a filter is 32 bytes that a
// plan copies in two moves.)
struct filter {
  std::array<std::size_t, 3> offset;
  std::array<unsigned char, 4> byte;
  std::array<unsigned char, 4> loose{};
};
static_assert(sizeof(filter) == 32);

// The largest of the filter's offsets: how far past a position it reads.
[[nodiscard]] inline std::size_t reach(const filter& f) noexcept {
  return std::max({f.offset[0], f.offset[1], f.offset[2]});
}

// Whether the filter's first byte is rare (in either case, where it is a
// letter under a folding).
[[nodiscard]] inline bool rare(const filter& f) noexcept {
  if (f.loose[0] == 0) return commonness(f.byte[0]) < rare_below;
  return std::max(commonness(f.byte[0]), commonness(f.byte[0] ^ f.loose[0])) < rare_below;
}

// The filter of `pattern`, which has two bytes or more: three of its rarest
// bytes by commonness (under the loose bits `t`), rarest first, the second
// apart from the first unless its neighbour is far rarer (filter.cpp says
// why); of equally rare ones, the first. Only the first 256 bytes of a
// longer pattern are looked at.
[[nodiscard]] filter choose(std::string_view pattern) noexcept;
[[nodiscard]] filter choose(std::string_view pattern, const loose_table& t) noexcept;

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

// The same under the loose bits `t`.
[[nodiscard]] inline filter ends(std::string_view pattern, const loose_table& t) noexcept {
  assert(!pattern.empty());
  const std::size_t last = pattern.size() - 1;
  const auto first_byte = static_cast<unsigned char>(pattern.front());
  const auto last_byte = static_cast<unsigned char>(pattern.back());
  const unsigned char a = lower(first_byte, t);
  const unsigned char z = lower(last_byte, t);
  const auto& rank = &t == &loose_latin1  ? latin1_ranks
                     : &t == &loose_ascii ? ascii_ranks
                                          : utf8_ranks;
  if (rank[z] < rank[a]) {
    return {{last, 0, 0}, {z, a, a}, {t[z], t[a], t[a]}};
  }
  return {{0, last, last}, {a, z, z}, {t[a], t[z], t[z]}};
}

// The filter of the pattern's last two bytes and its first, rarest first, for
// a pattern of three bytes or more: the second filter of a search whose
// first one gives up. Where a text has the rarest bytes at nearly every
// position (a periodic text of the pattern's own letters), the end of the
// pattern is where it most often breaks the text's period, as "aa" ends
// "abab...abaa".
[[nodiscard]] filter last_pair(std::string_view pattern,
                               const loose_table& t = loose_none) noexcept;

// Whether two filters test the same offsets.
[[nodiscard]] bool same_offsets(const filter& a, const filter& b) noexcept;

// Whether the filter's bytes stand at position `at` of `text`.
[[nodiscard]] inline bool passes(const unsigned char* text, std::size_t at,
                                 const filter& f) noexcept {
  return (text[at + f.offset[0]] | f.loose[0]) == f.byte[0] &&
         (text[at + f.offset[1]] | f.loose[1]) == f.byte[1] &&
         (text[at + f.offset[2]] | f.loose[2]) == f.byte[2];
}

}  // namespace trouve::internal
