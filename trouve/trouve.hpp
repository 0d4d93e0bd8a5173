// trouve ("finds"): substring search over bytes, linear on every input, and
// the searches for sets of bytes.
//
// The same answers as std::string_view's find and rfind, find_first_of,
// find_last_of, find_first_not_of and find_last_not_of for every input, so
// the standard is the oracle, at the speed of the machine's vector unit
// (the sets: see byte_set below). For a substring, a
// filter on three rare bytes of the pattern scans 64 positions a step (SSE2,
// AVX2 or AVX-512 on x86-64, chosen when first used by what the processor
// reports; NEON on 64-bit ARM; memchr elsewhere). Where it stops paying
// (texts where nearly every position looks like a match) a second filter on
// the pattern's ends takes over, then a direct vector scan for patterns of
// up to 16 bytes or the two-way search of Crochemore and Perrin. Short texts
// and patterns with a rare first byte are searched inline, as
// std::string_view::find is, without a call into the library.
//
//   #include <trouve/trouve.hpp>
//   trouve::find("voiture", "tu") == 3
//   const trouve::finder word("tu");  // prepared once
//   std::ranges::distance(word.all("tutu")) == 2  // every occurrence
//   trouve::find_first_of("nom;ville", ",;") == 3
//   constexpr trouve::byte_set blanks(" \t");  // read once
//   blanks.find_first_not_of("  mot") == 2
//   trouve::find("L'\xC9" "COLE", "\xE9" "cole", trouve::fold::latin1) == 2
//
// (The examples of this header are checked as they stand by the project's
// tests, with the lines of each: `a == b` holds.)
//
// Guarantees, for every entry:
// - Linear: O(n + m) for a text of n bytes and a pattern of m, whatever the
//   bytes, rfind included; a whole iteration of finder::all is O(n + m) in
//   all, however many matches it yields. The searches for sets make one
//   pass over the text: O(n) (a set has at most 256 bytes); a set of
//   patterns is searched in one pass too (see patterns). No entry
//   allocates but the constructors of finder and patterns, and the free
//   functions under fold::utf8, which prepare the pattern's folding for the
//   call (O(m) memory; where that runs out, std::terminate, as for any
//   noexcept function: a finder prepares it once).
// - No read outside the text, the pattern or the set, however they are
//   aligned.
// - Bytes are bytes: an embedded NUL or a byte above 0x7F is an ordinary one;
//   no locale; case is ignored only under a fold (below), the same on every
//   machine.
// - Thread-safe: the free functions and the const members of a finder or a
//   byte_set may run on any number of threads at once.
#pragma once

#include "trouve/detail/config.hpp"

// (Below C++20, config.hpp's message alone: nothing else is read.)
#if TROUVE_INTERNAL_LANGUAGE >= 202002L

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// What must be compiled into the caller, apart (not the interface).
#include "trouve/detail/search.hpp"
#include "trouve/detail/sets.hpp"

namespace trouve {

// No position: what the searches return when there is no occurrence.
inline constexpr std::size_t npos = std::string_view::npos;

// How a search compares letters, the same on every machine (no locale):
// - none: every byte matches only itself;
// - ascii: a byte also matches its other case where both are ASCII letters
//   (A to Z, a to z);
// - latin1: also the Latin-1 letters 0xC0 to 0xD6 and 0xD8 to 0xDE (capital
//   A grave to O diaeresis, O slash to thorn) with 0xE0 to 0xF6 and 0xF8 to
//   0xFE, their small letters;
// - utf8: Unicode's full case folding of UTF-8 text (below).
// Under ascii and latin1, every other byte matches only itself: the signs
// times and divide (0xD7, 0xF7), sharp s and y diaeresis (0xDF, 0xFF:
// Latin-1 has no other case of them), micro and the ordinals (0xB5, 0xAA,
// 0xBA), and the bytes that differ from a letter in one bit alone (@ and `,
// [ and {, 0x90 and 0xB0). A search folded so gives the answers of the
// exact search on both texts mapped to lower case.
// latin1 is for Latin-1 text: on UTF-8 it folds the bytes of multi-byte
// characters (0x80 to 0xFF), which are no letters there, so that a capital
// "\xC3\x89" (E acute) does not match its small letter and a byte of a CJK
// character may match one of an accented letter. ascii is right on UTF-8
// text as well: no byte of a multi-byte character is ASCII.
//   find("\xE3\xA9\x80", "\xC3\xA9", fold::latin1) == 0  // a false e acute
//   find("\xE3\xA9\x80", "\xC3\xA9", fold::ascii) == npos
// utf8 takes text and pattern as UTF-8: a match is a part of the text that
// begins and ends on boundaries of its characters and whose full case
// folding (Unicode 15.0's CaseFolding.txt, statuses C and F) equals the
// pattern's. So e acute matches its capital, "STRASSE" matches "stra\xC3\x9F"
// "e" (sharp s folds to ss), KELVIN SIGN "\xE2\x84\xAA" matches "k", and final
// sigma, small sigma and capital sigma match one another. A pattern never
// matches inside a character ("s" is not found in "\xC3\x9F", nor "e" in
// "\xC3\xA9"); a byte that is not part of well-formed UTF-8 (a lone
// continuation byte, an overlong form, a surrogate, a truncated sequence)
// is a unit of its own that matches only the same byte, each byte of such a
// sequence apart. No normalisation: e acute as one character and as e with
// a combining accent are different texts (normalise both first to match
// either); no locale: Turkish dotless i is no letter of "I", and capital I
// with a dot matches "i" followed by U+0307 alone. A match's size may differ
// from the pattern's ("\xEF\xAC\x81" "n", the ligature fi and n, 4 bytes,
// matches "FIN", 3): finder::match_size gives it, and every entry that takes
// the matched bytes (replace_all, split, a finder as std::search's searcher)
// takes exactly those. A `from` inside a character moves to the next
// boundary, an rfind `pos` inside one to the boundary before it; the empty
// pattern matches at every boundary, the end included. A set of patterns
// under it is searched pattern by pattern (see patterns).
//   find("L'\xC3\x89" "COLE", "\xC3\xA9" "cole", fold::utf8) == 2
//   find("STRASSE", "stra\xC3\x9F" "e", fold::utf8) == 0
//   find("\xC3\x9F", "s", fold::utf8) == npos
// NOLINTBEGIN(readability-identifier-naming): lower case, as the standard's
// enumerations (std::endian::little)
enum class fold : unsigned char { none, ascii, latin1, utf8 };
// NOLINTEND(readability-identifier-naming)

// The offset of the first occurrence of `pattern` in `text` that begins at
// `from` or later, or npos: text.find(pattern, from).
//   find("voiture", "tu") == 3;  find("voiture", "tu", 4) == npos
// An empty pattern is found at `from` itself when from <= text.size(); a
// `from` past the end gives npos; a pattern longer than the text, npos.
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             std::size_t from = 0) noexcept {
  return detail::find_inline(text, pattern, from, 0,
                             [&](std::size_t at) { return detail::find(text, pattern, at); });
}

