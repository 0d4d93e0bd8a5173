// The search, first occurrence and last: a vector filter on three rare bytes of the
// pattern, bounded so that it stays linear, with the two-way search
// (two_way.hpp) to take over where the filter stops paying.
//
// The method. Three positions of the pattern are picked whose bytes are the
// rarest in ordinary text (filter.hpp): in "zinque", 'z' at offset 0, 'q' at
// 3 and 'u' at 4. A text position p is a candidate when the text has those
// bytes at p, p + 3 and p + 4, and only candidates are compared with the
// whole pattern.
//
// A scan (scan.hpp) tests 64 positions a step with vectors: it loads the text
// at each offset, compares each load with its byte and ANDs the results. A
// step with no candidate costs a few instructions for 64 bytes, so natural
// text is scanned near the speed of memory. Where no vector unit is known,
// the portable way lets memchr find the rarest byte and checks the other two.
//
// The bound. A filter alone is quadratic: with "aaaa...a" (m bytes) in a
// text of "aaa...ax" runs, nearly every position is a candidate and each
// comparison runs deep before it fails. So every candidate is charged
// m + candidate_cost (the most its comparison can cost, plus its handling in
// bytes' worth of scanning), and so is every stop of memchr that the other
// two bytes turn down (candidate_cost). Once the charges exceed
//     work_factor * (positions passed) + slack,   slack = m + 64 * candidate_cost,
// a second filter takes over once (forwards): the pattern's last two bytes
// and its first (filter.hpp), which periodic texts of the pattern's own
// letters rarely hold together, as "abab..." never holds the "aa" that ends
// "abab...abaa". It starts on an allowance of its own; when it gives up too
// (or tests the same offsets), the rest of the text goes to a linear search:
// the direct scan of the way for patterns of at most 16 bytes (scan.hpp: m
// vector comparisons for 64 positions at most, stopping at the first byte
// that none of them has), the two-way search otherwise, which is worst-case
// linear. The filters' own work is thus at most twice work_factor times the
// text plus a constant times the pattern, and the whole search is linear in
// n + m on every input. The slack lets a slow start (a few dozen candidates
// in the first steps) pass without giving up on a text that turns out to be
// easy, and lets a long pattern's first deep comparison be charged whole.
// Choosing the filter is one more pass over the pattern.
//
// Reads. Every vector load lies inside the text: a full step starting at p
// reads up to p + max(offsets) + 63, so full steps run only while that stays
// below the text's size; the positions left, fewer than 64, are covered by
// the last full step again with its mask cut to them, or by masked loads
// where the processor has them. A text with fewer than 64 positions for the
// pattern takes no scan (short_text.hpp): memchr and a loop exactly, and,
// folded, one mask of equal bytes where the text has 64 bytes.
//
// Backwards. The last occurrence is found the same way from the other end:
// the same scans step down the text, the candidates of a step are taken from
// the highest, the same charges are made for the positions passed from the
// end, and the two-way search run backwards (two_way_backward) takes over
// where the filter stops paying.
#include "trouve/internal/strategy/search.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/algorithms/short_text.hpp"
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/internal/unicode/search.hpp"

