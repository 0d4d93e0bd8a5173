// trouve's replacements: every occurrence of a pattern overwritten by a
// replacement, into a new string; and the search and the replacement of a
// text that arrives in pieces. A header of its own because it needs
// <string>, which trouve.hpp does without; it includes trouve.hpp. (<string>
// alone parses in some 2.4 times the time of <string_view>, but on top of
// trouve.hpp it adds 1 to 3 %, g++ 12 and clang 14.)
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "trouve/trouve.hpp"

namespace trouve {

// `text` with every occurrence of `pattern` that finder::all would give
// (non-overlapping, left to right) replaced by `replacement`, under the
// folding `f`, in one pass: what a replacement writes is never searched
// again. The empty pattern puts the replacement before every byte and after
// the last, as Python's str.replace does. Where the replacement is no
// longer than the pattern the string is sized once, for the text; else it
// grows geometrically, as std::string's append does.
//   replace_all("voiture", "tu", "TU") == "voiTUre"
//   replace_all("aaaa", "aa", "b") == "bb"
//   replace_all("ab", "", "-") == "-a-b-"
//   replace_all("Voir et revoir", "VOIR", "lire", fold::ascii) == "lire et relire"
// Throws what std::string throws (std::bad_alloc, std::length_error).
[[nodiscard]] TROUVE_API std::string replace_all(std::string_view text, std::string_view pattern,
                                                 std::string_view replacement, fold f = fold::none);

// The same, appended to `out` (which keeps what it held); nothing is
// allocated where `out` has the room.
TROUVE_API void replace_all(std::string_view text, std::string_view pattern,
                            std::string_view replacement, std::string& out, fold f = fold::none);

// The same with a pattern prepared once, under its folding.
//   replace_all(trouve::finder("tu"), "tutu", "x") == "xx"
[[nodiscard]] TROUVE_API std::string replace_all(const finder& pattern, std::string_view text,
                                                 std::string_view replacement);
TROUVE_API void replace_all(const finder& pattern, std::string_view text,
                            std::string_view replacement, std::string& out);

namespace detail {
// replace_all(set, …)'s pass: every match of all(text) written to `out` as
// `replacement(pattern)`, the text between as it is, a batch of matches a
// search.
template <class Replacement>
void replace_matches(const patterns& set, std::string_view text, std::string& out,
                     const Replacement& replacement) {
  out.reserve(out.size() + text.size());
  std::size_t from = 0;  // the text before it is written
  pattern_match batch[32];
  pattern_resume resume;
  for (std::size_t at = 0;;) {
    const std::size_t found =
        patterns_access::find_many(set, text, at, resume, batch, std::size(batch));
    for (std::size_t i = 0; i < found; ++i) {
      out.append(text.substr(from, batch[i].offset - from));
      out.append(replacement(batch[i].pattern));
      from = batch[i].offset + batch[i].size;
    }
    if (found < std::size(batch)) break;
    at = from + (batch[found - 1].size == 0 ? 1 : 0);
  }
  out.append(text.substr(from));
}
}  // namespace detail

// `text` with every match of `set` that patterns::all would give replaced
// by the replacement of its pattern: `replacements[i]` for the pattern of
// index i, one for each pattern (a contiguous range of what converts to
// std::string_view: a std::vector, an array, a braced list), in one pass: what a replacement
// writes is never searched again, and an empty pattern's matches put its
// replacement between the bytes as replace_all's empty pattern does. The
// string is sized once for the text and grows geometrically past that.
//   const trouve::patterns pets({"chat", "chien"});
//   replace_all(pets, "un chat, un chien", {"cat", "dog"}) == "un cat, un dog"
// Throws std::invalid_argument where there are not as many replacements as
// patterns, and what std::string throws. With one std::string_view in place
// of the list (a string literal, a std::string), that one replaces the
// matches of every pattern (a list of one is a list: one pattern's).
//   replace_all(trouve::patterns({"Dupont", "Durand"}), "Dupont, Durand", "[X]") == "[X], [X]"
template <class Replacements>
requires requires(const Replacements& r) {
  std::string_view(std::data(r)[0]);
  std::size(r);
}
void replace_all(const patterns& set, std::string_view text, const Replacements& replacements,
                 std::string& out) {
  if (static_cast<std::size_t>(std::size(replacements)) != set.size()) {
    throw std::invalid_argument("trouve::replace_all: one replacement a pattern");
  }
  detail::replace_matches(set, text, out, [&](std::size_t pattern) {
    return std::string_view(std::data(replacements)[pattern]);
  });
}

template <class Replacements>
requires requires(const Replacements& r) {
  std::string_view(std::data(r)[0]);
  std::size(r);
}
[[nodiscard]] std::string replace_all(const patterns& set, std::string_view text,
                                      const Replacements& replacements) {
  std::string out;
  replace_all(set, text, replacements, out);
  return out;
}

inline void replace_all(const patterns& set, std::string_view text,
                        std::initializer_list<std::string_view> replacements, std::string& out) {
  replace_all<std::initializer_list<std::string_view>>(set, text, replacements, out);
}
[[nodiscard]] inline std::string replace_all(const patterns& set, std::string_view text,
                                             std::initializer_list<std::string_view> replacements) {
  return replace_all<std::initializer_list<std::string_view>>(set, text, replacements);
}

inline void replace_all(const patterns& set, std::string_view text, std::string_view replacement,
                        std::string& out) {
  detail::replace_matches(set, text, out, [=](std::size_t /*pattern*/) { return replacement; });
}
[[nodiscard]] inline std::string replace_all(const patterns& set, std::string_view text,
                                             std::string_view replacement) {
  std::string out;
  replace_all(set, text, replacement, out);
  return out;
}

}  // namespace trouve

