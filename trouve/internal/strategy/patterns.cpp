// The searches of a set of patterns over a text (patterns.hpp's find,
// find_each and occurs, over set_passes.hpp's passes), the trace that the
// public entries report to, and trouve.hpp's patterns and pattern_matches.
// Where things are: a set is made in set_build.cpp, its searcher chosen in
// set_choice.cpp, the automaton's reading is set_search.cpp's, the buckets'
// pass and the confirmation of their candidates are set_passes.hpp's.
#include "trouve/internal/strategy/patterns.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/strategy/set_passes.hpp"
#include "trouve/internal/strategy/set_utf8.hpp"

namespace trouve::internal {

namespace {

std::atomic<pattern_trace*> watch{nullptr};

}  // namespace

watching::watching(pattern_trace& trace) noexcept {
  watch.store(&trace, std::memory_order_relaxed);
}

watching::~watching() { watch.store(nullptr, std::memory_order_relaxed); }

pattern_trace* watched() noexcept { return watch.load(std::memory_order_relaxed); }

using several::automaton_each;
using several::bucket_each;
using several::finders_each;
using several::none;
using several::search;

namespace {

template <class Found>
void each_match(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
                way w, detail::pattern_resume& next, Found& found, pattern_trace* record,
                several::batch taken = {}) noexcept {
  if (method == pattern_method::PAIR && a.each[0] == nullptr) method = pattern_method::BUCKETS;
  if (method == pattern_method::BUCKETS && a.empty != none) method = pattern_method::AUTOMATON;
  if (method == pattern_method::SUBSTRING && a.single == nullptr)
    method = pattern_method::AUTOMATON;
  if (record != nullptr) record->ways |= 1U << static_cast<unsigned>(w);
  if (method == pattern_method::UTF8 || a.method == pattern_method::UTF8) {
    next = {npos, 0};
    several::utf8_each(a, text, from, found, record);
    return;
  }
  if (method == pattern_method::SUBSTRING) {
    if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(method);
    // (A finder's search an occurrence: the sets of one pattern are the
    // finder's to search.)
    next = {npos, 0};
    for (std::size_t at = from; at + a.sizes[0] <= text.size();) {
      const std::size_t match = internal::find(*a.single, text.substr(at));
      if (match == npos || !found({0, at + match, a.sizes[0]})) return;
      at += match + a.sizes[0];
    }
    return;
  }
  if (method == pattern_method::BUCKETS) {
    next = {npos, 0};  // nothing read after the last match
    bucket_each(a, text, from, w, found, record);
    return;
  }
  if (method == pattern_method::PAIR) {
    next = {npos, 0};
    finders_each(a, text, from, w, found, record, taken);
    return;
  }
  automaton_each(a, text, from, method, w, next, found, record, taken);
}

}  // namespace

pattern_match find(const automaton& a, std::string_view text, std::size_t from,
                   pattern_method method, way w, pattern_trace* record,
                   detail::pattern_resume* next) noexcept {
  // The pass of every match, stopped at the first: one search, and a match
  // that nothing can change read as the pass reads it. (The pass called
  // with the lambda, as count() calls it: through find_each's sink, a
  // pair's search of two absent words in texts of 1 KiB took 38 ns a text,
  // count() 29.)
  detail::pattern_resume own{npos, 0, 0};
  pattern_match first;
  auto kept = [&](pattern_match m) {
    first = m;
    return false;
  };
  if (method == pattern_method::BUCKETS && a.empty == none) {
    if (next != nullptr) *next = {npos, 0};  // nothing read after the match
    if (record != nullptr) record->ways |= 1U << static_cast<unsigned>(w);
    bucket_each(a, text, from, w, kept, record);
    return first;
  }
  each_match(a, text, from, method, w, next != nullptr ? *next : own, kept, record);
  return first;
}

void find_each(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
               way w, detail::pattern_resume& next, match_sink found,
               pattern_trace* record) noexcept {
  each_match(a, text, from, method, w, next, found, record);
}

bool occurs(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
            way w, pattern_trace* record) noexcept {
  if (method == pattern_method::SUBSTRING || method == pattern_method::PAIR ||
      a.method == pattern_method::UTF8 || (method == pattern_method::BUCKETS && a.empty == none)) {
    return static_cast<bool>(find(a, text, from, method, w, record));
  }
  std::size_t end = 0;
  std::size_t skipped = 0;
  std::size_t reread = 0;
  const bool found =
      static_cast<bool>(search(a, text, from, 0, method, w, false, end, skipped, reread, nullptr));
  if (record != nullptr) {
    record->methods |= 1U << static_cast<unsigned>(method);
    record->ways |= 1U << static_cast<unsigned>(w);
    record->read += end - from - skipped + reread;
    record->skipped += skipped;
  }
  return found;
}

}  // namespace trouve::internal