namespace trouve::internal {

namespace {

// Whether a one-shot search's filter is the pattern's first and last bytes
// rather than its rarest (detail::size_of: SMALL texts). A prepared pattern
// has chosen once.
constexpr bool ends_will_do(std::string_view text, std::string_view pattern) {
  return pattern.size() < 2 ||
         detail::size_of(text.size(), pattern.size()) <= detail::text_size::SMALL;
}

// What a step of the search, or a candidate's comparison or charge, comes
// to: the search goes on with the filter in use, or takes the second filter
// (from searcher::resume()), or it ends, at an occurrence or with none.
struct verdict {
  enum kind : unsigned char { GO_ON, REFILTER, FOUND, NONE };
  kind what;
  std::size_t at;  // where the occurrence begins, when FOUND
};

constexpr verdict go_on{verdict::GO_ON, 0};

// The verdict of a search's answer: an offset, or npos.
verdict ends_at(std::size_t found) {
  return found == npos ? verdict{verdict::NONE, 0} : verdict{verdict::FOUND, found};
}

// One search: the text, the plan, and the account of the work. Forwards,
// positions are passed from 0 up to last(); backwards, from last() down to 0.
// `Compare`: unfolded, or folded under the plan's folding (fold.hpp); the
// exact search's code has no branch on it.
template <direction Direction, class Compare, class Count>
class searcher {
 public:
  static constexpr bool backward = Direction == direction::BACKWARD;
  // Whether the work is recorded (Count = counted, for the tests): the
  // library's searches keep no record and test for none.
  static constexpr bool recorded = Count::counts;

  // The plan must outlive the searcher, which refers to its pattern and
  // filter: a copy of a filter just made stalls on store forwarding.
  searcher(std::string_view text, const plan& p, trace* record)
      : text_(bytes_of(text)),
        n_(text.size()),
        plan_(p),
        last_(text.size() - p.pattern.size()),
        filter_(&p.first),
        start_(backward ? last_ : 0),
        record_(record) {
    assert(!p.pattern.empty() && p.pattern.size() <= text.size());
  }
  searcher(const searcher&) = delete;  // filter_ may point at second_
  searcher& operator=(const searcher&) = delete;
  ~searcher() = default;

  [[nodiscard]] const filter& current_filter() const { return *filter_; }
  // Where the scan goes on after a verdict of REFILTER.
  [[nodiscard]] std::size_t resume() const { return start_; }
  [[nodiscard]] const unsigned char* text() const { return text_; }
  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] std::size_t last() const { return last_; }

  // Compares the pattern with the text at candidate `at`: FOUND there, or the
  // charge of a failed comparison.
  verdict compare(std::size_t at) {
    if constexpr (recorded) note(at);
    const std::string_view pattern = plan_.pattern;
    if (same_at(at)) return {verdict::FOUND, at};
    return charge(at, pattern.size() + candidate_cost);
  }

  // Charges `work` for position `at`. Goes on while the filter's allowance
  // lasts; then the second filter takes over past `at`, if it may, or the
  // search ends with what the linear search finds past `at`.
  verdict charge(std::size_t at, std::size_t work) {
    charged_ += work;
    if constexpr (recorded) {
      record_->charged += work;
      record_->charged_in_all += work;
    }
    const std::size_t passed = backward ? start_ - at + 1 : at + 1 - start_;
    if (charged_ <= allowance(passed, plan_.pattern.size())) return go_on;
    if (take_second_filter(at)) return {verdict::REFILTER, 0};
    fell_back_ = true;
    return ends_at(linear_past(at));
  }

  // Whether the linear search has taken over: then it finds the
  // occurrences after the one it gave too (linear_from).
  [[nodiscard]] bool fell_back() const { return fell_back_; }

  // The first occurrence at `from` or later by the linear search (from > 0).
  [[nodiscard]] std::size_t linear_from(std::size_t from) const {
    assert(from > 0);
    return from > last_ ? npos : linear_past(from - 1);
  }

  // The candidates of a step: bit j of `h.mask` is position h.at + j, taken
  // in the search's direction.
  verdict step(const hit& h) {
    for (std::uint64_t mask = h.mask; mask != 0;) {
      std::size_t candidate = 0;
      if constexpr (backward) {
        const int top = 63 - std::countl_zero(mask);
        candidate = h.at + static_cast<std::size_t>(top);
        mask &= ~(std::uint64_t{1} << top);
      } else {
        candidate = h.at + static_cast<std::size_t>(std::countr_zero(mask));
        mask &= mask - 1;
      }
      assert(candidate <= last_);
      if (const verdict v = compare(candidate); v.what != verdict::GO_ON) return v;
    }
    return go_on;
  }