namespace trouve {

namespace detail {

// The first boundary of a UTF-8 text's units at or after `at` (fold::utf8).
[[nodiscard]] TROUVE_API std::size_t utf8_boundary_from(std::string_view text,
                                                        std::size_t at) noexcept;

// The block states' search under fold::utf8, where a match begins and ends
// on a boundary of the text's characters, which a block may cut, and has a
// size of its own. Every block is copied into `pending_`, a chunk at a
// time, so that its searches run on bytes that begin on a boundary: a
// match of m folded code points spans at most m units of four bytes, and a
// pattern of m bytes folds to at most 1.5 m code points (a character of two
// bytes to three, U+0390), so no match is longer than 6 m bytes; and the
// units that begin 4 bytes or more before the end of the bytes held are
// the whole text's. So a search settles the matches that begin before the
// last 6 m + 4 bytes held, and keeps those bytes, from the boundary after
// the last match or after the settled ones, for the next. Each byte fed is
// searched at most (chunk + keep) / chunk times: linear. `Searcher` is a
// finder or a set of patterns, m its longest pattern.
template <class Searcher>
class utf8_block_search {
 public:
  utf8_block_search(Searcher searcher, std::size_t m)
      : searcher_(std::move(searcher)), keep_(6 * m + 4), chunk_(keep_ > 4096 ? keep_ : 4096) {
    pending_.reserve(chunk_ + keep_);
  }

  // The block's matches that are settled, on_match(pattern_match) each
  // (offsets in the whole text), with on_bytes(piece) for the bytes before
  // and between them, in order.
  template <class OnMatch, class OnBytes>
  void feed(std::string_view block, OnMatch& on_match, OnBytes& on_bytes) {
    fed_ += block.size();
    const std::size_t most = chunk_ + keep_;
    while (!block.empty()) {
      const std::size_t take = std::min(block.size(), most - pending_.size());
      pending_.append(block.substr(0, take));
      block.remove_prefix(take);
      if (pending_.size() == most) settle(false, on_match, on_bytes);
    }
    if (pending_.size() >= 2 * keep_) settle(false, on_match, on_bytes);
  }

  // The rest: every match and byte left; then a new text.
  template <class OnMatch, class OnBytes>
  void finish(OnMatch& on_match, OnBytes& on_bytes) {
    settle(true, on_match, on_bytes);
    fed_ = base_ = resume_ = 0;
    pending_.clear();
  }

