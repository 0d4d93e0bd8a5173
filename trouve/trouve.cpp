// The public entries: the edges that std::string_view defines (empty
// patterns, positions past the end) settled here, the search itself in
// internal/strategy/search.cpp, over a plan made for the call or from a finder's
// prepared pattern.
#include "trouve/trouve.hpp"

#include <algorithm>
#include <atomic>
#include <string>

#include "trouve/replace.hpp"

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/internal/unicode/search.hpp"

namespace trouve {

namespace {

// The edges that std::string_view defines, answered here for every entry,
// and the search run on what is left.
// Forwards, for a pattern of `m` bytes from `from`: past the end nothing is
// found, and the empty pattern is found at `from` itself; otherwise the
// search runs on the text from `from`, its answer an offset in that (past(),
// for a pattern known not to be empty: the iteration's).
template <class Search>
std::size_t past(std::string_view text, std::size_t from, Search search) {
  if (from > text.size()) return npos;
  const std::size_t found = search(text.substr(from));
  return found == npos ? npos : from + found;
}

template <class Search>
std::size_t from_offset(std::string_view text, std::size_t m, std::size_t from, Search search) {
  if (m == 0) return from <= text.size() ? from : npos;
  return past(text, from, search);
}

// Backwards, for a pattern of `m` bytes at `pos` or before: the empty
// pattern is found at min(pos, text.size()); a pattern longer than the text
// nowhere; otherwise the search runs on the text up to the end of a match at
// `pos`.
template <class Search>
std::size_t up_to(std::string_view text, std::size_t m, std::size_t pos, Search search) {
  if (m == 0) return std::min(pos, text.size());
  if (m > text.size()) return npos;
  return search(text.substr(0, std::min(pos, text.size() - m) + m));
}

// A prepared pattern in `text`. One byte has nothing to plan: memchr at once
// (an iteration over a common byte makes a call every 64 bytes or so, which
// the search's dispatch would cost some 2 % of, by callgrind).
// (Folded, one byte is either case of it: found apart, so that this stays
// small enough to be inlined.)
[[gnu::noinline]] std::size_t folded_byte(const internal::prepared& state, std::string_view text) {
  return internal::first_loose(internal::bytes_of(text), 0, text.size(), state.chosen.byte[0],
                               state.chosen.loose[0]);
}

TROUVE_INTERNAL_INLINE std::size_t prepared_find(const internal::prepared& state,
                                                 std::string_view text) {
  if (state.kind == internal::search_kind::ONE_BYTE) {
    return state.loose == nullptr ? internal::first_byte(text, state.pattern[0])
                                  : folded_byte(state, text);
  }
  return internal::find(state, text);
}

// Every occurrence of a prepared pattern in `text`, as all() gives them,
// handed to `found` while it returns true: one byte (which has nothing to
// plan) search by search; longer patterns in one search over one plan, not
// a search and a plan an occurrence, after memchr on their rarest byte
// where that byte is rare, for as long as its places are mostly
// occurrences (internal::each_by_rare_byte), as find() looks for it inline.
template <class Found>
void each_of(const internal::prepared& state, std::string_view text, Found& found) {
  const std::size_t m = state.pattern.size();
  if (m > text.size()) return;
  if (state.kind == internal::search_kind::ONE_BYTE) {
    for (std::size_t at = 0;;) {
      const std::size_t match =
          past(text, at, [&](std::string_view rest) { return prepared_find(state, rest); });
      if (match == npos || !found(match)) return;
      at = match + m;
    }
  }
  const std::size_t seek = state.chosen.offset[0];  // the rarest byte
  if (state.loose == nullptr && detail::rare(state.pattern[seek])) {
    const std::size_t from = internal::each_by_rare_byte(text, state.pattern, seek, found);
    if (from == npos) return;
    const std::string_view rest = text.substr(from);
    auto shifted = [&](std::size_t at) { return found(from + at); };
    internal::find_each(internal::plan_for(internal::direction::FORWARD, state, rest), rest,
                        shifted);
    return;
  }
  internal::find_each(internal::plan_for(internal::direction::FORWARD, state, text), text, found);
}

// The occurrences that all() gives in `text` from `from`, the first at
// `from` or later, at most `most` of them, into `out`: how many.
std::size_t occurrences_into(const internal::prepared& state, std::string_view text,
                             std::size_t from, std::size_t* out, std::size_t most) {
  if (most == 0 || from > text.size()) return 0;
  std::size_t found = 0;
  auto kept = [&](std::size_t at) {
    out[found++] = from + at;
    return found < most;
  };
  each_of(state, text.substr(from), kept);
  return found;
}

// Under fold::utf8: the matches of a pattern's folding in `text` from
// `from`, left to right and not overlapping (each looked for from the end
// of the one before; after an empty one, from the next unit), handed to
// `found` while it returns true.
using utf8_pattern = internal::unicode::folded_pattern;
using utf8_span = internal::unicode::span;

template <class Found>
void each_utf8(const utf8_pattern& folded, std::string_view text, std::size_t from, Found&& found) {
  while (from <= text.size()) {
    const utf8_span s = folded.find(text, from);
    if (s.offset == npos || !found(s)) return;
    from = s.offset + (s.size == 0 ? 1 : s.size);
  }
}

// The folding of a prepared pattern under fold::utf8, or null.
const utf8_pattern* utf8_of(const internal::prepared* state) noexcept {
  return state != nullptr ? state->utf8.get() : nullptr;
}

// (The iterator of all() takes several occurrences a search, over an
// internal::look_ahead window. A search is some 12 ns to set up: 'de ' in
// 64 MiB of prose, an occurrence every 34 bytes, ran 1.4 GB/s by a search
// an occurrence against 2.7 by count's one search, third Zen generation.)

}  // namespace

std::size_t detail::find(std::string_view text, std::string_view pattern,
                         std::size_t from) noexcept {
  return from_offset(text, pattern.size(), from,
                     [&](std::string_view rest) { return internal::find(rest, pattern); });
}

std::size_t rfind(std::string_view text, std::string_view pattern, std::size_t pos) noexcept {
  return up_to(text, pattern.size(), pos,
               [&](std::string_view head) { return internal::rfind(head, pattern); });
}

// (A pattern without a letter to fold is searched for under the folding all
// the same, which gives the exact search's answers: reading the pattern for
// letters first would cost more on short texts than it saves on long ones.)
std::size_t detail::find(std::string_view text, std::string_view pattern, std::size_t from,
                         fold f) noexcept {
  if (f == fold::none) return detail::find(text, pattern, from);
  if (f == fold::utf8) return utf8_pattern(pattern).find(text, from).offset;
  return from_offset(text, pattern.size(), from,
                     [&](std::string_view rest) { return internal::find(rest, pattern, f); });
}

std::size_t rfind(std::string_view text, std::string_view pattern, std::size_t pos,
                  fold f) noexcept {
  if (f == fold::none) return rfind(text, pattern, pos);
  if (f == fold::utf8) return utf8_pattern(pattern).rfind(text, pos).offset;
  return up_to(text, pattern.size(), pos,
               [&](std::string_view head) { return internal::rfind(head, pattern, f); });
}

namespace {

// The prepared pattern of `pattern`, counted, or none for the empty one.
detail::shared_pattern prepare(std::string_view pattern, fold f) {
  if (f == fold::utf8) {
    return detail::shared_pattern(
        new internal::prepared(pattern, internal::prepared::utf8_folding{}));
  }
  if (internal::kind_of(pattern) == internal::search_kind::EMPTY) return {};
  return detail::shared_pattern(new internal::prepared(pattern, f));
}

}  // namespace

namespace {

template <class State>
const State* counted_retain(const State* p) noexcept {
  if (p != nullptr) p->references.fetch_add(1, std::memory_order_relaxed);
  return p;
}

template <class State>
void counted_release(const State* p) noexcept {
  // The last reference frees it, after every other holder's reads (acquire
  // and release, as for any counted object shared by threads).
  if (p != nullptr && p->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p;
}

}  // namespace

const internal::prepared* detail::retain(const internal::prepared* p) noexcept {
  return counted_retain(p);
}
void detail::release(const internal::prepared* p) noexcept { counted_release(p); }
const internal::automaton* detail::retain(const internal::automaton* p) noexcept {
  return counted_retain(p);
}
void detail::release(const internal::automaton* p) noexcept { counted_release(p); }

finder::finder(std::string_view pattern, fold f)
    : state_(prepare(pattern, f)),
      pattern_(state_.get() == nullptr ? std::string_view()
                                       : std::string_view(state_.get()->pattern)),
      seek_(state_.get() == nullptr ? 0 : state_.get()->chosen.offset[0]),
      fold_(f),
      loose_(state_.get() != nullptr &&
             (state_.get()->loose != nullptr || state_.get()->utf8 != nullptr)) {}

std::size_t finder::find_from(std::string_view text, std::size_t from) const noexcept {
  const internal::prepared* state = state_.get();  // null for the empty pattern
  if (const utf8_pattern* folded = utf8_of(state)) return folded->find(text, from).offset;
  return from_offset(text, pattern_.size(), from,
                     [&](std::string_view rest) { return prepared_find(*state, rest); });
}

std::size_t finder::rfind(std::string_view text, std::size_t pos) const noexcept {
  const internal::prepared* state = state_.get();  // null for the empty pattern
  if (const utf8_pattern* folded = utf8_of(state)) return folded->rfind(text, pos).offset;
  return up_to(text, pattern_.size(), pos,
               [&](std::string_view head) { return internal::rfind(*state, head); });
}

std::size_t finder::count(std::string_view text) const noexcept {
  const internal::prepared* state = state_.get();  // null for the empty pattern
  if (state == nullptr) return text.size() + 1;
  if (const utf8_pattern* folded = utf8_of(state)) {
    std::size_t found = 0;
    each_utf8(*folded, text, 0, [&](utf8_span) { return ++found, true; });
    return found;
  }
  if (state->kind == internal::search_kind::ONE_BYTE) {
    // (Under a folding, the byte in lower case and its loose bit.)
    return internal::count_of(text, state->chosen.byte[0], state->chosen.loose[0],
                              internal::fastest());
  }
  std::size_t found = 0;
  auto counted = [&](std::size_t) { return ++found, true; };
  each_of(*state, text, counted);
  return found;
}

std::size_t finder::find_many(std::string_view text, std::size_t from, std::size_t* out,
                              std::size_t most) const noexcept {
  const internal::prepared* state = state_.get();
  if (state == nullptr) return 0;
  if (const utf8_pattern* folded = utf8_of(state)) {
    std::size_t found = 0;
    if (most == 0) return 0;
    each_utf8(*folded, text, from, [&](utf8_span s) {
      out[found++] = s.offset;
      return found < most;
    });
    return found;
  }
  return occurrences_into(*state, text, from, out, most);
}

pattern_match finder::find_match(std::string_view text, std::size_t from) const noexcept {
  if (const utf8_pattern* folded = utf8_of(state_.get())) {
    const utf8_span s = folded->find(text, from);
    return s.offset == npos ? pattern_match{} : pattern_match{0, s.offset, s.size};
  }
  const std::size_t at = find_from(text, from);
  return at == npos ? pattern_match{} : pattern_match{0, at, pattern_.size()};
}

finder::match_span finder::utf8_match(std::string_view text) const noexcept {
  const pattern_match m = find_match(text);
  return {m.offset, m.size};
}

std::size_t finder::match_size(std::string_view text, std::size_t at) const noexcept {
  const internal::prepared* state = state_.get();  // null for the empty pattern
  if (state == nullptr) return at <= text.size() ? 0 : npos;
  if (const utf8_pattern* folded = utf8_of(state)) return folded->size_at(text, at);
  const std::size_t m = pattern_.size();
  if (at > text.size() || text.size() - at < m) return npos;
  const unsigned char* t = internal::bytes_of(text) + at;
  if (state->loose == nullptr) return std::memcmp(t, pattern_.data(), m) == 0 ? m : npos;
  const auto* lowered = internal::bytes_of(state->lowered);
  for (std::size_t i = 0; i < m; ++i) {
    if (internal::lower(t[i], *state->loose) != lowered[i]) return npos;
  }
  return m;
}

matches finder::all(std::string_view text) const noexcept { return {state_, text}; }

matches::matches(detail::shared_pattern state, std::string_view text) noexcept
    : state_(std::move(state)), text_(text) {
  const internal::prepared* ready = state_.get();
  if (ready == nullptr) {
    first_ = 0;
    return;
  }
  if (const utf8_pattern* folded = utf8_of(ready)) {
    first_ = folded->find(text_).offset;
    return;
  }
  // (As the iterator's next ones, by each_of: a rare byte by memchr.)
  auto first = [&](std::size_t at) { return first_ = at, false; };
  each_of(*ready, text_, first);
}

void matches::next(iterator& it) noexcept {
  const internal::prepared* state = it.state_.get();
  const std::string_view text = it.text_;
  const std::size_t at = it.at_;
  // An empty pattern matches at every offset; a match of m bytes ends m on,
  // where the next search starts.
  if (state == nullptr) {
    it.at_ = at < text.size() ? at + 1 : npos;
    return;
  }
  if (const utf8_pattern* folded = utf8_of(state)) {
    // The match's end, one past it, kept in base_ by the search that found
    // it; the range's first match found again (O(m)).
    const std::size_t size = it.base_ != 0 ? it.base_ - 1 - at : folded->size_at(text, at);
    const std::size_t from = at + (size == 0 ? 1 : size);
    const utf8_span s = from <= text.size() ? folded->find(text, from) : utf8_span{npos, 0};
    it.at_ = s.offset;
    it.base_ = s.offset == npos ? 0 : s.offset + s.size + 1;
    return;
  }
  const std::size_t m = state->pattern.size();
  if (state->kind == internal::search_kind::ONE_BYTE) {
    const std::size_t found =
        past(text, at + m, [&](std::string_view rest) { return prepared_find(*state, rest); });
    it.at_ = found;
    if (found == npos) return;
    // The byte's other places in the 64 bytes after this one, in one step.
    const std::size_t base = found + 1;
    it.base_ = base;
    // (Under a folding, the byte in lower case and its loose bit.)
    const unsigned char byte = state->chosen.byte[0];
    const unsigned char bit = state->chosen.loose[0];
    const auto* t = internal::bytes_of(text);
    if (text.size() - base >= internal::step_width) {
      it.pending_ = internal::places_of(t + base, byte, bit);
    } else {
      std::uint64_t pending = 0;
      for (std::size_t j = base; j < text.size(); ++j) {
        pending |= std::uint64_t{(t[j] | bit) == byte} << (j - base);
      }
      it.pending_ = pending;
    }
    return;
  }
  // The next occurrence and up to ahead_most after it, by one search over
  // a window of the text, windows growing until one holds an occurrence or
  // the text ends.
  std::size_t from = std::max(at + m, it.base_);
  for (internal::look_ahead window(m);; window.grow()) {
    const std::size_t limit = window.end(from, text.size());
    std::size_t found[1 + iterator::ahead_most];
    const std::size_t k =
        occurrences_into(*state, text.substr(0, limit), from, found, 1 + iterator::ahead_most);
    if (k != 0) {
      it.at_ = found[0];
      std::copy(found + 1, found + k, it.ahead_);
      it.next_ = 0;
      it.last_ = static_cast<unsigned char>(k - 1);
      // Fewer than asked for: none begins after the last before limit - m + 1.
      it.base_ = k < 1 + iterator::ahead_most ? limit - m + 1 : 0;
      return;
    }
    if (limit == text.size()) {
      it.at_ = npos;
      return;
    }
    from = limit - m + 1;
  }
}

std::size_t detail::utf8_boundary_from(std::string_view text, std::size_t at) noexcept {
  return internal::unicode::boundary_from(text, at);
}

struct detail::finder_access {
  static std::size_t find(const finder& f, std::string_view text, std::size_t from) noexcept {
    return f.find_from(text, from);
  }
  // The prepared pattern, null for the empty one.
  static const internal::prepared* state(const finder& f) noexcept { return f.state_.get(); }
};

namespace {

// (The library calls its own entries here, never the header's inline ones:
// those take lambdas, and an inline function's lambda is laid out by each
// compiler its own way, while the linker keeps one copy of the function for
// the library and a caller built by another compiler alike.)

// `text` with the occurrences of a pattern of `m` bytes replaced,
// appended to `out`; `each(on)` calls `on(at)` for each occurrence, left to
// right and not overlapping, while it returns true.
template <class Each>
void append_replaced(std::string_view text, std::size_t m, std::string_view replacement,
                     std::string& out, const Each& each) {
  if (m == 0) {
    // Before every byte and after the last.
    out.reserve(out.size() + text.size() + (text.size() + 1) * replacement.size());
    for (const char byte : text) {
      out += replacement;
      out += byte;
    }
    out += replacement;
    return;
  }
  // No longer than the pattern: the text's size bounds the result.
  out.reserve(out.size() + text.size());
  std::size_t from = 0;
  auto on = [&](std::size_t at) {
    out.append(text.substr(from, at - from));
    out += replacement;
    from = at + m;
    return true;
  };
  each(on);
  out.append(text.substr(from));
}

}  // namespace

// One search over one plan (its filter and its way, chosen for the whole
// text) finds every occurrence, not one search and one plan for each: a
// plan's choices cost a frequent word some 30 ns a match, about what the
// copy of the bytes between two matches costs.
void replace_all(std::string_view text, std::string_view pattern, std::string_view replacement,
                 std::string& out, fold f) {
  if (f == fold::utf8) {
    replace_all(finder(pattern, f), text, replacement, out);
    return;
  }
  if (pattern.empty() || pattern.size() > text.size()) {
    append_replaced(text, pattern.size(), replacement, out, [&](const auto& on) {
      for (std::size_t from = 0;;) {
        const std::size_t at = detail::find(text, pattern, from, f);
        if (at == npos || !on(at)) return;
        from = at + pattern.size();
      }
    });
    return;
  }
  append_replaced(text, pattern.size(), replacement, out, [&](auto& on) {
    std::size_t from = 0;
    if (f == fold::none && pattern.size() >= 2 && detail::rare(pattern[0])) {
      // (The first byte, as find() looks for it inline.)
      from = internal::each_by_rare_byte(text, pattern, 0, on);
      if (from == npos) return;
    }
    const std::string_view rest = text.substr(from);
    auto shifted = [&](std::size_t at) { return on(from + at); };
    internal::find_each(internal::plan_for(internal::direction::FORWARD, rest, pattern, f), rest,
                        shifted);
  });
}

std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement, fold f) {
  std::string out;
  replace_all(text, pattern, replacement, out, f);
  return out;
}

void replace_all(const finder& pattern, std::string_view text, std::string_view replacement,
                 std::string& out) {
  if (const utf8_pattern* folded = utf8_of(detail::finder_access::state(pattern))) {
    // The matched bytes, whatever their size; the empty pattern's
    // replacement before each unit and after the last.
    out.reserve(out.size() + text.size());
    std::size_t from = 0;
    each_utf8(*folded, text, 0, [&](utf8_span s) {
      out.append(text.substr(from, s.offset - from));
      out += replacement;
      from = s.offset + s.size;
      return true;
    });
    out.append(text.substr(from));
    return;
  }
  append_replaced(text, pattern.pattern().size(), replacement, out, [&](auto& on) {
    each_of(*detail::finder_access::state(pattern), text, on);  // (the empty one is settled)
  });
}

std::string replace_all(const finder& pattern, std::string_view text,
                        std::string_view replacement) {
  std::string out;
  replace_all(pattern, text, replacement, out);
  return out;
}

}  // namespace trouve
