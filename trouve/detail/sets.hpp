// Not part of trouve's interface (trouve.hpp is): the classes of bytes that
// a byte_set reads its set into, made in constant expressions, what its
// searches do inline, and the library's entries behind them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "trouve/detail/config.hpp"
#include "trouve/detail/search.hpp"

namespace trouve::detail {

// What a scan for a class of bytes tests: the bytes of a set (for
// find_first_of and find_last_of) or those outside it (for the searches
// ..._not_of). Made once by a byte_set, or for the call by the free
// functions; the library's scans read it.
struct byte_class {
  enum class kind : unsigned char {
    NONE,    // no byte
    ANY,     // every byte
    BYTES,   // one to three bytes, compared directly, or every byte but them
    TABLES,  // looked up in the tables of buckets below, which tell it exactly
    MAP,     // the tables of buckets, and where they pass a byte the map
  };
  // The class itself, bit b & 63 of word b >> 6 for byte b: the exact test.
  std::uint64_t member[4] = {};
  kind how = kind::NONE;
  bool negated = false;     // bytes: the class is every byte but `bytes`
  unsigned char count = 0;  // bytes: how many, 1 to 3
  unsigned char bytes[3] = {};
  // Tables: byte b passes when low[b & 15] & high[b >> 4] is not zero. Each
  // bit is a bucket of high halves that share one set of low halves (or the
  // other way round), so the tables tell a class exactly when its rows in
  // one orientation have at most 8 distinct sets of the other half (TABLES).
  // Otherwise (MAP) buckets are merged, the rows that hold common bytes kept
  // apart so that the bytes they pass wrongly are rare ones, and where they
  // pass any byte of a step, the step looks its bytes up in the map.
  unsigned char low[16] = {};
  unsigned char high[16] = {};
  // The map, MAP alone: the 256 bits as 16 rows of 16, one a low half l:
  // rows[0][l] has bit h for byte 16h + l (h < 8), rows[1][l] bit h - 8
  // (h >= 8). A step looks up both rows of a byte, keeps the one its top
  // bit picks and tests bit h & 7 of it: no byte is ever checked after it.
  unsigned char rows[2][16] = {};
};

// The number of bits set in `x` (std::popcount is a call where the
// processor's baseline lacks the instruction).
[[nodiscard]] constexpr int ones(std::uint64_t x) noexcept {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

// A set of bytes as a 16 x 16 matrix of bits, one row a half of the byte
// and one bit a value of the other half, and the rows that share a row's
// bits grouped: bucket j stands for the bytes of rows[j] x columns[j].
struct byte_buckets {
  std::uint16_t rows[16] = {};
  std::uint16_t columns[16] = {};
  std::uint16_t common[16] = {};  // the columns of common bytes in the bucket's rows
  int count = 0;
};

[[nodiscard]] constexpr byte_buckets grouped(const std::uint16_t (&matrix)[16],
                                             const std::uint16_t (&common)[16]) noexcept {
  byte_buckets g;
  // The bucket of each set of columns seen, by a hash of the set: 32 slots
  // for at most 16 sets, so that a row finds its bucket in a probe or two.
  // A slot holds its bucket's number plus one; 0 is empty.
  unsigned char slots[32] = {};
  for (unsigned r = 0; r < 16; ++r) {
    const std::uint16_t columns = matrix[r];
    if (columns == 0) continue;
    unsigned slot = (columns * 0x9E37U) >> 11 & 31;
    while (slots[slot] != 0 && g.columns[slots[slot] - 1] != columns) slot = (slot + 1) & 31;
    if (slots[slot] == 0) {
      g.columns[g.count++] = columns;
      slots[slot] = static_cast<unsigned char>(g.count);
    }
    const int j = slots[slot] - 1;
    g.rows[j] = static_cast<std::uint16_t>(g.rows[j] | 1U << r);
    g.common[j] = static_cast<std::uint16_t>(g.common[j] | common[r]);
  }
  return g;
}

// The bytes that are not rare (search.hpp's rare()) as the rows of both
// halves: rows[0][h] has bit l for byte h * 16 + l, rows[1][l] bit h.
struct halves {
  std::uint16_t rows[2][16];
};
inline constexpr halves common_halves = [] {
  halves h{};
  for (unsigned b = 0; b < 256; ++b) {
    if (rare(static_cast<char>(b))) continue;
    h.rows[0][b >> 4] = static_cast<std::uint16_t>(h.rows[0][b >> 4] | 1U << (b & 15));
    h.rows[1][b & 15] = static_cast<std::uint16_t>(h.rows[1][b & 15] | 1U << (b >> 4));
  }
  return h;
}();

// At most 7 high halves hold common bytes, so that buckets for them and one
// more for all the others always fit the tables' 8.
static_assert([] {
  int rows = 0;
  for (const std::uint16_t row : common_halves.rows[0]) rows += row != 0 ? 1 : 0;
  return rows <= 7;
}());

// The map of the members of `member` (byte_class::rows), from the members
// alone: a test of each of the 256 bytes, a branch each that the set
// decides, was most of a one-shot search's cost on a short text, 350 ns for
// 16 bytes.
constexpr void fill_map(const std::uint64_t (&member)[4], byte_class& c) noexcept {
  for (unsigned w = 0; w < 4; ++w) {
    for (std::uint64_t left = member[w]; left != 0; left &= left - 1) {
      const unsigned b = 64 * w + static_cast<unsigned>(std::countr_zero(left));
      unsigned char& row = c.rows[b >> 7][b & 15];
      row = static_cast<unsigned char>(row | 1U << ((b >> 4) & 7));
    }
  }
}

// The class of the bytes whose bits are set in `member`.
[[nodiscard]] constexpr byte_class class_of(const std::uint64_t (&member)[4]) noexcept {
  byte_class c;
  int size = 0;
  for (int w = 0; w < 4; ++w) {
    c.member[w] = member[w];
    size += ones(member[w]);
  }
  if (size == 0) return c;
  if (size == 256) {
    c.how = byte_class::kind::ANY;
    return c;
  }
  if (size <= 3 || size >= 253) {
    // A few bytes, or every byte but a few: compared directly.
    c.how = byte_class::kind::BYTES;
    c.negated = size >= 253;
    for (unsigned w = 0; w < 4; ++w) {
      for (std::uint64_t left = c.negated ? ~member[w] : member[w]; left != 0; left &= left - 1) {
        c.bytes[c.count++] =
            static_cast<unsigned char>(64 * w + static_cast<unsigned>(std::countr_zero(left)));
      }
    }
    return c;
  }
  c.how = byte_class::kind::TABLES;
  // The set's rows by high halves, or else by low halves: eight buckets or
  // fewer tell it exactly.
  std::uint16_t by_high[16] = {};
  for (unsigned w = 0; w < 4; ++w) {
    for (unsigned q = 0; q < 4; ++q) {
      by_high[4 * w + q] = static_cast<std::uint16_t>(member[w] >> (16 * q));
    }
  }
  byte_buckets g = grouped(by_high, common_halves.rows[0]);
  bool rows_are_high = true;
  if (g.count > 8) {
    std::uint16_t by_low[16] = {};
    for (unsigned h = 0; h < 16; ++h) {
      for (unsigned left = by_high[h]; left != 0; left &= left - 1) {
        const auto l = static_cast<unsigned>(std::countr_zero(left));
        by_low[l] = static_cast<std::uint16_t>(by_low[l] | 1U << h);
      }
    }
    if (const byte_buckets low_rows = grouped(by_low, common_halves.rows[1]); low_rows.count <= 8) {
      g = low_rows;
      rows_are_high = false;
    }
  }
  if (g.count > 8) {
    c.how = byte_class::kind::MAP;
    fill_map(member, c);
    // Merged, a bucket passes each of its rows with each of its columns.
    // The buckets whose rows hold common bytes (the text is likely to hold
    // those) stay as they are; the others share the slots left, so that
    // the bytes passed wrongly are rare ones.
    byte_buckets merged;
    for (int j = 0; j < g.count; ++j) {
      if (g.common[j] == 0) continue;
      merged.rows[merged.count] = g.rows[j];
      merged.columns[merged.count++] = g.columns[j];
    }
    const int kept = merged.count;
    for (int j = 0, next = 0; j < g.count; ++j) {
      if (g.common[j] != 0) continue;
      const int slot = kept + next;
      merged.rows[slot] = static_cast<std::uint16_t>(merged.rows[slot] | g.rows[j]);
      merged.columns[slot] = static_cast<std::uint16_t>(merged.columns[slot] | g.columns[j]);
      next = (next + 1) % (8 - kept);
      merged.count = merged.count > slot + 1 ? merged.count : slot + 1;
    }
    g = merged;
  }
  unsigned char* rows = rows_are_high ? c.high : c.low;
  unsigned char* columns = rows_are_high ? c.low : c.high;
  for (int j = 0; j < g.count; ++j) {
    const auto bit = static_cast<unsigned char>(1U << j);
    for (unsigned left = g.rows[j]; left != 0; left &= left - 1)
      rows[std::countr_zero(left)] |= bit;
    for (unsigned left = g.columns[j]; left != 0; left &= left - 1) {
      columns[std::countr_zero(left)] |= bit;
    }
  }
  return c;
}

// Whether `byte` is in the class.
[[nodiscard]] constexpr bool in_bits(const std::uint64_t (&member)[4], char byte) noexcept {
  const auto b = static_cast<unsigned char>(byte);
  return ((member[b >> 6] >> (b & 63)) & 1) != 0;
}
[[nodiscard]] constexpr bool in_class(const byte_class& c, char byte) noexcept {
  return in_bits(c.member, byte);
}

// The bits of the bytes of `set`, or, `outside`, of the others.
constexpr void bits_of(std::string_view set, bool outside, std::uint64_t (&member)[4]) noexcept {
  for (const char byte : set) {
    const auto b = static_cast<unsigned char>(byte);
    member[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  if (outside) {
    for (std::uint64_t& word : member) word = ~word;
  }
}

// How many positions a byte_set's searches test inline, one at a time,
// before they call the library: on short fields (the next comma, the next
// line end) no call pays for itself.
inline constexpr std::size_t tiny_set_positions = 16;

// For a class of one to three bytes, on a little-endian processor: a mask
// whose lowest bit stands for the first of the 16 bytes at `p` that is a
// member (0 where none is), eight bytes a word. A byte of w ^ (b in every
// byte) is zero where w has b; (x - 0x01...) & ~x & 0x80... flags each zero
// byte, and wrongly only bytes above a zero one (the borrow goes up), so the
// lowest flag is exact, and so is the lowest of several.
[[nodiscard]] TROUVE_INLINE std::uint32_t first_of_bytes(const char* p,
                                                         const unsigned char (&bytes)[3],
                                                         unsigned count) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t tops = 0x8080808080808080;
  std::uint64_t words[2];
  std::memcpy(words, p, sizeof words);
  for (int w = 0; w < 2; ++w) {
    std::uint64_t flags = 0;
    for (unsigned i = 0; i < count; ++i) {
      const std::uint64_t x = words[w] ^ (ones * bytes[i]);
      flags |= (x - ones) & ~x & tops;
    }
    if (flags != 0) {
      return std::uint32_t{1} << (8 * w + std::countr_zero(flags) / 8);
    }
  }
  return 0;
}

// The library's searches for a class: the first member at `from` or later
// (from < text.size()), the last at `high` or before (high < text.size()).
[[nodiscard]] TROUVE_API std::size_t first_in(std::string_view text, std::size_t from,
                                              const byte_class& c) noexcept;
[[nodiscard]] TROUVE_API std::size_t last_in(std::string_view text, std::size_t high,
                                             const byte_class& c) noexcept;
// As first_in, and the members after the one found in the 64 bytes from
// it, as bit j of `pending` for offset `base` + j (for byte_set::all).
[[nodiscard]] TROUVE_API std::size_t next_in(std::string_view text, std::size_t from,
                                             const byte_class& c, std::uint64_t& pending,
                                             std::size_t& base) noexcept;

// The number of members of `c` in `text` (byte_set::count).
[[nodiscard]] TROUVE_API std::size_t count_in(std::string_view text, const byte_class& c) noexcept;

// The four free functions of sets of bytes, in the library: the set is read
// once, into a class, and the text searched for it.
[[nodiscard]] TROUVE_API std::size_t find_first_of(std::string_view text, std::string_view set,
                                                   std::size_t from, bool outside) noexcept;
[[nodiscard]] TROUVE_API std::size_t find_last_of(std::string_view text, std::string_view set,
                                                  std::size_t pos, bool outside) noexcept;

// The first look, inline: tiny_set_positions positions, the
// rest in the library. Where they are all in the text, they are tested
// without a branch, so that where the next member falls among them (the
// next comma, the next line end) is not a branch to mispredict.
[[nodiscard]] TROUVE_INLINE std::size_t first_member(std::string_view text, std::size_t from,
                                                     const byte_class& c) noexcept {
  if (from >= text.size()) return std::string_view::npos;
  if (text.size() - from >= tiny_set_positions) {
    std::uint32_t found = 0;
    if (std::endian::native == std::endian::little && c.how == byte_class::kind::BYTES &&
        !c.negated) {
      found = first_of_bytes(text.data() + from, c.bytes, c.count);
    } else {
      for (std::size_t k = 0; k < tiny_set_positions; ++k) {
        found |= static_cast<std::uint32_t>(in_class(c, text[from + k])) << k;
      }
    }
    if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
    from += tiny_set_positions;
    if (from == text.size()) return std::string_view::npos;
    if (c.how == byte_class::kind::BYTES && c.count == 1 && !c.negated) {
      // One byte past the first look: memchr, which the library would call
      // after its dispatch.
      const void* seen = std::memchr(text.data() + from, c.bytes[0], text.size() - from);
      return seen == nullptr
                 ? std::string_view::npos
                 : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
    }
    return first_in(text, from, c);
  }
  for (; from < text.size(); ++from) {
    if (in_class(c, text[from])) return from;
  }
  return std::string_view::npos;
}
// A byte set's class as split's fields keep it, in the range and in each
// iterator: one byte alone, the commonest separator (a comma, a line end),
// or the class whole, copied only then. A line of a CSV is a range made
// and an iterator or two copied: split by a comma, lines of 10 to 100
// bytes ran 0.82 to 0.85 of a loop of memchr's speed with the class
// copied whole, 0.94 so (fifth Zen generation, bench's "lines").
class byte_seek {
 public:
  byte_seek() noexcept : one{} {}
  explicit byte_seek(const byte_class& c) noexcept
      : single_(c.how == byte_class::kind::BYTES && c.count == 1 && !c.negated), one{} {
    if (single_) {
      one = c.bytes[0];
    } else {
      new (&whole) byte_class(c);
    }
  }
  byte_seek(const byte_seek& other) noexcept : single_(other.single_), one(other.one) {
    if (!single_) new (&whole) byte_class(other.whole);
  }
  byte_seek& operator=(const byte_seek& other) noexcept {
    if (this != &other) {
      single_ = other.single_;
      if (single_) {
        one = other.one;
      } else {
        new (&whole) byte_class(other.whole);
      }
    }
    return *this;
  }
  ~byte_seek() = default;

  // Where the field that starts at `from` (from <= text.size()) ends: the
  // first member at `from` or later, or the text's end, where the last call
  // found the one before it. A class whole finds the members of the 64
  // bytes after each with it, as next_in does, and keeps them in `pending`,
  // bit j at `base` + j, until they are asked for (one byte leaves them
  // alone).
  [[nodiscard]] std::size_t field_end(std::string_view text, std::size_t from,
                                      std::uint64_t& pending, std::size_t& base) const noexcept {
    if (single_) {
      if (from >= text.size()) return text.size();  // a null text included
      // memchr: on a field of a few dozen bytes its one vector step costs
      // less than the library's scan with its dispatch, or than a look at
      // the next 32 bytes by words of eight that would find the line's
      // other separators with the first (0.82 and 0.65 of memchr's loop).
      const void* seen = std::memchr(text.data() + from, one, text.size() - from);
      return seen == nullptr
                 ? text.size()
                 : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
    }
    if (pending != 0) {  // found with the one before
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(pending));
      pending &= pending - 1;
      return at;
    }
    if (from >= text.size()) return text.size();
    // Through locals: the caller's, taken by address, would stay in
    // memory for its whole loop.
    std::uint64_t found = 0;
    std::size_t at = 0;
    const std::size_t first = next_in(text, from, whole, found, at);
    pending = found;
    base = at;
    return first == std::string_view::npos ? text.size() : first;
  }

 private:
  bool single_ = true;
  union {
    unsigned char one;
    byte_class whole;
  };
};

[[nodiscard]] TROUVE_INLINE std::size_t last_member(std::string_view text, std::size_t pos,
                                                    const byte_class& c) noexcept {
  if (text.empty()) return std::string_view::npos;
  std::size_t at = pos < text.size() ? pos : text.size() - 1;
  for (std::size_t look = 0; look < tiny_set_positions; ++look, --at) {
    if (in_class(c, text[at])) return at;
    if (at == 0) return std::string_view::npos;
  }
  return last_in(text, at, c);
}

// What trouve::find_first_of does inline: one byte by memchr, two or three
// by the first look of a byte_set; the rest in the library.
[[nodiscard]] TROUVE_INLINE std::size_t find_first_of_inline(std::string_view text,
                                                             std::string_view set,
                                                             std::size_t from) noexcept {
  if (from >= text.size() || set.empty()) return std::string_view::npos;
  if (set.size() == 1) {
    const void* seen = std::memchr(text.data() + from, set[0], text.size() - from);
    return seen == nullptr ? std::string_view::npos
                           : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
  }
  if (set.size() <= 3 && text.size() - from >= tiny_set_positions) {
    // Two or three bytes, the usual delimiters: the first look of a
    // byte_set, inline, without a branch.
    std::uint32_t found = 0;
    if constexpr (std::endian::native == std::endian::little) {
      unsigned char bytes[3] = {};
      std::memcpy(bytes, set.data(), set.size());
      found = first_of_bytes(text.data() + from, bytes, static_cast<unsigned>(set.size()));
    } else {
      for (std::size_t k = 0; k < tiny_set_positions; ++k) {
        const char byte = text[from + k];
        found |= static_cast<std::uint32_t>(byte == set[0] || byte == set[1] ||
                                            byte == set[set.size() - 1])
                 << k;
      }
    }
    if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
    from += tiny_set_positions;
    if (from == text.size()) return std::string_view::npos;
  }
  return find_first_of(text, set, from, false);
}

}  // namespace trouve::detail