  [[nodiscard]] std::size_t fed() const noexcept { return fed_; }

 private:
  template <class OnMatch, class OnBytes>
  void settle(bool last, OnMatch& on_match, OnBytes& on_bytes) {
    const std::string_view text = pending_;
    // The matches that begin before `limit` are the whole text's.
    const std::size_t limit = last ? text.size() + 1 : text.size() - keep_;
    std::size_t from = resume_ - base_;
    std::size_t written = 0;
    while (from <= text.size()) {
      const pattern_match m = next_match(text, from);
      if (!m || m.offset >= limit) break;
      on_bytes(text.substr(written, m.offset - written));
      on_match(pattern_match{m.pattern, base_ + m.offset, m.size});
      written = m.offset + m.size;
      from = m.offset + (m.size == 0 ? 1 : m.size);
    }
    resume_ = base_ + from;
    if (last) {
      on_bytes(text.substr(written));
      return;
    }
    // (Both below the last 4 bytes: their units are the whole text's.)
    const std::size_t cut = utf8_boundary_from(text, from > limit ? from : limit);
    on_bytes(text.substr(written, cut - written));
    pending_.erase(0, cut);
    base_ += cut;
    // (No match begins from resume_ to the cut: the search passed them, or
    // they lie inside a character.)
    if (resume_ < base_) resume_ = base_;
  }

  // (A finder's match and its size from one search, as a set's.)
  [[nodiscard]] pattern_match next_match(std::string_view text, std::size_t from) const {
    if constexpr (std::is_same_v<Searcher, finder>) {
      return searcher_.find_match(text, from);
    } else {
      return searcher_.find(text, from);
    }
  }

  Searcher searcher_;
  std::size_t keep_;   // the bytes kept after a search: a match's most and 4
  std::size_t chunk_;  // the fewest bytes a search settles, past those kept
  std::size_t fed_ = 0;
  std::size_t base_ = 0;    // pending_'s offset in the whole text, a boundary
  std::size_t resume_ = 0;  // where the next search starts
  std::string pending_;
};

}  // namespace detail

// A text that arrives in pieces: the occurrences of a finder's pattern in
// the whole text, fed block by block, of any sizes, each reported once by
// its offset from the start of the whole text, as finder::all would give
// them on the whole (those that straddle blocks included), left to right.
// The work is linear in the text whatever the blocks, blocks of one byte
// included: blocks shorter than 2m bytes (m the pattern's length) are
// gathered until some m positions can be settled at once, longer ones
// searched where they are.
//   trouve::block_finder f(trouve::finder("ab"));
//   f.feed("xa", on_match);  f.feed("bab", on_match);  f.finish(on_match);  // 1, 3
// The edges, the same for the four block states of this header:
// - `on_match(std::size_t offset)` is called for each occurrence at the
//   latest by the feed() that brings the text to offset + 2m bytes (within
//   the feed of a block of 2m bytes or more that holds its end), else by
//   finish();
// - finish() ends the text (and reports the empty pattern's last
//   occurrence, at its end); the state then starts a new text, of offsets
//   from 0 again, so that one state serves many texts (a finish() with
//   nothing fed ends an empty text);
// - it keeps fewer than 4m bytes of the text, never the text, in 7m bytes
//   of memory allocated when it is made, and allocates nothing after: feed()
//   and finish() throw only what on_match throws;
// - it can be moved (with its memory), not copied.
// Under fold::utf8, where blocks may cut characters and a match has a size
// of its own, each block is copied, 4 KiB or more at a time, into memory of
// some 4 KiB + 12m allocated when it is made, and an occurrence is reported
// by the feed that brings the text to offset + 4 KiB + 12m + 8 bytes at the
// latest, else by finish().
class block_finder {
 public:
  explicit block_finder(finder pattern)
      : pattern_(std::move(pattern)), m_(pattern_.pattern().size()) {
    if (pattern_.folding() == fold::utf8) {
      utf8_.emplace(pattern_, m_);
      return;
    }
    pending_.reserve(4 * m_);
    joint_.reserve(3 * m_);
  }
  block_finder(const block_finder&) = delete;
  block_finder& operator=(const block_finder&) = delete;
  block_finder(block_finder&&) noexcept = default;
  block_finder& operator=(block_finder&&) noexcept = default;
  ~block_finder() = default;