// The offset of the last occurrence of `pattern` in `text` that begins at
// `pos` or before, or npos: text.rfind(pattern, pos).
//   rfind("abcabc", "bc") == 4;  rfind("abcabc", "bc", 3) == 1
// An empty pattern is found at min(pos, text.size()); a pattern longer than
// the text gives npos.
[[nodiscard]] TROUVE_API std::size_t rfind(std::string_view text, std::string_view pattern,
                                           std::size_t pos = npos) noexcept;

// The same two under the folding `f`: the answers of find() and rfind()
// above on `text` and `pattern` both mapped to lower case by `f` (see fold),
// at the speed of the exact search and with the same bounds; fold::none is
// the exact search itself. Under fold::utf8, the start of the leftmost
// (rfind: the last) match as fold says, whose size finder::match_size gives.
//   find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::latin1) == 2
//   find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::ascii) == npos
//   rfind("Voir et revoir", "VOIR", fold::ascii) == 10
// The edges are the exact search's: an empty pattern is found at `from`
// (rfind: at min(pos, text.size())), a `from` past the end gives npos;
// under fold::utf8 each of those moved to a boundary, as fold says.
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             std::size_t from, fold f) noexcept {
  if (f == fold::none) return find(text, pattern, from);
  return detail::find(text, pattern, from, f);
}
[[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text, std::string_view pattern,
                                             fold f) noexcept {
  return find(text, pattern, 0, f);
}
[[nodiscard]] TROUVE_API std::size_t rfind(std::string_view text, std::string_view pattern,
                                           std::size_t pos, fold f) noexcept;
[[nodiscard]] inline std::size_t rfind(std::string_view text, std::string_view pattern,
                                       fold f) noexcept {
  return rfind(text, pattern, npos, f);
}

// Whether `text` holds `pattern`, under the folding `f`: find(text, pattern,
// 0, f) != npos, as C++23's string_view::contains. The empty pattern is in
// every text.
//   contains("voiture", "tu") == true;  contains("voiture", "TU") == false
//   contains("voiture", "TU", fold::ascii) == true
[[nodiscard]] TROUVE_INLINE bool contains(std::string_view text, std::string_view pattern,
                                          fold f = fold::none) noexcept {
  return find(text, pattern, 0, f) != npos;
}

namespace detail {
// The library's way into a finder, for its entries that take one (replace.hpp).
struct finder_access;
struct patterns_access;
}  // namespace detail

namespace internal {
struct prepared;
}

class matches;
struct pattern_match;

// A pattern prepared once for many searches: its filter chosen and its
// fallbacks made, so that each search starts at once. It keeps its own copy
// of the pattern. Copies share the prepared state (copying is cheap and
// never throws); a moved-from finder holds the empty pattern.
//
//   const trouve::finder tu("tu");
//   tu.find("voiture") == 3;  tu.rfind("tutu") == 2
//   const std::string_view text = "la tortue";
//   std::search(text.begin(), text.end(), tu) == text.begin() + 6  // a searcher
class TROUVE_API finder {
 public:
  // Prepares `pattern`, any bytes, empty included, to be searched for
  // under the folding `f` (fold::none: exactly). O(m) time; throws
  // std::bad_alloc when memory runs out (never for an empty pattern).
  //   const trouve::finder ecole("\xC9" "cole", trouve::fold::latin1);
  //   ecole.find("l'\xE9" "cole") == 2
  explicit finder(std::string_view pattern, fold f = fold::none);

  finder(const finder&) noexcept = default;
  finder& operator=(const finder&) noexcept = default;
  finder(finder&& other) noexcept
      : state_(std::move(other.state_)),
        pattern_(std::exchange(other.pattern_, {})),
        seek_(std::exchange(other.seek_, 0)),
        fold_(std::exchange(other.fold_, fold::none)),
        loose_(std::exchange(other.loose_, false)) {}
  finder& operator=(finder&& other) noexcept {
    state_ = std::move(other.state_);
    pattern_ = std::exchange(other.pattern_, {});
    seek_ = std::exchange(other.seek_, 0);
    fold_ = std::exchange(other.fold_, fold::none);
    loose_ = std::exchange(other.loose_, false);
    return *this;
  }
  ~finder() = default;

  // The pattern, as the finder's own copy, as it was given (not folded).
  [[nodiscard]] std::string_view pattern() const noexcept { return pattern_; }

  // The folding its searches compare under.
  [[nodiscard]] fold folding() const noexcept { return fold_; }

  // As trouve::find(text, pattern(), from, folding()); inline as that is.
  [[nodiscard]] TROUVE_INLINE std::size_t find(std::string_view text,
                                               std::size_t from = 0) const noexcept {
    if (loose_) return find_from(text, from);
    return detail::find_inline(text, pattern_, from, seek_,
                               [&](std::size_t at) { return find_from(text, at); });
  }

  // As trouve::rfind(text, pattern(), pos, folding()).
  [[nodiscard]] std::size_t rfind(std::string_view text, std::size_t pos = npos) const noexcept;

  // As trouve::contains(text, pattern(), folding()).
  [[nodiscard]] TROUVE_INLINE bool contains(std::string_view text) const noexcept {
    return find(text) != npos;
  }

  // The size of the occurrence that begins at `at` in `text` (an offset
  // that find, rfind or all gave), or npos where none begins there: the
  // pattern's size, but under fold::utf8 that of the text's own bytes that
  // match it, which may be more or fewer. O(m).
  //   const trouve::finder fin("FIN", trouve::fold::utf8);
  //   fin.find("la \xEF\xAC\x81n") == 3;  fin.match_size("la \xEF\xAC\x81n", 3) == 4
  //   trouve::finder("k", trouve::fold::utf8).match_size("\xE2\x84\xAA", 0) == 3
  [[nodiscard]] std::size_t match_size(std::string_view text, std::size_t at) const noexcept;

  // The first occurrence at `from` or later as a pattern_match (below) of
  // pattern 0: find()'s offset and match_size()'s size in one search, where
  // the two calls fold a UTF-8 match twice; false where there is none.
  //   trouve::finder("FIN", trouve::fold::utf8).find_match("la \xEF\xAC\x81n").size == 4
  [[nodiscard]] pattern_match find_match(std::string_view text,
                                         std::size_t from = 0) const noexcept;

  // The number of non-overlapping occurrences in `text`, the length of
  // all(text) (so text.size() + 1 for the empty pattern), without making
  // the offsets: a pattern of one byte is counted 64 bytes a step.
  //   trouve::finder("aa").count("aaaaa") == 2
  [[nodiscard]] std::size_t count(std::string_view text) const noexcept;

  // The offsets of the non-overlapping occurrences in `text`, left to right:
  // each search starts where the last match ends. With an empty pattern,
  // every offset from 0 to text.size(). A forward range; it keeps the
  // prepared pattern alive (the finder may go first) and refers to `text`,
  // which must outlive it and its iterators. The first occurrence is found
  // here.
  //   std::ranges::distance(trouve::finder("ab").all("abababa")) == 3  // at 0, 2, 4
  [[nodiscard]] matches all(std::string_view text) const noexcept;
  // A temporary string that owns its bytes would be freed before the range
  // is used (`for (auto at : word.all(load()))`): refused.
  template <class Owner>
  requires detail::owning_temporary<Owner> matches all(Owner&& text)
  const = delete;

  // A searcher for std::search over contiguous char iterators (pointers,
  // std::string's and std::string_view's iterators): the first occurrence
  // in [first, last) as a pair of iterators, or {last, last}; the second
  // is the end of the matched bytes (see match_size).
  template <std::contiguous_iterator It>
  requires std::same_as < std::iter_value_t<It>,
  char > [[nodiscard]] std::pair<It, It> operator()(It first, It last) const noexcept {
    const std::string_view text(std::to_address(first), static_cast<std::size_t>(last - first));
    std::size_t at = 0;
    std::size_t size = pattern_.size();
    if (fold_ == fold::utf8) {
      const match_span m = utf8_match(text);
      at = m.offset;
      size = m.size;
    } else {
      at = find(text);
    }
    if (at == npos) return {last, last};
    const auto begin = first + static_cast<std::iter_difference_t<It>>(at);
    return {begin, begin + static_cast<std::iter_difference_t<It>>(size)};
  }

 private:
  friend struct detail::finder_access;
  friend class block_finder;

  // The library's search, for find().
  [[nodiscard]] std::size_t find_from(std::string_view text, std::size_t from) const noexcept;
  // find_match()'s answer as an offset (npos: none) and a size, for the
  // searcher (pattern_match is not yet declared there).
  struct match_span {
    std::size_t offset;
    std::size_t size;
  };
  [[nodiscard]] match_span utf8_match(std::string_view text) const noexcept;
  // The offsets of the next occurrences, at most `most` of them, into
  // `out`: those all() gives in `text` from `from`, the first at `from` or
  // later; how many were found (fewer than `most`: the last of them). One
  // search over one plan for them all, not one a match.
  [[nodiscard]] std::size_t find_many(std::string_view text, std::size_t from, std::size_t* out,
                                      std::size_t most) const noexcept;

  detail::shared_pattern state_;  // null for the empty pattern
  std::string_view pattern_;      // state_'s copy of the pattern
  std::size_t seek_ = 0;  // the offset of the pattern's rarest byte, which find() looks for inline
  fold fold_ = fold::none;
  bool loose_ = false;  // whether the pattern has a letter that fold_ folds: no inline search
};

// The occurrences of a pattern in a text (finder::all): a forward range of
// std::size_t offsets, each dereference a value, and a view (cheap to copy:
// it shares the prepared pattern). Its iterators hold the few occurrences
// found after their own (some 100 bytes each) and share the prepared
// pattern too, so they need only the text: they may outlive the range and
// the finder (`auto it = finder(p).all(t).begin();` is sound), and the
// range is borrowed (std::ranges::find on a temporary one gives an
// iterator).
class TROUVE_API matches {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] std::size_t operator*() const noexcept { return at_; }
    iterator& operator++() noexcept {
      if (pending_ != 0) {  // found with the one before, as one byte is
        at_ = base_ + static_cast<std::size_t>(std::countr_zero(pending_));
        pending_ &= pending_ - 1;
      } else if (next_ != last_) {  // found by the search that found the one before
        at_ = ahead_[next_++];
      } else {
        matches::next(*this);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.at_ == b.at_;
    }

   private:
    friend class matches;
    iterator(detail::shared_pattern state, std::string_view text, std::size_t at) noexcept
        : state_(std::move(state)), text_(text), at_(at) {}

    // How many occurrences after the one it looks for a search finds for
    // the iterator (matches::next).
    static constexpr std::size_t ahead_most = 7;

    detail::shared_pattern state_;  // null at the end
    std::string_view text_;
    std::size_t at_ = npos;      // npos at the end
    std::uint64_t pending_ = 0;  // one byte: the occurrences after at_ found with it,
                                 // bit j at base_ + j
    // One byte: pending_'s first offset. Longer patterns: where the search
    // after the last of ahead_ goes on, where that is past its end (no
    // occurrence begins in between: the window searched ended there).
    // Under fold::utf8: one past the end of at_'s match, or 0 where not
    // known.
    std::size_t base_ = 0;
    // Longer patterns: the occurrences after at_ found with it, from
    // ahead_[next_] to ahead_[last_ - 1].
    std::size_t ahead_[ahead_most] = {};
    unsigned char next_ = 0;
    unsigned char last_ = 0;
  };

  matches() noexcept = default;
  [[nodiscard]] iterator begin() const noexcept {
    return first_ == npos ? end() : iterator{state_, text_, first_};
  }
  [[nodiscard]] iterator end() const noexcept { return {{}, text_, npos}; }

 private:
  friend class finder;
  matches(detail::shared_pattern state, std::string_view text) noexcept;
  // Moves `it` to the occurrence after its own, or to the end, where it
  // has none found ahead. A one-byte pattern's occurrences in the 64 bytes
  // after it are found with it, in one step; a longer pattern's next ones,
  // up to ahead_most of them in a window of some KiB, by the same search.
  static void next(iterator& it) noexcept;

  detail::shared_pattern state_;  // null for the empty pattern
  std::string_view text_;
  std::size_t first_ = npos;
};

