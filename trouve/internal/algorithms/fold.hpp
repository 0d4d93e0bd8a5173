// Search that ignores case: which bytes are letters under each folding, and
// the comparison of bytes under it. Below the filter, the scans and the
// linear searches, which all compare through these.
//
// The method. Every pair of cases that a folding joins differs in one bit,
// 0x20 (A and a, 0x41 and 0x61; A grave, 0xC0 and 0xE0), the lower case with
// the bit set. So a byte's `loose` bit is 0x20 where it is a letter and 0
// elsewhere, and a text byte x matches a pattern byte p exactly when
//     (x | loose(p)) == (p | loose(p)),
// one OR more than the exact comparison: a letter of the pattern takes
// either case of itself and nothing else (only its own two cases give its
// lower case once the bit is set), any other byte only itself. A vector step
// makes the same test on 64 bytes with one more operation a load.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "trouve/trouve.hpp"

namespace trouve::internal {

// A folding's loose bits, byte by byte: 0x20 for a letter, 0 for any other.
using loose_table = std::array<unsigned char, 256>;

// How a search compares bytes, chosen once a search: as they are, or with
// the loose bits of a folding set first (the vector steps, the searcher and
// the two-way searches take it as a type, so that the exact search compiles
// to code that has no trace of folding).
struct unfolded {
  static constexpr bool folds = false;
};
struct folded {
  static constexpr bool folds = true;
};

namespace fold_detail {

constexpr loose_table table_of(fold f) {
  loose_table t{};
  if (f == fold::none) return t;
  for (unsigned b = 'A'; b <= 'Z'; ++b) t[b] = t[b | 0x20] = 0x20;
  if (f == fold::latin1) {
    // 0xC0 to 0xDE and 0xE0 to 0xFE but the signs times and divide (0xD7,
    // 0xF7); sharp s and y diaeresis (0xDF, 0xFF) have no other case in
    // Latin-1.
    for (unsigned b = 0xC0; b <= 0xDE; ++b) {
      if (b != 0xD7) t[b] = t[b | 0x20] = 0x20;
    }
  }
  return t;
}

}  // namespace fold_detail

inline constexpr loose_table loose_none = fold_detail::table_of(fold::none);
inline constexpr loose_table loose_ascii = fold_detail::table_of(fold::ascii);
inline constexpr loose_table loose_latin1 = fold_detail::table_of(fold::latin1);

// The loose bits of the folding `f`.
[[nodiscard]] constexpr const loose_table& loose_of(fold f) noexcept {
  return f == fold::latin1 ? loose_latin1 : f == fold::ascii ? loose_ascii : loose_none;
}

// `b` in lower case under the loose bits `t`.
[[nodiscard]] constexpr unsigned char lower(unsigned char b, const loose_table& t) noexcept {
  return static_cast<unsigned char>(b | t[b]);
}

// The loose bits of the eight bytes of `word`, each byte's in its place,
// under ASCII folding, or Latin-1's when `latin1`: a letter's bytes are those
// whose value with 0x20 set lies in a to z (below 0x80) or, for Latin-1, in
// 0xE0 to 0xFE but 0xF7. Each range test adds to the low seven bits, which
// carries into the top bit of the byte alone.
[[nodiscard]] constexpr std::uint64_t loose_word(std::uint64_t word, bool latin1) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t tops = 0x8080808080808080;
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t y = word | ones * 0x20;
  const std::uint64_t z = y & low7;
  // The top bit of each byte whose low seven bits are at least `lo`, or
  // above `hi`.
  const auto at_least = [&](unsigned lo) { return z + ones * (0x80 - lo); };
  const auto above = [&](unsigned hi) { return z + ones * (0x7F - hi); };
  std::uint64_t letters = at_least('a') & ~above('z') & ~y & tops;
  if (latin1) {
    const std::uint64_t x = z ^ (ones * 0x77);           // zero where y is 0xF7
    const std::uint64_t sign = ((x & low7) + low7) | x;  // top bit clear where x is zero
    letters |= at_least(0x60) & ~above(0x7E) & y & sign & tops;
  }
  return letters >> 2;  // 0x80 to 0x20
}