  template <class OnMatch>
  void feed(std::string_view block, OnMatch&& on_match) {
    if (utf8_) {
      auto at = [&](pattern_match m) { on_match(m.offset); };
      auto none = [](std::string_view) {};
      utf8_->feed(block, at, none);
      return;
    }
    const std::size_t start = fed_;  // the block's offset in the whole text
    fed_ += block.size();
    if (m_ == 0) {
      for (std::size_t k = 0; k < block.size(); ++k) on_match(start + k);
      settled_ = fed_;
      return;
    }
    if (block.size() < 2 * m_) {
      // Gathered, and searched once m positions or more can be settled.
      pending_.append(block);
      if (pending_.size() >= 2 * m_) settle(pending_, pending_.size() - m_ + 1, on_match);
      return;
    }
    // The occurrences that start in the gathered bytes end m - 1 bytes into
    // the block at most; then those that lie in the block.
    if (!pending_.empty()) {
      joint_.assign(pending_);
      joint_.append(block.substr(0, m_ - 1));
      settle(joint_, pending_.size(), on_match);
    }
    report(block, resume_ > start ? resume_ - start : 0, block.size(), start, on_match);
    // The positions of the last m - 1 bytes are not settled.
    settled_ = fed_ - (m_ - 1);
    pending_.assign(block.substr(block.size() - (m_ - 1)));
  }

  template <class OnMatch>
  void finish(OnMatch&& on_match) {
    if (utf8_) {
      auto at = [&](pattern_match m) { on_match(m.offset); };
      auto none = [](std::string_view) {};
      utf8_->finish(at, none);
      return;
    }
    if (m_ == 0) {
      on_match(fed_);
    } else if (pending_.size() >= m_) {
      settle(pending_, pending_.size() - m_ + 1, on_match);
    }
    restart();
  }

  // How many bytes of the text were fed (since the last finish()).
  [[nodiscard]] std::size_t fed() const noexcept { return utf8_ ? utf8_->fed() : fed_; }

 private:
  friend class block_replacer;

  // Whether a block of `size` bytes settles positions: a long one, or one
  // that completes the gathered bytes; else it is only gathered.
  [[nodiscard]] bool settles(std::size_t size) const noexcept {
    return m_ == 0 || size >= 2 * m_ || pending_.size() + size >= 2 * m_;
  }

  // A new text (the memory kept).
  void restart() noexcept {
    fed_ = resume_ = settled_ = 0;
    pending_.clear();
  }

  // The occurrences among the first `count` positions of `bytes`, which
  // starts at settled_ and holds the m - 1 bytes after them; then pending_
  // drops the bytes before the first position left.
  template <class OnMatch>
  void settle(const std::string& bytes, std::size_t count, OnMatch&& on_match) {
    report(bytes, resume_ > settled_ ? resume_ - settled_ : 0, count, settled_, on_match);
    if (&bytes == &pending_) {
      pending_.erase(0, count);
      settled_ += count;
    }
  }

  // The occurrences in `bytes` (at `base` of the whole text) from `from`
  // that begin before `end`, reported, resume_ past each; found a batch a
  // search.
  template <class OnMatch>
  void report(std::string_view bytes, std::size_t from, std::size_t end, std::size_t base,
              OnMatch& on_match) {
    std::size_t batch[32];
    while (from < end) {
      const std::size_t found = pattern_.find_many(bytes, from, batch, std::size(batch));
      for (std::size_t i = 0; i < found && batch[i] < end; ++i) {
        on_match(base + batch[i]);
        resume_ = base + batch[i] + m_;
      }
      if (found < std::size(batch)) return;
      from = batch[found - 1] + m_;
    }
  }