 private:
  // Whether the pattern stands at `at`: byte for byte, or under the plan's
  // folding, eight bytes a word where a prepared pattern gives its bytes in
  // lower case.
  [[nodiscard]] bool same_at(std::size_t at) const {
    const std::string_view pattern = plan_.pattern;
    if constexpr (Compare::folds) {
      const folding* fold = plan_.fold;
      if (fold->lowered != nullptr) {
        return same_loosened(text_ + at, fold->lowered, fold->bits, pattern.size());
      }
      return same_folded(text_ + at, bytes_of(pattern), pattern.size(), *fold->loose);
    } else {
      return same_bytes(text_ + at, bytes_of(pattern), pattern.size());
    }
  }

  // Whether any position is left past `at`, in the search's direction.
  [[nodiscard]] bool any_past(std::size_t at) const { return backward ? at > 0 : at < last_; }

  // Where the first filter gives up at `at`: the filter of the pattern's
  // ends (filter.hpp) takes over past `at` with an allowance of its own,
  // when it tests other offsets. So the filters' work is at most twice the
  // bound before the linear search takes over.
  bool take_second_filter(std::size_t at) {
    const std::string_view pattern = plan_.pattern;
    if (refiltered_ || pattern.size() < 3 || !any_past(at)) return false;
    refiltered_ = true;
    second_ = last_pair(pattern, Compare::folds ? *plan_.fold->loose : loose_none);
    if (same_offsets(second_, *filter_)) return false;
    filter_ = &second_;
    start_ = backward ? at - 1 : at + 1;
    charged_ = 0;
    if constexpr (recorded) {
      record_->refiltered_at = backward ? at : start_;
      record_->charged = 0;
      record_->candidates = 0;
      ++record_->refilters;
    }
    return true;
  }

  // The occurrence nearest to `at` beyond it, in the search's direction, by
  // the linear search: forwards the way's direct scan for short patterns,
  // otherwise the two-way search, the plan's own or one made here.
  std::size_t linear_past(std::size_t at) const {
    const std::string_view pattern = plan_.pattern;
    const std::string_view text(reinterpret_cast<const char*>(text_), n_);
    // The two-way search counts its comparisons where the work is recorded.
    const auto run = [&](const auto& linear, std::size_t from) {
      if constexpr (backward) {
        if constexpr (recorded) {
          return linear.rfind(text, from, record_->compared_linearly);
        } else {
          return linear.rfind(text, from);
        }
      } else {
        if constexpr (recorded) {
          return linear.find(text, from, record_->compared_linearly);
        } else {
          return linear.find(text, from);
        }
      }
    };
    if constexpr (recorded) record_->fell_back_at = backward ? at : at + 1;
    if (!any_past(at)) return npos;
    const loose_table* loose = Compare::folds ? plan_.fold->loose : nullptr;
    if constexpr (backward) {
      return plan_.backward != nullptr ? run(*plan_.backward, at - 1)
                                       : run(two_way_backward(pattern, loose), at - 1);
    } else {
      if (plan_.by != way::PLAIN && pattern.size() <= direct_longest) {
        return direct_of(plan_.by)(text_, n_, at + 1, bytes_of(pattern), pattern.size(),
                                   loose != nullptr ? *loose : loose_none);
      }
      return plan_.forward != nullptr ? run(*plan_.forward, at + 1)
                                      : run(two_way(pattern, loose), at + 1);
    }
  }

  // Keeps the account of the candidates: each one is compared once, in order.
  void note(std::size_t at) {
    if (compared_ && (backward ? at >= previous_ : at <= previous_)) ++record_->revisits;
    ++record_->candidates;
    compared_ = true;
    previous_ = at;
  }