// Sets of bytes: the four searches of std::string_view that look for any
// byte of a set, or any byte outside it.

class byte_matches;

// A set of bytes prepared once for many searches: any bytes, NUL and bytes
// above 0x7F included, repeated or not; the empty set too. Its searches give
// std::string_view's answers for the same set, at the speed of the vector
// unit: one to three bytes (or all bytes but one to three) are compared
// directly, other sets classified 64 bytes a step by two lookups a byte into
// tables of 16 entries, indexed by the byte's low and high halves, and
// where such tables cannot tell the set exactly (more than eight distinct
// patterns of low halves among its high halves), the steps they do not turn
// down are looked up in a map of the set's 256 bits by three more lookups a
// byte, so that no byte is checked alone and the answers are exact for every
// set, at one speed whatever the text. A byte_set is a value of 208 bytes: made without allocation
// and in constant expressions, copied as it is; reading the set takes a few hundred operations at
// most (the free functions below pay that on every call).
//
//   constexpr trouve::byte_set separators(",;\n");
//   separators.find_first_of("nom;ville") == 3
//
// Guarantees: one pass over the text, so linear in it; no read outside the
// text; no allocation; every member safe on any number of threads at once.
class byte_set {
 public:
  // The set of the bytes of `bytes`, any of them, repeated or not.
  constexpr explicit byte_set(std::string_view bytes) noexcept {
    std::uint64_t member[4] = {};
    detail::bits_of(bytes, false, member);
    in_ = detail::class_of(member);
    for (std::uint64_t& word : member) word = ~word;
    out_ = detail::class_of(member);
  }