  finder pattern_;
  std::size_t m_;
  std::size_t fed_ = 0;
  std::size_t resume_ = 0;   // where the next occurrence may start: past the last one's end
  std::size_t settled_ = 0;  // every position before it is settled
  std::string pending_;      // the bytes from settled_ on
  std::string joint_;        // pending_ and a block's first m - 1 bytes
  std::optional<detail::utf8_block_search<finder>> utf8_;  // under fold::utf8, the search
};

namespace detail {

struct block_probe;

// What the replacing block states share: the bytes not written yet are
// those held from before a block (a copy of the search's pending bytes,
// from their offset) and then the block's.
class block_writer {
 protected:
  explicit block_writer(std::size_t most) { held_.reserve(most); }

  // The search's pending bytes held, where the block about to be fed
  // settles some (`settles`): a block that is only gathered writes nothing,
  // and copying the pending bytes for each of those made blocks of one byte
  // cost O(m) a byte. So each copy, of fewer than 2m bytes, is paid for by
  // a block of 2m bytes or more or by the m + 1 positions or more that the
  // gathered bytes settle: fewer than two bytes copied a byte fed.
  void hold(bool settles, const std::string& pending, std::size_t from) {
    if (!settles) return;
    held_.assign(pending);
    held_from_ = from;
    copied_ += pending.size();
  }

  // The whole text's bytes before `to` are written (or replaced).
  void written_to(std::size_t to) noexcept { written_ = to; }

  // A new text (the memory kept).
  void restart() noexcept {
    held_.clear();
    held_from_ = written_ = 0;
  }

  // The bytes from written_ to `to` of the whole text, from held_ and then
  // `block`, which starts at `start`.
  template <class Sink>
  void write(std::size_t to, std::string_view block, std::size_t start, Sink& sink) {
    std::size_t from = written_;
    if (from >= to) return;
    if (from < start) {
      const std::size_t end = to < start ? to : start;
      sink(std::string_view(held_).substr(from - held_from_, end - from));
      from = end;
    }
    if (from < to) sink(block.substr(from - start, to - from));
    written_ = to;
  }

 private:
  friend struct block_probe;  // the tests' count of the bytes copied

  std::string held_;           // the bytes held before the block
  std::size_t held_from_ = 0;  // their offset in the whole text
  std::size_t written_ = 0;    // the whole text's bytes before it are written
  std::size_t copied_ = 0;     // the bytes held so far, for the tests
};

}  // namespace detail

// The same text replaced as it arrives: every occurrence that
// replace_all(pattern, whole text, replacement) would replace, the text
// written to `sink(std::string_view piece)` as soon as it is settled, the
// bytes that may begin an occurrence held back (fewer than 4m) until
// finish(). The pieces end to end are replace_all's string. The edges are
// block_finder's, with `sink` for `on_match` (each piece written by the
// feed that settles it), in 11m bytes of memory and the replacement's.
//   std::string out;  const auto into = [&](std::string_view piece) { out += piece; };
//   trouve::block_replacer r(trouve::finder("ab"), "X");
//   r.feed("xa", into);  r.feed("bab", into);  r.finish(into);  // out == "xXX"
class block_replacer : private detail::block_writer {
 public:
  block_replacer(finder pattern, std::string_view replacement)
      : block_writer(4 * pattern.pattern().size()),
        search_(std::move(pattern)),
        replacement_(replacement) {}
  block_replacer(const block_replacer&) = delete;
  block_replacer& operator=(const block_replacer&) = delete;
  block_replacer(block_replacer&&) noexcept = default;
  block_replacer& operator=(block_replacer&&) noexcept = default;
  ~block_replacer() = default;

  template <class Sink>
  void feed(std::string_view block, Sink&& sink) {
    if (search_.utf8_) {
      utf8_pieces<Sink> pieces{sink, replacement_};
      search_.utf8_->feed(block, pieces, pieces);
      return;
    }
    // The bytes not written yet are those held and the block's.
    hold(search_.settles(block.size()), search_.pending_, search_.settled_);
    const std::size_t start = search_.fed();
    search_.feed(block, [&](std::size_t at) { replace(at, block, start, sink); });
    write(search_.settled_, block, start, sink);
  }