  const unsigned char* text_;
  std::size_t n_;
  const plan& plan_;
  std::size_t last_;      // the last position with room for the pattern
  const filter* filter_;  // the plan's filter, or second_
  filter second_{};
  bool refiltered_ = false;  // whether the second filter was tried
  bool fell_back_ = false;   // whether the linear search took over
  std::size_t start_;        // where the filter in use took over: its first position
  std::size_t charged_ = 0;
  bool compared_ = false;     // whether a candidate was compared yet
  std::size_t previous_ = 0;  // the last candidate compared
  trace* record_;
};

// Drives the vector scans over the text, step by step, in the searcher's
// direction.
template <class Searcher, class Scan>
std::size_t with_vectors(Searcher& s, Scan scan) {
  constexpr bool backward = Searcher::backward;
  // Forwards the first position left, backwards the highest.
  std::size_t at = backward ? s.last() : 0;
  for (;;) {
    const hit h = scan(s.text(), s.size(), at, s.last(), s.current_filter());
    if (h.mask == 0) return npos;
    const verdict v = s.step(h);
    switch (v.what) {
      case verdict::GO_ON:
        if (backward ? h.at == 0 : h.next > s.last()) return npos;
        at = backward ? h.at - 1 : h.next;
        break;
      case verdict::REFILTER: at = s.resume(); break;
      case verdict::FOUND: return v.at;
      case verdict::NONE: return npos;
    }
  }
}

// Backwards without vectors: the C library has no portable memrchr, and a
// loop on the filter's bytes does the same work.
template <class Compare, class Count>
std::size_t with_loop(searcher<direction::BACKWARD, Compare, Count>& s) {
  const unsigned char* text = s.text();
  for (std::size_t at = s.last() + 1; at-- > 0;) {
    if (!passes(text, at, s.current_filter())) continue;
    const verdict v = s.compare(at);
    switch (v.what) {
      case verdict::GO_ON: break;
      case verdict::REFILTER: at = s.resume() + 1; break;
      case verdict::FOUND: return v.at;
      case verdict::NONE: return npos;
    }
  }
  return npos;
}

// Every occurrence, forwards: each search of the loops above goes on from
// the end of the occurrence it found, over the same plan and the same
// account of charges, handing each occurrence to `found`, which returns
// false to stop. So the whole iteration costs what one search of the text
// costs (the allowance counts the positions passed since the filter took
// over, matches or not), and nothing is made again for each occurrence: a
// word found every 240 bytes of prose paid some 150 instructions a match
// for the plan and the searcher made again (callgrind). Once the linear
// search has taken over, it finds the rest, each from the last one's end.
template <class Searcher, class Found>
void each_linearly(const Searcher& s, std::size_t first, std::size_t m, Found& found) {
  for (std::size_t at = first; at != npos; at = s.linear_from(at + m)) {
    if (!found(at)) return;
  }
}

template <class Searcher, class Scan, class Found>
void each_with_vectors(Searcher& s, Scan scan, std::size_t m, Found& found) {
  for (std::size_t at = 0;;) {
    const hit h = scan(s.text(), s.size(), at, s.last(), s.current_filter());
    if (h.mask == 0) return;
    const verdict v = s.step(h);
    switch (v.what) {
      case verdict::GO_ON:
        if (h.next > s.last()) return;
        at = h.next;
        break;
      case verdict::REFILTER: at = s.resume(); break;
      case verdict::FOUND:
        if (s.fell_back()) return each_linearly(s, v.at, m, found);
        if (!found(v.at) || v.at + m > s.last()) return;
        at = v.at + m;
        break;
      case verdict::NONE: return;
    }
  }
}

// Forwards without vectors: memchr on the filter's rarest byte (or, where
// that is a letter under a folding, a word loop on either case of it).
template <class Compare, class Count, class Found>
void each_with_memchr(searcher<direction::FORWARD, Compare, Count>& s, std::size_t m,
                      Found& found) {
  const unsigned char* text = s.text();
  for (std::size_t at = 0; at <= s.last();) {
    const filter& f = s.current_filter();
    const std::size_t seen =
        first_loose(text, at + f.offset[0], s.last() + f.offset[0] + 1, f.byte[0], f.loose[0]);
    if (seen == npos) return;
    const std::size_t candidate = seen - f.offset[0];
    // Where the rarest byte is common, memchr stops every few bytes and each
    // stop costs a call: it is charged as a candidate's handling.
    const verdict v =
        passes(text, candidate, f) ? s.compare(candidate) : s.charge(candidate, candidate_cost);
    switch (v.what) {
      case verdict::GO_ON: at = candidate + 1; break;
      case verdict::REFILTER: at = s.resume(); break;
      case verdict::FOUND:
        if (s.fell_back()) return each_linearly(s, v.at, m, found);
        if (!found(v.at)) return;
        at = v.at + m;
        break;
      case verdict::NONE: return;
    }
  }
}

// The first occurrence alone, by the same loop.
template <class Compare, class Count>
std::size_t with_memchr(searcher<direction::FORWARD, Compare, Count>& s) {
  std::size_t first = npos;
  auto kept = [&](std::size_t at) {
    first = at;
    return false;
  };
  each_with_memchr(s, 1, kept);  // (the length unused: it stops at the first)
  return first;
}

}  // namespace