  // Whether `byte` is in the set.
  [[nodiscard]] constexpr bool contains(char byte) const noexcept {
    return detail::in_class(in_, byte);
  }

  // How many distinct bytes the set has, 0 to 256.
  [[nodiscard]] constexpr std::size_t size() const noexcept {
    std::size_t size = 0;
    for (const std::uint64_t word : in_.member)
      size += static_cast<std::size_t>(detail::ones(word));
    return size;
  }

  // The offset of the first byte of the set at `from` or later, or npos:
  // text.find_first_of(set, from). A `from` at or past the end, or the empty
  // set, gives npos.
  [[nodiscard]] TROUVE_INLINE std::size_t find_first_of(std::string_view text,
                                                        std::size_t from = 0) const noexcept {
    return detail::first_member(text, from, in_);
  }

  // The offset of the last byte of the set at `pos` or before, or npos:
  // text.find_last_of(set, pos). A `pos` past the end means the last byte;
  // an empty text or the empty set gives npos.
  [[nodiscard]] TROUVE_INLINE std::size_t find_last_of(std::string_view text,
                                                       std::size_t pos = npos) const noexcept {
    return detail::last_member(text, pos, in_);
  }

  // The offset of the first byte outside the set at `from` or later, or
  // npos: text.find_first_not_of(set, from). With the empty set, `from`
  // itself when it is inside the text.
  [[nodiscard]] TROUVE_INLINE std::size_t find_first_not_of(std::string_view text,
                                                            std::size_t from = 0) const noexcept {
    return detail::first_member(text, from, out_);
  }