  template <class Sink>
  void finish(Sink&& sink) {
    if (search_.utf8_) {
      utf8_pieces<Sink> pieces{sink, replacement_};
      search_.utf8_->finish(pieces, pieces);
      return;
    }
    hold(true, search_.pending_, search_.settled_);
    const std::size_t end = search_.fed();
    search_.finish([&](std::size_t at) { replace(at, {}, end, sink); });
    write(end, {}, end, sink);
    restart();
  }

  // How many bytes of the text were fed (since the last finish()).
  [[nodiscard]] std::size_t fed() const noexcept { return search_.fed(); }

 private:
  template <class Sink>
  void replace(std::size_t at, std::string_view block, std::size_t start, Sink& sink) {
    write(at, block, start, sink);
    sink(std::string_view(replacement_));
    written_to(at + search_.m_);
  }

  // Under fold::utf8: the replacement for each match, the bytes between
  // them as they are.
  template <class Sink>
  struct utf8_pieces {
    Sink& sink;
    const std::string& replacement;
    void operator()(pattern_match) { sink(std::string_view(replacement)); }
    void operator()(std::string_view piece) {
      if (!piece.empty()) sink(piece);
    }
  };

  friend struct detail::block_probe;

  block_finder search_;
  std::string replacement_;
};

// The same for a set of patterns: each match that patterns::all would give
// on the whole text, reported once, by its offset from the start of the
// whole text, those that straddle blocks included. Blocks shorter than 2l
// bytes (l the set's longest pattern) are gathered, longer ones searched
// where they are. The edges are block_finder's with l for m:
// `on_match(trouve::pattern_match)` is called for each match at the latest
// by the feed() that brings the text to its offset + 2l bytes (which
// pattern wins at an offset is known once l bytes from it have arrived,
// and the gathered bytes are searched once there are 2l of them), else by
// finish(), which ends the text and starts a new one; 7l bytes of memory.
//   trouve::block_pattern_finder f(trouve::patterns({"ab", "b"}));
//   f.feed("xa", on_match);  f.feed("bb", on_match);  f.finish(on_match);  // {0, 1, 2}, {1, 3, 1}
class block_pattern_finder {
 public:
  explicit block_pattern_finder(patterns set) : set_(std::move(set)), l_(set_.longest()) {
    if (set_.folding() == fold::utf8) {
      utf8_.emplace(set_, l_);
      return;
    }
    pending_.reserve(4 * l_);
    joint_.reserve(3 * l_);
  }
  block_pattern_finder(const block_pattern_finder&) = delete;
  block_pattern_finder& operator=(const block_pattern_finder&) = delete;
  block_pattern_finder(block_pattern_finder&&) noexcept = default;
  block_pattern_finder& operator=(block_pattern_finder&&) noexcept = default;
  ~block_pattern_finder() = default;

  template <class OnMatch>
  void feed(std::string_view block, OnMatch&& on_match) {
    if (utf8_) {
      auto none = [](std::string_view) {};
      utf8_->feed(block, on_match, none);
      return;
    }
    const std::size_t start = fed_;  // the block's offset in the whole text
    fed_ += block.size();
    if (l_ == 0) {  // empty patterns alone: one match at every offset
      settled_ = fed_;
      if (set_.size() == 0) return;
      for (std::size_t k = 0; k < block.size(); ++k) on_match(pattern_match{empty(), start + k, 0});
      return;
    }
    if (block.size() < 2 * l_) {
      pending_.append(block);
      if (pending_.size() >= 2 * l_) {
        const std::size_t count = pending_.size() - l_ + 1;
        settle(pending_, settled_, count, on_match);
        pending_.erase(0, count);
        settled_ += count;
      }
      return;
    }
    // The matches that start in the gathered bytes end l - 1 bytes into
    // the block at most; then those that start in the block, but its last
    // l - 1 bytes.
    if (!pending_.empty()) {
      joint_.assign(pending_);
      joint_.append(block.substr(0, l_ - 1));
      settle(joint_, settled_, pending_.size(), on_match);
    }
    settle(block, start, block.size() - l_ + 1, on_match);
    settled_ = fed_ - (l_ - 1);
    pending_.assign(block.substr(block.size() - (l_ - 1)));
  }

