// The linear search that takes over when the vector filter stops paying:
// the two-way method of Crochemore and Perrin, with skips on the window's
// last pair of bytes. Written once and used on every platform.
//
// The method. The pattern x (m bytes) is cut at a critical position into a
// left part u and a right part v; the cut comes from the larger of the two
// maximal suffixes of x, under the byte order and under its reverse. At each
// window of the text, v is compared left to right, then u right to left. A
// mismatch in v at its k-th byte moves the window k bytes on; a mismatch in u
// moves it by the pattern's period when x is periodic (and remembers the
// prefix that is then known to match, so it is not compared again), by
// max(|u|, |v|) + 1 otherwise. The critical cut makes those moves safe.
//
// The skips. Before a window is compared, its last two text bytes are hashed
// and looked up in a 256-entry table: when the pair is not the pattern's last
// one, the window moves to the next place where that pair can meet the same
// pair of the pattern (Horspool's rule, on pairs of bytes as in the q-gram
// variants of that rule); pairs that the pattern does not hold at all are
// passed by a fixed stride of m - 1, in a loop where no window waits for the
// look-up of the one before. And when a window fails on the right part's
// first byte, memchr finds the next place where that byte can stand. Both are
// taken only when nothing is remembered, so they never throw knowledge away;
// on text they pass over most windows without comparing anything. Patterns
// of one or two bytes have no pair to skip on: memchr finds the first byte
// and one comparison settles it.
//
// Folded. Under a folding (fold.hpp) the method is the same over the bytes
// in lower case: the cut, the period and the skips are those of the pattern
// in lower case, and each comparison lowers the text's byte and the
// pattern's, so the bound is the same.
//
// The bound. After the O(m) preparation (two maximal-suffix passes of at most
// 2m byte comparisons each, periodic stretches taken eight bytes at a time,
// and the table), a search of n text bytes makes at most 2n byte comparisons,
// one table look-up per window moved, and memchr reads each text byte at most
// once: linear on every input, in constant extra space (the table's 1 KiB).
//
// From M. Crochemore and D. Perrin, "Two-way string-matching", Journal of the
// ACM 38(3), 1991, pp. 651-675; the skip from R. N. Horspool, "Practical fast
// searching in strings", Software: Practice and Experience 10(6), 1980.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trouve/internal/algorithms/fold.hpp"

namespace trouve::internal {

// Whether a two-way search counts the text bytes it compares, for the tests
// of its bound: not at all in the library's searches.
struct counted {
  static constexpr bool counts = true;
};
struct uncounted {
  static constexpr bool counts = false;
};

class two_way {
 public:
  // Prepares the search for `pattern`, which must not be empty and must
  // outlive the object; under the loose bits `*loose` where that is not
  // null (which must outlive the object too).
  explicit two_way(std::string_view pattern, const loose_table* loose = nullptr) noexcept;

  // The offset of the first occurrence of the pattern in `text` that begins
  // at `from` or later, or std::string_view::npos. `from` past the last
  // position with room for the pattern gives npos.
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t from = 0) const noexcept;

  // The same, adding to `comparisons` every text byte compared with the
  // pattern, so that tests can check the bound.
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t from,
                                 std::size_t& comparisons) const noexcept;

  // The length of the left part u, and the period that the search moves by.
  [[nodiscard]] std::size_t split() const noexcept { return split_; }
  [[nodiscard]] std::size_t period() const noexcept { return period_; }
  [[nodiscard]] bool periodic() const noexcept { return periodic_; }

 private:
  template <class Count, class Compare>
  std::size_t run(std::string_view text, std::size_t from, std::size_t* comparisons) const noexcept;

  std::string_view pattern_;
  const loose_table* loose_;  // null for the exact search
  std::size_t split_;
  std::size_t period_;
  bool periodic_;
  // The hash of a pair of bytes, an index of skip_.
  static constexpr std::size_t pair(unsigned char a, unsigned char b) noexcept {
    return (std::size_t{a} * 13 + b) & 0xFFU;
  }

  // How far a window may move when the hash of its last two text bytes is
  // the index; 0 for the pattern's last pair. Capped, which only shortens
  // moves.
  std::array<std::uint32_t, 256> skip_{};
};

// The same method backwards, for the last occurrence: the two-way search of
// the mirrored pattern in the mirrored text, read in place. The same bound:
// at most 2n byte comparisons after O(m) preparation, in constant space. It
// has no skips: it is the backward search's fallback alone.
class two_way_backward {
 public:
  // Prepares the search for `pattern`, which must not be empty and must
  // outlive the object; under the loose bits `*loose` where that is not
  // null.
  explicit two_way_backward(std::string_view pattern, const loose_table* loose = nullptr) noexcept;

  // The offset of the last occurrence of the pattern in `text` that begins
  // at `to` or before, or std::string_view::npos.
  [[nodiscard]] std::size_t rfind(std::string_view text,
                                  std::size_t to = std::string_view::npos) const noexcept;

  // The same, adding to `comparisons` every text byte compared.
  [[nodiscard]] std::size_t rfind(std::string_view text, std::size_t to,
                                  std::size_t& comparisons) const noexcept;

 private:
  template <class Count, class Compare>
  std::size_t run(std::string_view text, std::size_t to, std::size_t* comparisons) const noexcept;

  std::string_view pattern_;
  const loose_table* loose_;  // null for the exact search
  std::size_t split_;
  std::size_t period_;
  bool periodic_;
};

}  // namespace trouve::internal