// Whether the `m` bytes at `text` match the `m` at `pattern` under `t` (one
// of the foldings'), for the one-shot searches, which keep no folded copy of
// the pattern: eight bytes a word, each word's loose bits read off the
// pattern's bytes.
[[nodiscard]] inline bool same_folded(const unsigned char* text, const unsigned char* pattern,
                                      std::size_t m, const loose_table& t) noexcept {
  const bool latin1 = &t == &loose_latin1;
  // Loose bits of another table (the UTF-8 folding's filter): byte by byte.
  if (m < 4 || (!latin1 && &t != &loose_ascii)) {
    for (std::size_t i = 0; i < m; ++i) {
      if (lower(text[i], t) != lower(pattern[i], t)) return false;
    }
    return true;
  }
  if (m < 8) {
    // Four bytes from each end, in one word.
    const auto ends = [&](const unsigned char* q) {
      std::uint32_t head = 0;
      std::uint32_t tail = 0;
      std::memcpy(&head, q, 4);
      std::memcpy(&tail, q + m - 4, 4);
      return std::uint64_t{head} | std::uint64_t{tail} << 32;
    };
    const std::uint64_t x = ends(text);
    const std::uint64_t p = ends(pattern);
    const std::uint64_t l = loose_word(p, latin1);
    return (x | l) == (p | l);
  }
  // Byte i of a word is p[i] whatever the byte order: the bits of a byte
  // stay in it.
  const auto same_word = [&](std::size_t i) {
    std::uint64_t x = 0;
    std::uint64_t p = 0;
    std::memcpy(&x, text + i, 8);
    std::memcpy(&p, pattern + i, 8);
    const std::uint64_t l = loose_word(p, latin1);
    return (x | l) == (p | l);
  };
  std::size_t i = 0;
  for (; i + 8 <= m; i += 8) {
    if (!same_word(i)) return false;
  }
  return i == m || same_word(m - 8);  // the last eight, over bytes compared
}

// Whether the `m` bytes at `text`, their bits `loose` set, are the `m` at
// `lowered` (the pattern in lower case and its loose bits, as a finder
// keeps them): eight bytes a word.
[[nodiscard]] inline bool same_loosened(const unsigned char* text, const unsigned char* lowered,
                                        const unsigned char* loose, std::size_t m) noexcept {
  const auto same_word = [&](std::size_t i) {
    std::uint64_t x = 0;
    std::uint64_t p = 0;
    std::uint64_t l = 0;
    std::memcpy(&x, text + i, 8);
    std::memcpy(&p, lowered + i, 8);
    std::memcpy(&l, loose + i, 8);
    return (x | l) == p;
  };
  if (m < 8) {
    for (std::size_t i = 0; i < m; ++i) {
      if ((text[i] | loose[i]) != lowered[i]) return false;
    }
    return true;
  }
  std::size_t i = 0;
  for (; i + 8 <= m; i += 8) {
    if (!same_word(i)) return false;
  }
  return i == m || same_word(m - 8);  // the last eight, over bytes compared
}

// The offset of the first byte in [from, to) of `text` that matches `byte`
// (in lower case) with its loose bit `bit`, or npos: memchr where the byte
// is no letter, eight bytes a word where it is.
[[nodiscard]] inline std::size_t first_loose(const unsigned char* text, std::size_t from,
                                             std::size_t to, unsigned char byte,
                                             unsigned char bit) noexcept {
  if (from >= to) return std::string_view::npos;
  if (bit == 0) {
    const void* seen = std::memchr(text + from, byte, to - from);
    return seen == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - text);
  }
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
  // The top bit of each byte of the word at `p` that matches, exactly.
  const auto found_in = [&](std::size_t p) {
    // Byte i of the word is text[p + i], whatever the byte order (one load
    // where it is little-endian).
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, text + p, 8);
    } else {
      for (std::size_t i = 0; i < 8; ++i) word |= std::uint64_t{text[p + i]} << (8 * i);
    }
    const std::uint64_t x = (word | ones * bit) ^ (ones * byte);
    return ~(((x & low7) + low7) | x | low7);
  };
  std::size_t at = from;
  for (; at + 8 <= to; at += 8) {
    if (const std::uint64_t zero = found_in(at); zero != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
    }
  }
  if (at == to) return std::string_view::npos;
  if (to - from >= 8) {
    // The last eight bytes; those among them already looked at hold none.
    const std::size_t back = to - 8;
    const std::uint64_t zero = found_in(back);
    return zero == 0 ? std::string_view::npos
                     : back + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
  }
  for (; at < to; ++at) {
    if ((text[at] | bit) == byte) return at;
  }
  return std::string_view::npos;
}

}  // namespace trouve::internal
