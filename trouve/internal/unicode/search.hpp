// The search of a UTF-8 text for a pattern under Unicode's full case
// folding (folding.hpp): a match begins and ends on boundaries of the
// text's units, and its units' foldings, end to end, equal the pattern's.
// Its size may differ from the pattern's ("\xEF\xAC\x81n", the ligature fi
// and n, matches "FIN"; KELVIN SIGN, three bytes, matches "k").
//
// The method, for now the reference that faster ones answer to: the text's
// units folded one by one into a stream of code points, which the
// Knuth-Morris-Pratt automaton of the pattern's folding reads, each code
// point once; an occurrence counts where it ends with a unit and begins
// with one. A folding of two or three code points (the ss of sharp s) has
// code points that begin no unit; the offsets of the units that the last m
// positions of the stream begin (m the pattern's folded length) are kept in
// a ring, so that the check of a start is one load. O(n + m) time on every
// input; no allocation for patterns of up to `kept_positions` folded code
// points.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace trouve::internal::unicode {

struct span {
  std::size_t offset;
  std::size_t size;
  friend bool operator==(const span&, const span&) = default;
};

inline constexpr std::size_t no_offset = static_cast<std::size_t>(-1);

// A pattern's folding, prepared once.
class folded_pattern {
 public:
  explicit folded_pattern(std::string_view pattern);

  // The leftmost match in `text` from `from` (moved to the next boundary
  // where it falls inside a character); {no_offset, 0} where none. The
  // empty pattern matches at the first boundary.
  [[nodiscard]] span find(std::string_view text, std::size_t from = 0) const;

  static constexpr std::size_t kept_positions = 255;

 private:
  std::vector<char32_t> folded_;
  std::vector<std::size_t> border_;  // border_[i]: the longest proper border of folded_[0, i]
};

// The first boundary of `text`'s units at or after `at` (at <= size).
[[nodiscard]] std::size_t boundary_from(std::string_view text, std::size_t at) noexcept;

}  // namespace trouve::internal::unicode