namespace {

// The loose bits of the folding `f` for `pattern`, or null where the search
// is exact (no folding, or no letter to fold).
const loose_table* loose_for(std::string_view pattern, fold f) {
  const loose_table& t = loose_of(f);
  return f != fold::none && has_letters(pattern, t) ? &t : nullptr;
}

// How the one-shot searches compare under each folding.
constexpr folding ascii_folding{&loose_ascii};
constexpr folding latin1_folding{&loose_latin1};

// The loose bits of a plan, or null.
const loose_table* loose_bits(const plan& p) { return p.fold != nullptr ? p.fold->loose : nullptr; }

}  // namespace

prepared::prepared(std::string_view p, fold f) : prepared(p, loose_for(p, f)) {
  assert(f != fold::utf8);
}

prepared::prepared(std::string_view p, utf8_folding)
    : pattern(p), kind(search_kind::UTF8), utf8(std::make_unique<unicode::folded_pattern>(p)) {}

prepared::~prepared() = default;

prepared::prepared(std::string_view p, const loose_table& t)
    : prepared(p, has_letters(p, t) ? &t : nullptr) {}

prepared::prepared(std::string_view p, const loose_table* t)
    : pattern(p),
      kind(kind_of(p)),
      loose(t),
      chosen(loose != nullptr
                 ? (pattern.size() >= 2 ? choose(pattern, *loose) : ends(pattern, *loose))
                 : (pattern.size() >= 2 ? choose(pattern) : ends(pattern))) {
  assert(!pattern.empty());
  std::string_view linear = pattern;
  if (loose != nullptr) {
    lowered.resize(pattern.size());
    bits.resize(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const unsigned char b = lower(static_cast<unsigned char>(pattern[i]), *loose);
      lowered[i] = static_cast<char>(b);
      bits[i] = static_cast<char>((*loose)[b]);
    }
    linear = lowered;
    folded = {loose, bytes_of(lowered), bytes_of(bits)};
    as_folded = &folded;
  }
  if (pattern.size() >= 2) {
    forward.emplace(linear, loose);
    backward.emplace(linear, loose);
  }
}

namespace {

// The plan of a one-shot exact search, inlined into the library's entry.
TROUVE_INTERNAL_INLINE plan exact_plan(direction d, std::string_view text,
                                       std::string_view pattern) noexcept {
  assert(!pattern.empty());
  // The filter made in place, by guaranteed copy elision: a filter made
  // aside and copied in whole would be read back by wide loads from the
  // narrow stores that just made it, and stall on store forwarding (some
  // 20 ns a call, more than a short search).
  plan p = ends_will_do(text, pattern) ? plan{pattern, ends(pattern), way::PLAIN}
                                       : plan{pattern, choose(pattern), way::PLAIN};
  p.by = way_for(d, text.size(), p.first);
  return p;
}

}  // namespace