  // The offset of the last byte outside the set at `pos` or before, or
  // npos: text.find_last_not_of(set, pos).
  [[nodiscard]] TROUVE_INLINE std::size_t find_last_not_of(std::string_view text,
                                                           std::size_t pos = npos) const noexcept {
    return detail::last_member(text, pos, out_);
  }

  // The number of bytes of `text` in the set, the length of all(text),
  // counted 64 bytes a step.
  //   trouve::byte_set(",;").count("a,b;c,") == 3
  [[nodiscard]] std::size_t count(std::string_view text) const noexcept {
    return detail::count_in(text, in_);
  }

  // The offsets of every byte of the set in `text`, left to right. A
  // forward range that keeps its own copy of the set and refers to `text`,
  // which must outlive it and its iterators. The first is found here.
  //   *trouve::byte_set(",\n").all("a,b\nc").begin() == 1  // then 3
  [[nodiscard]] byte_matches all(std::string_view text) const noexcept;
  // As finder::all: a temporary string that owns its bytes is refused.
  template <class Owner>
  requires detail::owning_temporary<Owner> byte_matches all(Owner&& text)
  const = delete;

 private:
  template <class Separators>
  friend class fields;

  detail::byte_class in_;   // the set's bytes
  detail::byte_class out_;  // the others
};

// The bytes of a set in a text (byte_set::all): a forward range of
// std::size_t offsets, each dereference a value, and a view. Its iterators
// keep their own copy of the set's class (some 130 bytes each), so they
// need only the text: the range is borrowed.
class byte_matches {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] std::size_t operator*() const noexcept { return at_; }
    iterator& operator++() noexcept {
      if (pending_ != 0) {  // found with the one before
        at_ = base_ + static_cast<std::size_t>(std::countr_zero(pending_));
        pending_ &= pending_ - 1;
      } else if (at_ + 1 >= text_.size()) {
        at_ = npos;
      } else {
        at_ = detail::next_in(text_, at_ + 1, class_, pending_, base_);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.at_ == b.at_;
    }

   private:
    friend class byte_matches;
    iterator(const detail::byte_class& c, std::string_view text, std::size_t at,
             std::uint64_t pending, std::size_t base) noexcept
        : class_(c), text_(text), at_(at), pending_(pending), base_(base) {}
    explicit iterator(std::string_view text) noexcept : text_(text) {}  // the end

    detail::byte_class class_;
    std::string_view text_;
    std::size_t at_ = npos;      // npos at the end
    std::uint64_t pending_ = 0;  // the members after at_ found with it: bit j at base_ + j
    std::size_t base_ = 0;
  };

  byte_matches() noexcept = default;

  [[nodiscard]] iterator begin() const noexcept {
    return first_ == npos ? end() : iterator{class_, text_, first_, pending_, base_};
  }
  [[nodiscard]] iterator end() const noexcept { return iterator{text_}; }

 private:
  friend class byte_set;
  byte_matches(const detail::byte_class& c, std::string_view text) noexcept
      : class_(c), text_(text) {
    first_ = text_.empty() ? npos : detail::next_in(text_, 0, class_, pending_, base_);
  }

  detail::byte_class class_;
  std::string_view text_;
  std::size_t first_ = npos;
  std::uint64_t pending_ = 0;
  std::size_t base_ = 0;
};

inline byte_matches byte_set::all(std::string_view text) const noexcept { return {in_, text}; }

// The offset of the first byte of `set` in `text` at `from` or later, or
// npos: text.find_first_of(set, from). The empty set, or a `from` at or past
// the end, gives npos. For many searches with one set, a byte_set reads the
// set once.
//   find_first_of("nom;ville", ",;") == 3
[[nodiscard]] TROUVE_INLINE std::size_t find_first_of(std::string_view text, std::string_view set,
                                                      std::size_t from = 0) noexcept {
  return detail::find_first_of_inline(text, set, from);
}

// The offset of the last byte of `set` in `text` at `pos` or before, or
// npos: text.find_last_of(set, pos). A `pos` past the end means the last
// byte; an empty text or the empty set gives npos.
[[nodiscard]] TROUVE_INLINE std::size_t find_last_of(std::string_view text, std::string_view set,
                                                     std::size_t pos = npos) noexcept {
  if (text.empty() || set.empty()) return npos;
  return detail::find_last_of(text, set, pos, false);
}

// The offset of the first byte not in `set` at `from` or later, or npos:
// text.find_first_not_of(set, from). With the empty set, `from` itself when
// it is inside the text.
//   find_first_not_of(" \t mot", " \t") == 3
[[nodiscard]] TROUVE_INLINE std::size_t find_first_not_of(std::string_view text,
                                                          std::string_view set,
                                                          std::size_t from = 0) noexcept {
  if (from >= text.size()) return npos;
  if (set.empty()) return from;
  return detail::find_first_of(text, set, from, true);
}

// The offset of the last byte not in `set` at `pos` or before, or npos:
// text.find_last_not_of(set, pos). A `pos` past the end means the last
// byte; with the empty set, that byte itself.
[[nodiscard]] TROUVE_INLINE std::size_t find_last_not_of(std::string_view text,
                                                         std::string_view set,
                                                         std::size_t pos = npos) noexcept {
  if (text.empty()) return npos;
  if (set.empty()) return pos < text.size() ? pos : text.size() - 1;
  return detail::find_last_of(text, set, pos, true);
}

