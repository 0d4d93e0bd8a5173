// The search of a UTF-8 text for a pattern under Unicode's full case
// folding (folding.hpp): a match begins and ends on boundaries of the
// text's units, and its units' foldings, end to end, equal the pattern's.
// Its size may differ from the pattern's ("\xEF\xAC\x81n", the ligature fi
// and n, matches "FIN"; KELVIN SIGN, three bytes, matches "k").
//
// Two methods, with the same answers:
//
// The stream (streamed_find): the text's units folded one by one into a
// stream of code points, which the Knuth-Morris-Pratt automaton of the
// pattern's folding reads, each code point once; an occurrence counts
// where it ends with a unit and begins with one. A folding of two or three
// code points (the ss of sharp s) has code points that begin no unit; the
// offsets of the units that the last m positions of the stream begin (m
// the pattern's folded length) are kept in a ring, so that the check of a
// start is one load. O(n + m) on every input; no allocation for patterns of
// up to `kept_positions` folded code points. Some 0.5 GB/s on prose.
//
// The anchor (find, where the pattern has one): the longest run of the
// pattern's folded code points that every text of a match spells with the
// same bytes up to one bit a byte, as the cases of most Latin, Greek and
// Cyrillic letters differ ("\xC3\xA9" and "\xC3\x89", e acute; D0 B0 and
// D0 90, Cyrillic a; D1 80 and D0 A0, Cyrillic er). A code point is one
// where every code point that folds to it alone has bytes of one length
// that differ so, and no folding of two or three code points can produce it
// at its place in the pattern (the s's of "stra\xC3\x9F" "e" and the f and
// i of "fin" are not: the sharp s, and the ligature fi, fold to them). The
// run is searched for by the library's finder under those bits (its vector
// filter, at the exact search's speed), and each place it is found is
// confirmed by folding the text from there, backwards for the pattern's
// code points before the run and forwards for the rest. Where the
// confirmations cost more than the bytes they passed (a run that the text
// holds every few bytes), the stream takes over the rest: linear still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/strategy/search.hpp"

namespace trouve::internal::unicode {

struct span {
  std::size_t offset;
  std::size_t size;
  friend bool operator==(const span&, const span&) = default;
};

inline constexpr std::size_t no_offset = static_cast<std::size_t>(-1);

// What a search did, for the tests that pin its path: the code points that
// the stream folded, the places of the anchor confirmed, the code points
// that their confirmations compared (forwards: find()), and the units they
// decoded and folded (forwards and backwards: find()), where a position's
// spellings did not tell.
struct utf8_trace {
  std::size_t streamed = 0;
  std::size_t confirmed = 0;
  std::size_t compared = 0;
  std::size_t decoded = 0;
};

// A pattern's folding, prepared once.
class folded_pattern {
 public:
  explicit folded_pattern(std::string_view pattern);
  folded_pattern(const folded_pattern&) = delete;
  folded_pattern& operator=(const folded_pattern&) = delete;
  folded_pattern(folded_pattern&&) = default;
  folded_pattern& operator=(folded_pattern&&) = default;
  ~folded_pattern();

  // The leftmost match in `text` from `from` (moved to the next boundary
  // where it falls inside a character); {no_offset, 0} where none. The
  // empty pattern matches at the first boundary.
  [[nodiscard]] span find(std::string_view text, std::size_t from = 0,
                          utf8_trace* record = nullptr) const;
  // The same by the stream alone.
  [[nodiscard]] span streamed_find(std::string_view text, std::size_t from = 0,
                                   utf8_trace* record = nullptr) const;
  // The last match that begins at `pos` or before (moved to the boundary at
  // or before it where it falls inside a character; past the text's end,
  // the end), wherever it ends; {no_offset, 0} where none. The empty
  // pattern matches at that boundary. A match that begins at pos or before
  // ends by the bytes of the pattern's folding spelt four bytes a code
  // point after it: the search reads no further.
  [[nodiscard]] span rfind(std::string_view text, std::size_t pos = no_offset,
                           utf8_trace* record = nullptr) const;
  // The same by the stream alone, read backwards.
  [[nodiscard]] span streamed_rfind(std::string_view text, std::size_t pos = no_offset,
                                    utf8_trace* record = nullptr) const;