plan plan_for(direction d, std::string_view text, std::string_view pattern) noexcept {
  return exact_plan(d, text, pattern);
}

namespace {

// The plan of a one-shot folded search (f is not fold::none), inlined into
// its entry.
TROUVE_INTERNAL_INLINE plan folded_plan(direction d, std::string_view text,
                                        std::string_view pattern, fold f) noexcept {
  // (fold::utf8 is the unicode search's: the public entries take it there.)
  assert(f == fold::ascii || f == fold::latin1);
  const loose_table* loose = &internal::loose_of(f);
  plan p = ends_will_do(text, pattern) ? plan{pattern, ends(pattern, *loose), way::PLAIN}
                                       : plan{pattern, choose(pattern, *loose), way::PLAIN};
  p.fold = f == fold::ascii ? &ascii_folding : &latin1_folding;
  p.by = way_for(d, text.size(), p.first);
  return p;
}

}  // namespace

plan plan_for(direction d, std::string_view text, std::string_view pattern, fold f) noexcept {
  return f == fold::none ? exact_plan(d, text, pattern) : folded_plan(d, text, pattern, f);
}

plan plan_for(direction d, const prepared& ready, std::string_view text) noexcept {
  const two_way* forward = ready.forward ? &*ready.forward : nullptr;
  const two_way_backward* backward = ready.backward ? &*ready.backward : nullptr;
  return {ready.pattern, ready.chosen, way_for(d, text.size(), ready.chosen),
          forward,       backward,     ready.as_folded};
}

namespace {

// The searches that need no scan, with the filter `f` of the pattern (not
// empty): no room for it, one byte, or a text too short for a step; true
// when `found` holds the answer. Compare: under the loose bits `*loose`.
template <direction Direction, class Compare>
TROUVE_INTERNAL_INLINE bool settled(std::string_view text, std::string_view pattern,
                                    const filter& f, const loose_table* loose, std::size_t& found) {
  if (pattern.size() > text.size()) {
    found = npos;
  } else if (Direction == direction::FORWARD && kind_of(pattern) == search_kind::ONE_BYTE) {
    found = Compare::folds ? first_loose(bytes_of(text), 0, text.size(), f.byte[0], f.loose[0])
                           : first_byte(text, pattern[0]);
  } else if (short_text(text, pattern)) {
    if constexpr (Compare::folds) {
      found = Direction == direction::FORWARD ? in_short_text(text, pattern, f, *loose)
                                              : in_short_text_backwards(text, pattern, f, *loose);
    } else {
      static_cast<void>(loose);
      found = Direction == direction::FORWARD ? in_short_text(text, pattern, f)
                                              : in_short_text_backwards(text, pattern, f);
    }
  } else {
    return false;
  }
  return true;
}

// The search over the plan where a scan runs: what settled() leaves.
template <direction Direction, class Compare, class Count = uncounted>
std::size_t scanned(const plan& p, std::string_view text, trace* record) {
  assert(!p.pattern.empty() && available(p.by) && (p.fold != nullptr) == Compare::folds);
  searcher<Direction, Compare, Count> s(text, p, record);
  if constexpr (Direction == direction::FORWARD) {
    return p.by == way::PLAIN ? with_memchr(s) : with_vectors(s, scan_of(p.by, Compare::folds));
  } else {
    return p.by == way::PLAIN ? with_loop(s) : with_vectors(s, back_scan_of(p.by, Compare::folds));
  }
}

// The search over a plan, folded or not as the plan says.
template <direction Direction, class Compare>
std::size_t over_plan(const plan& p, std::string_view text, trace* record) {
  if (std::size_t found = npos;
      settled<Direction, Compare>(text, p.pattern, p.first, loose_bits(p), found)) {
    return found;
  }
  return record != nullptr ? scanned<Direction, Compare, counted>(p, text, record)
                           : scanned<Direction, Compare>(p, text, nullptr);
}

// The library's entries: what needs no scan settled without a plan (with
// the filter `f`), the rest over the plan that `make_plan()` makes. The
// exact search and the folded one are apart, so that the exact search pays
// nothing for folding.
template <direction Direction, class Compare, class MakePlan>
std::size_t library_search(std::string_view text, std::string_view pattern, const filter& f,
                           const loose_table* loose, const MakePlan& make_plan) {
  if (std::size_t found = npos; settled<Direction, Compare>(text, pattern, f, loose, found)) {
    return found;
  }
  return scanned<Direction, Compare>(make_plan(), text, nullptr);
}

// A prepared pattern, folded or not.
template <direction Direction, class Compare>
std::size_t prepared_search(const prepared& ready, std::string_view text) {
  return library_search<Direction, Compare>(text, ready.pattern, ready.chosen, ready.loose,
                                            [&] { return plan_for(Direction, ready, text); });
}

}  // namespace