// The fields of a text between its separators, left to right: what a loop
// of find_first_of (a byte_set) or find (a finder) would cut, and Python's
// str.split: empty fields kept, one field more than there are separators
// (a text without one, the empty text included, is one field); under a
// finder, each search starts where the last separator ends, and the empty
// pattern separates nothing (the text is one field).
//   std::ranges::distance(trouve::split("a,,b", trouve::byte_set(","))) == 3  // "a", "", "b"
//   *trouve::split("nom--ville", trouve::finder("--")).begin() == "nom"
// A forward range of std::string_view, lazy: each field is found as the
// iteration reaches it. It holds its own copy of the separators and refers
// to `text`, which must outlive it; so do its iterators, which need only
// the text (`*std::ranges::next(split(line, comma).begin(), 2)` is sound),
// so the range is borrowed.
template <class Separators>
class fields {
  static constexpr bool by_bytes = std::is_same_v<Separators, byte_set>;
  // What the range keeps of its separators.
  using kept = std::conditional_t<by_bytes, detail::byte_seek, finder>;

 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] std::string_view operator*() const noexcept {
      return {text_.data() + start_, end_ - start_};  // within the text: no check of substr's
    }
    iterator& operator++() noexcept {
      if (end_ == text_.size()) {
        start_ = npos;  // that was the last field
      } else {
        start_ = end_ + width();
        end_ = next(start_);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.start_ == b.start_;
    }

   private:
    friend class fields;
    iterator(const kept& separators, std::string_view text) noexcept
        : seek_(separators), text_(text), start_(0) {
      end_ = next(0);
    }
    explicit iterator(std::string_view text) noexcept : text_(text) {}  // the end

    [[nodiscard]] std::size_t width() const noexcept {
      if constexpr (by_bytes) {
        return 1;
      } else {
        // (Under fold::utf8, the separator's own bytes, whatever their size.)
        return seek_->folding() == fold::utf8 ? seek_->match_size(text_, end_)
                                              : seek_->pattern().size();
      }
    }
    // The end of the field that starts at `from`: the next separator, or
    // the end of the text. By a set of several bytes, the separators of
    // the 64 bytes after one are found with it (a field of a line is then
    // a bit cleared, not a search: one search or two a line of a CSV); by
    // one byte, a memchr a field.
    [[nodiscard]] std::size_t next(std::size_t from) noexcept {
      if constexpr (by_bytes) {
        return seek_.field_end(text_, from, pending_, base_);
      } else {
        const std::size_t at = seek_->pattern().empty() ? npos : seek_->find(text_, from);
        return at == npos ? text_.size() : at;
      }
    }

    // The iterator's own copy of what it seeks: a byte_set's class, with
    // the separators found ahead (bit j of pending_ at base_ + j), or a
    // finder (a shared reference to its prepared pattern; none at the end).
    std::conditional_t<by_bytes, detail::byte_seek, std::optional<finder>> seek_{};
    std::uint64_t pending_ = 0;
    std::size_t base_ = 0;
    std::string_view text_;
    std::size_t start_ = npos;  // npos past the last field
    std::size_t end_ = npos;
  };

  fields(const Separators& separators, std::string_view text) noexcept
      : separators_(seek_of(separators)), text_(text) {}
  [[nodiscard]] iterator begin() const noexcept { return {separators_, text_}; }
  [[nodiscard]] iterator end() const noexcept { return iterator{text_}; }

 private:
  static kept seek_of(const Separators& separators) noexcept {
    if constexpr (by_bytes) {
      return kept(separators.in_);
    } else {
      return separators;
    }
  }

  kept separators_;
  std::string_view text_;
};

// The fields of `text` between the bytes of `separators` (the next comma,
// the next line end), or between the occurrences of a finder's pattern.
[[nodiscard]] inline fields<byte_set> split(std::string_view text,
                                            const byte_set& separators) noexcept {
  return {separators, text};
}
[[nodiscard]] inline fields<finder> split(std::string_view text, const finder& separator) noexcept {
  return {separator, text};
}
// As all(): a temporary string that owns its bytes is refused.
template <class Owner, class Separators>
requires detail::owning_temporary<Owner>
void split(Owner&& text, const Separators& separators) = delete;

// Several patterns at once: the leftmost of many literals in one pass over
// the text (a dictionary's words, a template's keys, the tokens to redact).

// Which match wins where several patterns match at the same place:
// - leftmost_first: the first of them in the list, what a regular
//   expression's alternation gives;
// - leftmost_longest: the longest (the first of the list among equal ones),
//   what a tokenizer wants.
// Either way the match is the leftmost: the one that begins first.
// NOLINTBEGIN(readability-identifier-naming): lower case, as fold
enum class match_kind : unsigned char { leftmost_first, leftmost_longest };
// NOLINTEND(readability-identifier-naming)

// A match of a set of patterns: `pattern`, the index of its pattern in the
// list, and where it lies in the text, `size` bytes from `offset`. False
// where there is none (then pattern and offset are npos).
struct pattern_match {
  std::size_t pattern = npos;
  std::size_t offset = npos;
  std::size_t size = 0;

  explicit operator bool() const noexcept { return pattern != npos; }
  friend bool operator==(const pattern_match&, const pattern_match&) noexcept = default;
};

namespace detail {
// Where the search for the next match of a set goes on: an offset and the
// automaton's state there, and what its skips have earned so far
// (pattern_matches).
struct pattern_resume {
  std::size_t at = 0;
  std::uint32_t state = 0;
  std::ptrdiff_t credit = 0;
};

// The library's making of a set of patterns from a list of any kind: each
// pattern copied as it is added.
class TROUVE_API pattern_builder {
 public:
  pattern_builder() noexcept = default;
  pattern_builder(const pattern_builder&) = delete;
  pattern_builder& operator=(const pattern_builder&) = delete;
  pattern_builder(pattern_builder&&) = delete;
  pattern_builder& operator=(pattern_builder&&) = delete;
  ~pattern_builder();