  // The size of the match that begins at `at` in `text`, or no_offset
  // where none begins there (`at` past the end, inside a character, or its
  // units not folding to the pattern's). O(m).
  [[nodiscard]] std::size_t size_at(std::string_view text, std::size_t at) const noexcept;

  // The pattern's folding, code point by code point.
  [[nodiscard]] const std::vector<char32_t>& folded() const noexcept { return folded_; }
  [[nodiscard]] std::size_t folded_size() const noexcept { return folded_.size(); }

  // Whether the pattern has an anchor, and its bytes (as its code points
  // spell them folded).
  [[nodiscard]] bool anchored() const noexcept { return anchor_ != nullptr; }
  [[nodiscard]] std::string_view anchor() const noexcept;
  // The anchor's finder, or null.
  [[nodiscard]] const prepared* anchor_search() const noexcept { return anchor_.get(); }

  static constexpr std::size_t kept_positions = 255;

 private:
  // Whether the text's units from `at` fold to folded_[first, m) and end on
  // a boundary: the end, or no_offset; `work` counts the code points, and
  // `decoded` (where given) the units decoded and folded.
  [[nodiscard]] std::size_t forwards(std::string_view text, std::size_t at, std::size_t first,
                                     std::size_t& work, std::size_t* decoded = nullptr) const;
  // Whether the anchor's place `a` (found by its finder) spells its code
  // points and the text's units after it fold to the rest of the pattern,
  // ending on a boundary: the end, or no_offset.
  [[nodiscard]] std::size_t past_anchor(std::string_view text, std::size_t a, std::size_t& work,
                                        std::size_t* decoded = nullptr) const;
  // Whether the text's units that end at `at` fold to folded_[0, last) and
  // begin on a boundary at `from` or later: the start, or no_offset.
  [[nodiscard]] std::size_t backwards(std::string_view text, std::size_t at, std::size_t from,
                                      std::size_t last, std::size_t& work,
                                      std::size_t* decoded = nullptr) const;

  std::vector<char32_t> folded_;
  std::vector<std::size_t> border_;       // border_[i]: the longest proper border of folded_[0, i]
  std::vector<std::size_t> back_border_;  // the same of folded_ read backwards
  // The anchor: folded_[anchor_first_, anchor_first_ + anchor_size_), its
  // loose bits and its finder; null where the pattern has none.
  std::size_t anchor_first_ = 0;
  std::size_t anchor_size_ = 0;
  // Each position's spellings, where every unit that folds to its code
  // point alone is one of four or fewer of one length and no folding of
  // several code points can produce it there: their bytes as words, the
  // first byte the lowest, each `size` bytes (`count` 0 elsewhere).
  struct spellings {
    std::uint32_t words[4];
    std::size_t count;
    std::size_t size;
    bool others;  // whether a unit of another length folds to it too
  };
  std::vector<spellings> spellings_;
  // Those of code point c, as search.cpp says.
  static void spelt_in_words(char32_t c, spellings& out);
  // Whether `word` (the bytes of a unit, packed as search.cpp packs them)
  // is one of `s`.
  static bool spells(const spellings& s, std::uint32_t word) noexcept;
  // The anchor's code points that a place its finder finds may spell
  // otherwise (search.cpp): each one's index and byte offset in the anchor.
  struct loose_point {
    std::size_t index;
    std::size_t offset;
  };
  std::vector<loose_point> anchor_loose_;
  std::unique_ptr<loose_table> loose_;
  std::unique_ptr<prepared> anchor_;
};

// The first boundary of `text`'s units at or after `at` (at <= size).
[[nodiscard]] std::size_t boundary_from(std::string_view text, std::size_t at) noexcept;
// The last boundary at or before `at` (at <= size).
[[nodiscard]] std::size_t boundary_before(std::string_view text, std::size_t at) noexcept;

}  // namespace trouve::internal::unicode