namespace trouve {

namespace {

// The way of the set's searches over `text` from `from`.
internal::way way_of(const internal::automaton& a, std::string_view text, std::size_t from) {
  return internal::way_for(a, text.size() - from);
}

}  // namespace

struct detail::pattern_builder::list {
  std::string bytes;
  std::vector<std::size_t> ends;
};

detail::pattern_builder::~pattern_builder() { delete list_; }

void detail::pattern_builder::add(std::string_view pattern) {
  if (list_ == nullptr) list_ = new list;
  list_->bytes.append(pattern);
  list_->ends.push_back(list_->bytes.size());
}

detail::shared<internal::automaton> detail::pattern_builder::make(fold f, match_kind kind) {
  std::vector<std::string_view> views;
  if (list_ != nullptr) {
    views.reserve(list_->ends.size());
    std::size_t start = 0;
    for (const std::size_t end : list_->ends) {
      views.emplace_back(list_->bytes.data() + start, end - start);
      start = end;
    }
  }
  return shared<internal::automaton>(new internal::automaton(views.data(), views.size(), f, kind));
}

patterns::patterns(const std::string_view* first, const std::string_view* last, fold f,
                   match_kind kind)
    : state_(new internal::automaton(first, static_cast<std::size_t>(last - first), f, kind)) {}

std::size_t patterns::size() const noexcept {
  return state_.get() == nullptr ? 0 : state_.get()->count;
}

std::size_t patterns::longest() const noexcept {
  return state_.get() == nullptr ? 0 : state_.get()->longest;
}

std::size_t patterns::first_equal(std::size_t pattern) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr || pattern >= a->count) return npos;
  return a->equal_to.empty() ? pattern : a->equal_to[pattern];
}

fold patterns::folding() const noexcept {
  return state_.get() == nullptr ? fold::none : state_.get()->folding;
}

match_kind patterns::kind() const noexcept {
  return state_.get() == nullptr ? match_kind::leftmost_first : state_.get()->kind;
}

pattern_match patterns::find(std::string_view text, std::size_t from) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr || from > text.size()) return {};
  return internal::find(*a, text, from, a->method, way_of(*a, text, from), internal::watched());
}

bool patterns::contains(std::string_view text) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr) return false;
  return internal::occurs(*a, text, 0, a->method, way_of(*a, text, 0), internal::watched());
}

// (The matches of all() in one search, without a range: a range's copy of
// the shared state, an atomic count up and down, was a third of a count's
// time on a text of 16 bytes.)
std::size_t patterns::count(std::string_view text) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr) return 0;
  std::size_t found = 0;
  auto counted = [&](pattern_match) { return ++found, true; };
  detail::pattern_resume resume;
  internal::each_match(*a, text, 0, a->method, way_of(*a, text, 0), resume, counted,
                       internal::watched());
  return found;
}

std::size_t patterns::find_many(std::string_view text, std::size_t from,
                                detail::pattern_resume& resume, pattern_match* out,
                                std::size_t most) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr || most == 0 || from > text.size()) return 0;
  std::size_t found = 0;
  auto kept = [&](pattern_match m) {
    out[found++] = m;
    return found < most;
  };
  // (The passes called with the batch's bound, as all()'s iterator calls
  // them: replace_all's batches of 32.)
  internal::each_match(*a, text, from, a->method, way_of(*a, text, from), resume, kept,
                       internal::watched(), {most, false});
  return found;
}

pattern_matches patterns::all(std::string_view text) const noexcept { return {state_, text}; }

pattern_matches::pattern_matches(detail::shared<internal::automaton> state,
                                 std::string_view text) noexcept
    : state_(std::move(state)), text_(text) {
  const internal::automaton* a = state_.get();
  if (a != nullptr) {
    first_ = internal::find(*a, text_, 0, a->method, way_of(*a, text_, 0), internal::watched(),
                            &resume_);
  }
}