std::size_t find(const plan& p, std::string_view text, trace* record) noexcept {
  assert(!p.pattern.empty());
  return p.fold != nullptr ? over_plan<direction::FORWARD, folded>(p, text, record)
                           : over_plan<direction::FORWARD, unfolded>(p, text, record);
}

std::size_t rfind(const plan& p, std::string_view text, trace* record) noexcept {
  assert(!p.pattern.empty());
  return p.fold != nullptr ? over_plan<direction::BACKWARD, folded>(p, text, record)
                           : over_plan<direction::BACKWARD, unfolded>(p, text, record);
}

namespace {

template <class Compare, class Count>
void each_scanned(const plan& p, std::string_view text, found_sink found, trace* record) {
  assert(available(p.by) && (p.fold != nullptr) == Compare::folds);
  searcher<direction::FORWARD, Compare, Count> s(text, p, record);
  if (p.by == way::PLAIN) {
    each_with_memchr(s, p.pattern.size(), found);
  } else {
    each_with_vectors(s, scan_of(p.by, Compare::folds), p.pattern.size(), found);
  }
}

// A text too short for a step (64 positions at most), exactly, with a way
// that has vectors and a pattern of 64 bytes at most: copied into one step,
// the filter's three bytes compared at every position at once, and each
// candidate compared: counting 'les' in texts of 64 bytes of prose took
// 27 ns a text so against 51 by one short search an occurrence (memchr's
// stops on 'l' each a call), and a loop of string_view::find 48.
void each_in_one_step(const plan& p, std::string_view text, found_sink found) {
  const std::size_t m = p.pattern.size();
  const std::size_t positions = text.size() - m + 1;
  assert(m <= step_width && positions <= step_width);
  unsigned char step[2 * step_width] = {};  // a filter's offset is under m
  std::memcpy(step, text.data(), text.size());
  const equal_function equal = equal_of(p.by);
  const filter& f = p.first;
  std::uint64_t mask = equal(step + f.offset[0], f.byte[0], 0) &
                       equal(step + f.offset[1], f.byte[1], 0) &
                       equal(step + f.offset[2], f.byte[2], 0);
  if (positions < step_width) mask &= (std::uint64_t{1} << positions) - 1;
  for (std::size_t next = 0; mask != 0; mask &= mask - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(mask));
    if (at < next || std::memcmp(text.data() + at, p.pattern.data(), m) != 0) continue;
    if (!found(at)) return;
    next = at + m;
  }
}