  template <class OnMatch>
  void finish(OnMatch&& on_match) {
    if (utf8_) {
      auto none = [](std::string_view) {};
      utf8_->finish(on_match, none);
      return;
    }
    if (l_ == 0) {
      if (set_.size() != 0) on_match(pattern_match{empty(), fed_, 0});
    } else {
      settle(pending_, settled_, pending_.size() + 1, on_match);  // the text ends here
    }
    restart();
  }

  // How many bytes of the text were fed (since the last finish()).
  [[nodiscard]] std::size_t fed() const noexcept { return utf8_ ? utf8_->fed() : fed_; }

 private:
  friend class block_pattern_replacer;

  // Whether a block of `size` bytes settles offsets (block_finder's).
  [[nodiscard]] bool settles(std::size_t size) const noexcept {
    return l_ == 0 || size >= 2 * l_ || pending_.size() + size >= 2 * l_;
  }

  // A new text (the memory kept).
  void restart() noexcept {
    fed_ = resume_ = settled_ = 0;
    pending_.clear();
  }

  // The matches that start among the first `count` offsets of `bytes`,
  // which begins at `base` of the whole text and holds the l - 1 bytes after
  // those offsets (or the rest of the text).
  template <class OnMatch>
  void settle(std::string_view bytes, std::size_t base, std::size_t count, OnMatch& on_match) {
    for (std::size_t from = resume_ > base ? resume_ - base : 0; from < count;) {
      const pattern_match m = set_.find(bytes, from);
      if (!m || m.offset >= count) break;
      on_match(pattern_match{m.pattern, base + m.offset, m.size});
      from = m.offset + (m.size == 0 ? 1 : m.size);
      resume_ = base + from;
    }
  }

  // The pattern that an empty match is of, in a set of empty patterns.
  [[nodiscard]] std::size_t empty() const noexcept { return set_.find(std::string_view()).pattern; }

  patterns set_;
  std::size_t l_;
  std::size_t fed_ = 0;
  std::size_t resume_ = 0;   // where the next match may start: past the last one's end
  std::size_t settled_ = 0;  // the offset of pending_'s first byte
  std::string pending_;      // the bytes from settled_ on
  std::string joint_;        // pending_ and a block's first l - 1 bytes
  std::optional<detail::utf8_block_search<patterns>> utf8_;  // under fold::utf8, the search
};

// The same text replaced as it arrives, for a set of patterns: every match
// that replace_all(set, whole text, replacements) would replace, by the
// replacement of its pattern (one a pattern, copied when it is made), the
// text written to `sink(std::string_view piece)` as soon as it is settled,
// the bytes that may begin a match held back (fewer than 4l, l the longest
// pattern) until finish(). The pieces end to end are replace_all's string.
// The edges are block_pattern_finder's, with `sink` for `on_match`, in 11l
// bytes of memory and the replacements'.
//   std::string out;  const auto into = [&](std::string_view piece) { out += piece; };
//   trouve::block_pattern_replacer r(trouve::patterns({"chat", "chien"}), {"cat", "dog"});
//   r.feed("un ch", into);  r.feed("ien", into);  r.finish(into);  // out == "un dog"
// With one std::string_view for the list, that one replaces every
// pattern's matches.
// Throws std::invalid_argument where there are not as many replacements as
// patterns, and what std::string throws, when it is made.
class block_pattern_replacer : private detail::block_writer {
 public:
  template <class Replacements>
  requires requires(const Replacements& r) {
    std::string_view(std::data(r)[0]);
    std::size(r);
  }
  block_pattern_replacer(patterns set, const Replacements& replacements)
      : block_writer(4 * set.longest()), search_(std::move(set)) {
    take(replacements);
  }
  block_pattern_replacer(patterns set, std::initializer_list<std::string_view> replacements)
      : block_writer(4 * set.longest()), search_(std::move(set)) {
    take(replacements);
  }
  // One replacement for the matches of every pattern.
  block_pattern_replacer(patterns set, std::string_view replacement)
      : block_writer(4 * set.longest()), search_(std::move(set)), bytes_(replacement) {}
  block_pattern_replacer(const block_pattern_replacer&) = delete;
  block_pattern_replacer& operator=(const block_pattern_replacer&) = delete;
  block_pattern_replacer(block_pattern_replacer&&) noexcept = default;
  block_pattern_replacer& operator=(block_pattern_replacer&&) noexcept = default;
  ~block_pattern_replacer() = default;

