// trouve's replacements: every occurrence of a pattern overwritten by a
// replacement, into a new string. A header of its own because it needs
// <string>, which trouve.hpp does without; it includes trouve.hpp. (<string>
// alone parses in some 2.4 times the time of <string_view>, but on top of
// trouve.hpp it adds 1 to 3 %, g++ 12 and clang 14.)
#pragma once

#include <string>
#include <string_view>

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

}  // namespace trouve

namespace trouve {

// A text that arrives in pieces: the occurrences of a finder's pattern in
// the whole text, fed block by block, of any sizes, each reported once by
// its offset from the start of the whole text, as finder::all would give
// them on the whole (those that straddle blocks included). It keeps the
// last m - 1 bytes fed, never the text: its memory is some 3m bytes,
// allocated when it is made.
//   trouve::block_finder f(trouve::finder("ab"));
//   f.feed("xa", on_match);  f.feed("bab", on_match);  f.finish(on_match);  // 1, 3
// `on_match(std::size_t offset)` is called for each occurrence; an
// occurrence is reported once the bytes after its start are all fed, the
// empty pattern's last one (at the end of the text) by finish(), which ends
// the text.
class block_finder {
 public:
  explicit block_finder(finder pattern)
      : pattern_(std::move(pattern)), m_(pattern_.pattern().size()) {
    carry_.reserve(m_);
    joint_.reserve(2 * m_);
  }

  template <class OnMatch>
  void feed(std::string_view block, OnMatch&& on_match) {
    const std::size_t start = fed_;  // the block's offset in the whole text
    fed_ += block.size();
    if (m_ == 0) {
      for (std::size_t k = 0; k < block.size(); ++k) on_match(start + k);
      return;
    }
    // The occurrences that start in the kept bytes, which end m - 1 bytes
    // into the block at most.
    const std::size_t kept_from = start - carry_.size();
    if (!carry_.empty()) {
      joint_.assign(carry_);
      joint_.append(block.substr(0, m_ - 1));
      for (;;) {
        const std::size_t from = resume_ > kept_from ? resume_ - kept_from : 0;
        if (from >= carry_.size()) break;
        const std::size_t at = pattern_.find(joint_, from);
        if (at == npos || at >= carry_.size()) break;
        on_match(kept_from + at);
        resume_ = kept_from + at + m_;
      }
    }
    // Those that lie in the block.
    for (std::size_t from = resume_ > start ? resume_ - start : 0; from < block.size();) {
      const std::size_t at = pattern_.find(block, from);
      if (at == npos) break;
      on_match(start + at);
      resume_ = start + at + m_;
      from = at + m_;
    }
    keep(block);
  }

  template <class OnMatch>
  void finish(OnMatch&& on_match) {
    if (m_ == 0) on_match(fed_);
  }

  // How many bytes were fed.
  [[nodiscard]] std::size_t fed() const noexcept { return fed_; }

 private:
  friend class block_replacer;

  // The last m - 1 bytes of the text fed, after `block`.
  void keep(std::string_view block) {
    const std::size_t keep = m_ - 1;
    if (block.size() >= keep) {
      carry_.assign(block.substr(block.size() - keep));
    } else {
      const std::size_t drop =
          carry_.size() + block.size() > keep ? carry_.size() + block.size() - keep : 0;
      carry_.erase(0, drop);
      carry_.append(block);
    }
  }

  finder pattern_;
  std::size_t m_;
  std::size_t fed_ = 0;
  std::size_t resume_ = 0;  // where the next occurrence may start: past the last one's end
  std::string carry_;       // the last m - 1 bytes fed (fewer at the start)
  std::string joint_;       // carry_ and the block's first m - 1 bytes
};

// The same text replaced as it arrives: every occurrence that
// replace_all(pattern, whole text, replacement) would replace, the text
// written to `sink(std::string_view piece)` block by block as soon as it is
// settled, the last m - 1 bytes held back until finish(). The pieces end to
// end are replace_all's string.
//   std::string out;  const auto into = [&](std::string_view piece) { out += piece; };
//   trouve::block_replacer r(trouve::finder("ab"), "X");
//   r.feed("xa", into);  r.feed("bab", into);  r.finish(into);  // out == "xXX"
class block_replacer {
 public:
  block_replacer(finder pattern, std::string_view replacement)
      : search_(std::move(pattern)), replacement_(replacement) {
    held_.reserve(search_.m_);
  }

  template <class Sink>
  void feed(std::string_view block, Sink&& sink) {
    const std::size_t start = search_.fed();
    // The bytes not written yet that the block may need: the kept ones.
    held_.assign(search_.carry_);
    const std::size_t held_from = start - held_.size();
    const auto byte_range = [&](std::size_t from, std::size_t to) {
      // [from, to) of the whole text, inside the held bytes and the block.
      if (from >= to) return;
      if (from < start) {
        const std::size_t end = to < start ? to : start;
        sink(std::string_view(held_).substr(from - held_from, end - from));
        from = end;
      }
      if (from < to) sink(block.substr(from - start, to - from));
    };
    search_.feed(block, [&](std::size_t at) {
      byte_range(written_, at);
      sink(std::string_view(replacement_));
      written_ = at + search_.m_;
      if (search_.m_ == 0) written_ = at;  // the empty pattern replaces nothing
    });
    // Settled: everything before the bytes kept for the next block.
    const std::size_t settled = search_.fed() - search_.carry_.size();
    if (written_ < settled) {
      byte_range(written_, settled);
      written_ = settled;
    }
  }

  template <class Sink>
  void finish(Sink&& sink) {
    if (written_ < search_.fed()) {
      const std::size_t kept_from = search_.fed() - search_.carry_.size();
      sink(std::string_view(search_.carry_).substr(written_ - kept_from));
      written_ = search_.fed();
    }
    search_.finish([&](std::size_t /*at*/) { sink(std::string_view(replacement_)); });
  }

 private:
  block_finder search_;
  std::string replacement_;
  std::string held_;         // the kept bytes as they were before the block
  std::size_t written_ = 0;  // the whole text's bytes before it are written
};

}  // namespace trouve