  void add(std::string_view pattern);
  [[nodiscard]] shared<internal::automaton> make(fold f, match_kind kind);

 private:
  struct list;
  list* list_ = nullptr;
};
}  // namespace detail

class pattern_matches;

// A set of patterns prepared once, searched for together in one pass: at
// each search, the leftmost match of any of them, the winner where several
// begin at one place chosen by a match_kind. Any bytes, as for finder;
// empty patterns, duplicates and patterns that are prefixes of one another
// are allowed (an empty pattern matches at every offset, the text's end
// included; a repeated pattern's matches are reported under the index of
// its first, first_equal()). Copies share the prepared state, as a finder's do; a
// default-made or moved-from set has no patterns and finds nothing.
//
//   const std::vector<std::string_view> words = {"chat", "chien"};
//   const trouve::patterns animals(words);
//   animals.find("un chien, un chat").pattern == 1  // "chien", at 3
//   animals.count("chat chien chat") == 3
//   const trouve::patterns tokens({"<", "<=", "="}, fold::none, match_kind::leftmost_longest);
//   tokens.find("a <= b").size == 2
//
// Guarantees: a search reads each byte of the text once through a table of
// transitions (a long text as six or eight streams side by side, each
// stream but the first starting l bytes early: at most l more a stream's
// span of at least 4 * l bytes), O(n + l) for a text of n bytes and a
// longest pattern of l bytes; the bytes after a match may be read again by the search for
// the next, at most l - 1 a match, so a whole iteration of all() is
// O(n + k * l) for k matches. No read outside the text; no allocation but
// the constructor; the const members on any number of threads at once.
// Where matches crowd (a match every few dozen bytes), count(), replace_all
// and the block states read a text in windows of 2 KiB at most, whose
// states they keep on the stack (16 KiB).
// The automaton takes at most one state a byte of the patterns, plus one,
// each of 4 * (c + 7) bytes, c the distinct bytes of the patterns plus one,
// and at most as much again (the states with an output begin at a power of
// two).
// Under fold::utf8 (see fold) a set has no automaton: each pattern's
// folding is searched by a finder's search under it, a window of the text
// at a time, the leftmost match of them kept, so a search is O(k (n + l))
// for k patterns, about k finders' work; under leftmost_longest the longest
// part of the text wins, the first of the list among equal ones, and a
// repeated pattern is one whose folding repeats another's. A search keeps
// the patterns' places on the stack for up to 64 patterns, and allocates
// them (O(k)) for more.
class TROUVE_API patterns {
 public:
  // No patterns: nothing is found.
  patterns() noexcept = default;

  // The patterns of `list`, any range whose elements convert to
  // std::string_view (a std::vector<std::string> or of string_view, an
  // array of C strings), in its order, copied; searched for under the
  // folding `f`, the winner among matches that begin at one place by
  // `kind`. O(total length * classes) time and memory; throws
  // std::bad_alloc when memory runs out.
  template <class List>
  requires requires(const List& l) {
    std::string_view(*std::begin(l));
    std::end(l);
  }
  explicit patterns(const List& list, fold f = fold::none,
                    match_kind kind = match_kind::leftmost_first) {
    detail::pattern_builder builder;
    for (const auto& pattern : list) builder.add(std::string_view(pattern));
    state_ = builder.make(f, kind);
  }
  explicit patterns(std::initializer_list<std::string_view> list, fold f = fold::none,
                    match_kind kind = match_kind::leftmost_first)
      : patterns(std::begin(list), std::end(list), f, kind) {}

  // How many patterns the list had (the range of pattern_match::pattern),
  // and the length of the longest (0 for none).
  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] std::size_t longest() const noexcept;
  [[nodiscard]] fold folding() const noexcept;
  [[nodiscard]] match_kind kind() const noexcept;

  // The index of the first pattern of the list equal to pattern `pattern`
  // under folding(): `pattern` itself unless it repeats an earlier one, or
  // npos past the end of the list. Equal patterns match at the same places
  // and either rule gives such a match to the first of them, so a repeat's
  // own index is never reported: its matches are those reported under
  // first_equal(). (Under leftmost_first, a pattern that an earlier one is
  // a prefix of is never reported either: wherever it matches, the earlier
  // one does, as in a regular expression's alternation.)
  //   const trouve::patterns words({"chat", "chien", "Chat"}, trouve::fold::ascii);
  //   words.first_equal(2) == 0  // counts by pattern: counts[words.first_equal(i)]
  [[nodiscard]] std::size_t first_equal(std::size_t pattern) const noexcept;

  // The leftmost match that begins at `from` or later, or a false one: the
  // answer of trying each offset from `from` on, left to right, and at the
  // first where any pattern matches, the winner by kind(). A `from` past
  // the end finds nothing.
  //   trouve::patterns({"b", "ab"}).find("xab") == trouve::pattern_match{1, 1, 2}
  [[nodiscard]] pattern_match find(std::string_view text, std::size_t from = 0) const noexcept;

  // Whether any pattern occurs in `text`: find(text) is true.
  [[nodiscard]] bool contains(std::string_view text) const noexcept;

  // The number of matches of all(text).
  [[nodiscard]] std::size_t count(std::string_view text) const noexcept;

  // Every match in `text`, left to right, none overlapping: each search
  // begins where the last match ends, one byte later after an empty one. A
  // forward range of pattern_match, with the rules of lifetime of
  // finder::all: it keeps the prepared set alive and refers to `text`.
  //   std::ranges::distance(trouve::patterns({"a", "b"}).all("abba")) == 4
  [[nodiscard]] pattern_matches all(std::string_view text) const noexcept;
  template <class Owner>
  requires detail::owning_temporary<Owner> pattern_matches all(Owner&& text)
  const = delete;

 private:
  patterns(const std::string_view* first, const std::string_view* last, fold f, match_kind kind);

  friend class pattern_matches;
  friend struct detail::patterns_access;

  // The next matches, at most `most` of them, into `out`: those all()
  // gives in `text` from `from`, the first at `from` or later, where
  // `resume` is the iteration's (as it was after the match that `from`
  // ends, or default at 0) and is set for the next call; how many were
  // found (fewer than `most`: the last of them). One search for them all,
  // not one a match.
  [[nodiscard]] std::size_t find_many(std::string_view text, std::size_t from,
                                      detail::pattern_resume& resume, pattern_match* out,
                                      std::size_t most) const noexcept;

  detail::shared<internal::automaton> state_;  // null: no patterns
};