namespace {

// The largest window of the iterator's searches: where a window ended a
// search before it held a batch, the next is twice as large, up to this
// (two present words of prose, a match every 175 bytes: batches of 23 by
// windows of 4 KiB, each search's finders set up again, ran 5.9 GB/s where
// count() runs 9.2). A loop that stops early has read for nothing at most
// one window, and at most about as much as it had read before.
constexpr std::size_t max_window = std::size_t{256} << 10;

}  // namespace

// The iterator of all() takes the matches after the one it is asked for
// from one pass over an internal::look_ahead window, its reach the longest
// pattern l. A match that begins within l bytes of the window's end might
// be another in the whole text (a longer pattern going on past it, or one
// earlier in the list), so the matches taken are those that end l bytes or
// more before it, and no match of the whole text begins before that unless
// the window has it; the next window begins there. 8 present words in 128
// KiB of prose (a match every 66 bytes) ran 1.2 GB/s by a search a match,
// 2.1 by count's one pass (third Zen generation).
void pattern_matches::next(iterator& it) noexcept {
  const internal::automaton* a = it.state_.get();
  const std::string_view text = it.text_;
  const pattern_match last = it.match_;
  std::size_t from = last.offset + (last.size == 0 ? 1 : last.size);
  if (a == nullptr || from > text.size()) {
    it.match_ = {};
    return;
  }
  from = std::max(from, it.base_);
  // (Under fold::utf8, the bytes that a match spans and the 4 after it
  // whose units the window's cut may change.)
  const std::size_t l = a->method == internal::pattern_method::UTF8 ? a->utf8_reach : a->longest;
  internal::look_ahead window(l);
  window.size = std::max(window.size, it.window_);
  for (;; window.grow()) {
    const std::size_t limit = window.end(from, text.size());
    const std::string_view cut = text.substr(0, limit);
    // The first match found, and the others straight into the iterator's
    // bytes (an array of matches here would be set to npos, 64 of them, at
    // every call).
    // (One comparison and one copy a match: a match every 175 bytes, the
    // iterator's own work was a third of a match's time.)
    pattern_match first;
    std::size_t k = 0;
    bool near_the_cut = false;  // a match found that the cut may have changed
    // Matches that begin here or later may be others in the whole text.
    const std::size_t cut_from = limit == text.size() ? npos : limit >= l ? limit - l + 1 : 0;
    auto* const first_bytes = reinterpret_cast<unsigned char*>(&first);
    auto kept = [&](pattern_match m) {
      if (m.offset >= cut_from) {
        near_the_cut = true;
        return false;
      }
      std::memcpy(k == 0 ? first_bytes : it.ahead_ + (k - 1) * sizeof(pattern_match), &m,
                  sizeof(pattern_match));
      return ++k < 1 + iterator::ahead_most;
    };
    detail::pattern_resume resume = it.resume_;
    // (The way, and whether a pair's matches are its steps', by the whole
    // text: a window of it comes from where the text does.)
    internal::each_match(*a, cut, from, a->method, way_of(*a, text, from), resume, kept,
                         internal::watched(), {1 + iterator::ahead_most, it.crowded_, text.size()});
    // Where the window ended the search, the search after goes on from
    // where no match can have been cut, with none of its states.
    const bool cut_off = limit != text.size() && (near_the_cut || k < 1 + iterator::ahead_most);
    if (k != 0) {
      it.match_ = first;
      it.next_ = 0;
      it.last_ = static_cast<unsigned char>(k - 1);
      it.base_ = cut_off ? limit - l + 1 : 0;
      it.resume_ = cut_off ? detail::pattern_resume{npos, 0, resume.credit} : resume;
      pattern_match latest = first;
      if (k > 1) std::memcpy(&latest, it.ahead_ + (k - 2) * sizeof(pattern_match), sizeof(latest));
      it.crowded_ = k == 1 + iterator::ahead_most &&
                    latest.offset - first.offset <= k * internal::several::dense_gap;
      // A window that ended the search before a batch was taken: the next
      // one twice as large, the matches being used as they come.
      it.window_ = std::min(limit != text.size() && !near_the_cut && k < 1 + iterator::ahead_most
                                ? 2 * window.size
                                : window.size,
                            max_window);
      return;
    }
    if (limit == text.size()) {
      it.match_ = {};
      return;
    }
    from = limit - l + 1;
    it.resume_ = {npos, 0, resume.credit};
  }
}

}  // namespace trouve