template <class Compare>
void each_over_plan(const plan& p, std::string_view text, found_sink found, trace* record) {
  const std::size_t m = p.pattern.size();
  if (m > text.size()) return;
  if (!Compare::folds && p.by != way::PLAIN && m <= step_width && short_text(text, p.pattern)) {
    if (record != nullptr) ++record->one_steps;
    each_in_one_step(p, text, found);
    return;
  }
  if (short_text(text, p.pattern)) {
    // Fewer than a step's positions: search by search, each settled at once.
    for (std::size_t from = 0; from + m <= text.size();) {
      const std::size_t at = over_plan<direction::FORWARD, Compare>(p, text.substr(from), record);
      if (at == npos || !found(from + at)) return;
      from += at + m;
    }
    return;
  }
  if (record != nullptr) {
    each_scanned<Compare, counted>(p, text, found, record);
  } else {
    each_scanned<Compare, uncounted>(p, text, found, nullptr);
  }
}

}  // namespace

void find_each(const plan& p, std::string_view text, found_sink found, trace* record) noexcept {
  assert(!p.pattern.empty());
  if (p.fold != nullptr) {
    each_over_plan<folded>(p, text, found, record);
  } else {
    each_over_plan<unfolded>(p, text, found, record);
  }
}

std::size_t each_by_rare_byte(std::string_view text, std::string_view pattern, std::size_t seek,
                              found_sink found, trace* record) noexcept {
  const std::size_t m = pattern.size();
  assert(m >= 2 && seek < m);
  if (m > text.size()) return npos;
  const std::size_t last = text.size() - m;  // the last offset with room
  const std::size_t stop_cost = m + rare_stop_cost;
  const std::size_t free_stops = 4 * stop_cost;
  std::size_t charged = 0;
  for (std::size_t at = 0; at <= last;) {
    const void* seen = std::memchr(text.data() + at + seek, pattern[seek], last - at + 1);
    if (seen == nullptr) return npos;
    at = static_cast<std::size_t>(static_cast<const char*>(seen) - text.data()) - seek;
    if (std::memcmp(text.data() + at, pattern.data(), m) == 0) {
      if (!found(at)) return npos;
      at += m;
      continue;
    }
    charged += stop_cost;
    if (record != nullptr) {
      ++record->candidates;
      record->charged_in_all += stop_cost;
    }
    if (charged > at + free_stops) return at + 1;
    ++at;
  }
  return npos;
}

// (The filter of the pattern's ends is made for the settled searches and,
// in small texts, made again in the plan, on purpose: handed over, it would
// be copied into the plan, read back by wide loads from the narrow stores
// that just made it, and stall on store forwarding; see exact_plan.)
std::size_t find(std::string_view text, std::string_view pattern) noexcept {
  return library_search<direction::FORWARD, unfolded>(text, pattern, ends(pattern), nullptr, [&] {
    return exact_plan(direction::FORWARD, text, pattern);
  });
}

std::size_t rfind(std::string_view text, std::string_view pattern) noexcept {
  return library_search<direction::BACKWARD, unfolded>(text, pattern, ends(pattern), nullptr, [&] {
    return exact_plan(direction::BACKWARD, text, pattern);
  });
}

std::size_t find(std::string_view text, std::string_view pattern, fold f) noexcept {
  const loose_table& t = loose_of(f);
  return library_search<direction::FORWARD, folded>(text, pattern, ends(pattern, t), &t, [&] {
    return folded_plan(direction::FORWARD, text, pattern, f);
  });
}

std::size_t rfind(std::string_view text, std::string_view pattern, fold f) noexcept {
  const loose_table& t = loose_of(f);
  return library_search<direction::BACKWARD, folded>(text, pattern, ends(pattern, t), &t, [&] {
    return folded_plan(direction::BACKWARD, text, pattern, f);
  });
}

std::size_t find(const prepared& ready, std::string_view text) noexcept {
  return ready.loose != nullptr ? prepared_search<direction::FORWARD, folded>(ready, text)
                                : prepared_search<direction::FORWARD, unfolded>(ready, text);
}

std::size_t rfind(const prepared& ready, std::string_view text) noexcept {
  return ready.loose != nullptr ? prepared_search<direction::BACKWARD, folded>(ready, text)
                                : prepared_search<direction::BACKWARD, unfolded>(ready, text);
}

}  // namespace trouve::internal