namespace detail {
// The batches of matches for the header's replace_all.
struct patterns_access {
  [[nodiscard]] static std::size_t find_many(const patterns& set, std::string_view text,
                                             std::size_t from, pattern_resume& resume,
                                             pattern_match* out, std::size_t most) noexcept {
    return set.find_many(text, from, resume, out, most);
  }
};
}  // namespace detail

// The matches of a set of patterns in a text (patterns::all): a forward
// range of pattern_match, each dereference a value, and a view. Its
// iterators hold the few matches found after their own (some 240 bytes
// each) and share the prepared set: as finder::all's, they need only the
// text, and the range is borrowed.
class TROUVE_API pattern_matches {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = pattern_match;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    [[nodiscard]] pattern_match operator*() const noexcept { return match_; }
    iterator& operator++() noexcept {
      if (next_ != last_) {  // found by the search that found the one before
        std::memcpy(&match_, ahead_ + sizeof(pattern_match) * next_++, sizeof(pattern_match));
      } else {
        pattern_matches::next(*this);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    [[nodiscard]] friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.match_.offset == b.match_.offset;
    }

   private:
    friend class pattern_matches;
    iterator(detail::shared<internal::automaton> state, std::string_view text, pattern_match at,
             detail::pattern_resume resume) noexcept
        : state_(std::move(state)), text_(text), match_(at), resume_(resume) {}

    // How many matches after the one it looks for a search finds for the
    // iterator (pattern_matches::next): where they crowd, enough for the
    // automaton's windows to pay (100 present words of prose, a match
    // every 11 bytes: 0.30 GB/s by batches of 8, 0.65 by these, where
    // count() runs 0.96; 128 KiB, fifth Zen generation).
    static constexpr std::size_t ahead_most = 63;

    detail::shared<internal::automaton> state_;  // null at the end
    std::string_view text_;
    pattern_match match_;  // false at the end
    detail::pattern_resume resume_;
    // Where the search after the last of ahead_ begins, where past that
    // one's end (no match begins in between: the window searched ended
    // there); resume_ then goes on from nowhere.
    std::size_t base_ = 0;
    // The matches after match_ found with it, from the next_-th to the
    // (last_ - 1)-th, as bytes, which a range's begin() and end() leave
    // unset: 1.5 KiB set to zero twice a call of all() had cost a text
    // of 16 bytes 40 % more time.
    alignas(pattern_match) unsigned char ahead_[ahead_most * sizeof(pattern_match)];
    unsigned char next_ = 0;
    unsigned char last_ = 0;
    // Whether the last search's matches came close together: the next
    // one then reads them by the automaton's windows at once.
    bool crowded_ = false;
    // The size of the next search's window (pattern_matches::next), or 0
    // for the first size.
    std::size_t window_ = 0;
  };

  pattern_matches() noexcept = default;
  [[nodiscard]] iterator begin() const noexcept {
    return first_ ? iterator{state_, text_, first_, resume_} : end();
  }
  [[nodiscard]] iterator end() const noexcept { return {{}, text_, {}, {}}; }

 private:
  friend class patterns;
  pattern_matches(detail::shared<internal::automaton> state, std::string_view text) noexcept;
  // Moves `it` to the match after its own, or to the end, where it has
  // none found ahead: that match and up to ahead_most after it, by one
  // search over a window of some KiB (its resume_ where that search goes
  // on).
  static void next(iterator& it) noexcept;

  detail::shared<internal::automaton> state_;
  std::string_view text_;
  pattern_match first_;
  detail::pattern_resume resume_;
};

}  // namespace trouve

// The ranges are views (cheap to copy, as std::string_view is), by the hook
// that <string_view> declares for its own.
template <>
inline constexpr bool std::ranges::enable_view<trouve::matches> = true;
template <>
inline constexpr bool std::ranges::enable_view<trouve::byte_matches> = true;
template <class Separators>
inline constexpr bool std::ranges::enable_view<trouve::fields<Separators>> = true;
template <>
inline constexpr bool std::ranges::enable_view<trouve::pattern_matches> = true;
// And borrowed, as std::string_view is: their iterators need only the text,
// so a range algorithm on a temporary range gives an iterator, not
// std::ranges::dangling.
template <>
inline constexpr bool std::ranges::enable_borrowed_range<trouve::matches> = true;
template <>
inline constexpr bool std::ranges::enable_borrowed_range<trouve::byte_matches> = true;
template <class Separators>
inline constexpr bool std::ranges::enable_borrowed_range<trouve::fields<Separators>> = true;
template <>
inline constexpr bool std::ranges::enable_borrowed_range<trouve::pattern_matches> = true;

#endif