  template <class Sink>
  void feed(std::string_view block, Sink&& sink) {
    if (search_.utf8_) {
      utf8_pieces<Sink> pieces{sink, *this};
      search_.utf8_->feed(block, pieces, pieces);
      return;
    }
    // The bytes not written yet are those held and the block's.
    hold(search_.settles(block.size()), search_.pending_, search_.settled_);
    const std::size_t start = search_.fed();
    search_.feed(block, [&](pattern_match m) { replace(m, block, start, sink); });
    write(search_.settled_, block, start, sink);
  }

  template <class Sink>
  void finish(Sink&& sink) {
    if (search_.utf8_) {
      utf8_pieces<Sink> pieces{sink, *this};
      search_.utf8_->finish(pieces, pieces);
      return;
    }
    hold(true, search_.pending_, search_.settled_);
    const std::size_t end = search_.fed();
    search_.finish([&](pattern_match m) { replace(m, {}, end, sink); });
    write(end, {}, end, sink);
    restart();
  }

  // How many bytes of the text were fed (since the last finish()).
  [[nodiscard]] std::size_t fed() const noexcept { return search_.fed(); }

 private:
  template <class Replacements>
  void take(const Replacements& replacements) {
    const auto k = static_cast<std::size_t>(std::size(replacements));
    if (k != search_.set_.size()) {
      throw std::invalid_argument("trouve::block_pattern_replacer: one replacement a pattern");
    }
    ends_.resize(k * sizeof(std::size_t));
    for (std::size_t i = 0; i < k; ++i) {
      bytes_.append(std::string_view(std::data(replacements)[i]));
      const std::size_t end = bytes_.size();
      std::memcpy(ends_.data() + i * sizeof end, &end, sizeof end);
    }
  }

  // The replacement of the pattern `i`.
  [[nodiscard]] std::string_view replacement(std::size_t i) const noexcept {
    if (ends_.empty()) return bytes_;  // one for every pattern
    std::size_t begin = 0;
    std::size_t end = 0;
    if (i > 0) std::memcpy(&begin, ends_.data() + (i - 1) * sizeof begin, sizeof begin);
    std::memcpy(&end, ends_.data() + i * sizeof end, sizeof end);
    return std::string_view(bytes_).substr(begin, end - begin);
  }

  template <class Sink>
  void replace(pattern_match m, std::string_view block, std::size_t start, Sink& sink) {
    write(m.offset, block, start, sink);
    sink(replacement(m.pattern));
    written_to(m.offset + m.size);
  }

  // Under fold::utf8: each match's pattern's replacement, the bytes
  // between them as they are.
  template <class Sink>
  struct utf8_pieces {
    Sink& sink;
    const block_pattern_replacer& replacer;
    void operator()(pattern_match m) { sink(replacer.replacement(m.pattern)); }
    void operator()(std::string_view piece) {
      if (!piece.empty()) sink(piece);
    }
  };

  friend struct detail::block_probe;

  block_pattern_finder search_;
  std::string bytes_;  // the replacements end to end
  std::string ends_;   // where each ends in bytes_, a std::size_t each; none: bytes_
                       // is the one replacement of every pattern
};

}  // namespace trouve
