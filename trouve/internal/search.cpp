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
// the exact scan of the way for patterns of at most 16 bytes (scan.hpp: m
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
// pattern is searched without vectors.
//
// Backwards. The last occurrence is found the same way from the other end:
// the same scans step down the text, the candidates of a step are taken from
// the highest, the same charges are made for the positions passed from the
// end, and the two-way search run backwards (two_way_backward) takes over
// where the filter stops paying.
#include "trouve/internal/search.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "trouve/internal/filter.hpp"
#include "trouve/internal/scan.hpp"
#include "trouve/internal/short_text.hpp"
#include "trouve/internal/two_way.hpp"

namespace trouve::internal {

namespace {

// The charge of a candidate beyond its comparison, and the allowance of the
// filter's work per position passed (see the bound above).
constexpr std::size_t candidate_cost = 32;
constexpr std::size_t work_factor = 4;

// What a step of the search answers when the search goes on: no position
// comes near it. (A std::optional here costs a store-forwarding stall a
// call.) And what it answers when a second filter takes over: the scan goes
// on from resume() with the new filter.
constexpr std::size_t go_on = npos - 1;
constexpr std::size_t refilter = npos - 2;

// Below this many bytes of text, a one-shot search's filter is the pattern's
// first and last bytes: choosing rare ones costs about as much as scanning a
// few KiB. A prepared pattern has chosen once.
constexpr std::size_t chosen_from = 4096;

enum class direction { FORWARD, BACKWARD };

// What a search may take ready-made from a prepared pattern: its linear
// searches, or none (then made where the filter gives up).
struct fallbacks {
  const two_way* forward = nullptr;
  const two_way_backward* backward = nullptr;
};

// The exact scan of `how` for a pattern of m bytes, where it has one and
// the pattern is short enough for it (scan.hpp); null otherwise.
exact_function exact_for(method how, std::size_t m) {
  return how == method::PLAIN || m > exact_reach ? nullptr : exact_of(how);
}

// One search: the text, the pattern, the filter, and the account of the work.
// Forwards, positions are passed from 0 up to last(); backwards, from last()
// down to 0.
template <direction Direction>
class searcher {
 public:
  static constexpr bool backward = Direction == direction::BACKWARD;

  // `f` must outlive the searcher: it is kept by reference, since a copy of
  // a filter just made stalls on store forwarding (the second filter is made
  // once, when the first gives up).
  searcher(std::string_view text, std::string_view pattern, const filter& f, fallbacks ready,
           exact_function exact, trace* record)
      : text_(bytes_of(text)),
        n_(text.size()),
        pattern_(pattern),
        last_(text.size() - pattern.size()),
        filter_(&f),
        slack_(pattern.size() + step_width * candidate_cost),
        ready_(ready),
        exact_(exact),
        start_(backward ? last_ : 0),
        record_(record) {}

  [[nodiscard]] const filter& filter_bytes() const { return *filter_; }
  // Where the scan goes on after a step answered `refilter`.
  [[nodiscard]] std::size_t resume() const { return start_; }
  [[nodiscard]] const unsigned char* text() const { return text_; }
  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] std::size_t last() const { return last_; }

  // Compares the pattern with the text at candidate `at`. Returns the
  // search's result when that ends it: `at` on a match, or what the linear
  // search finds past `at` once the filter has used up its allowance.
  // Returns go_on when the filter goes on.
  std::size_t settle(std::size_t at) {
    if (record_ != nullptr) note(at);
    if (same_bytes(text_ + at, bytes_of(pattern_), pattern_.size())) return at;
    return charge(at, pattern_.size() + candidate_cost);
  }

  // Charges `work` for position `at`. When that uses up the filter's
  // allowance, returns `refilter` if a second filter takes over past `at`,
  // or else what the linear search finds past `at`; go_on otherwise.
  std::size_t charge(std::size_t at, std::size_t work) {
    charged_ += work;
    if (record_ != nullptr) record_->charged += work;
    const std::size_t passed = backward ? start_ - at + 1 : at + 1 - start_;
    if (charged_ <= work_factor * passed + slack_) return go_on;
    return take_second_filter(at) ? refilter : linear_past(at);
  }

  // Where the first filter gives up at `at`: the filter of the pattern's
  // ends (filter.hpp) takes over past `at` with an allowance of its own,
  // when it tests other offsets. So the filters' work is at most twice the
  // bound before the linear search takes over.
  bool take_second_filter(std::size_t at) {
    if (refiltered_ || pattern_.size() < 3 || (backward ? at == 0 : at + 1 > last_)) return false;
    refiltered_ = true;
    second_ = last_pair(pattern_);
    if (same_offsets(second_, *filter_)) return false;
    filter_ = &second_;
    start_ = backward ? at - 1 : at + 1;
    charged_ = 0;
    if (record_ != nullptr) {
      record_->refiltered_at = backward ? at : start_;
      record_->charged = 0;
      record_->candidates = 0;
    }
    return true;
  }

  // The occurrence nearest to `at` beyond it, in the search's direction, by
  // the linear search.
  std::size_t linear_past(std::size_t at) const {
    if constexpr (backward) {
      if (record_ != nullptr) record_->fell_back_at = at;
      if (at == 0) return npos;
      const std::string_view text(reinterpret_cast<const char*>(text_), n_);
      return ready_.backward != nullptr ? ready_.backward->rfind(text, at - 1)
                                        : two_way_backward(pattern_).rfind(text, at - 1);
    } else {
      if (record_ != nullptr) record_->fell_back_at = at + 1;
      if (at + 1 > last_) return npos;
      if (exact_ != nullptr) return exact_(text_, n_, at + 1, bytes_of(pattern_), pattern_.size());
      const std::string_view text(reinterpret_cast<const char*>(text_), n_);
      return ready_.forward != nullptr ? ready_.forward->find(text, at + 1)
                                       : two_way(pattern_).find(text, at + 1);
    }
  }

  // The candidates of a step: bit j of `h.mask` is position h.at + j, taken
  // in the search's direction. Returns the search's result when the step
  // ends it, go_on otherwise.
  std::size_t step(const hit& h) {
    for (std::uint64_t mask = h.mask; mask != 0;) {
      std::size_t candidate = 0;
      if constexpr (backward) {
        const int top = 63 - std::countl_zero(mask);
        candidate = h.at + static_cast<std::size_t>(top);
        mask &= ~(std::uint64_t{1} << top);
      } else {
        candidate = h.at + static_cast<std::size_t>(std::countr_zero(mask));
        if (candidate > last_) return npos;  // no later position has room for the pattern
        mask &= mask - 1;
      }
      if (const std::size_t result = settle(candidate); result != go_on) return result;
    }
    return go_on;
  }

 private:
  // Keeps the account of the candidates: each one is compared once, in order.
  void note(std::size_t at) {
    if (compared_ && (backward ? at >= previous_ : at <= previous_)) ++record_->revisits;
    ++record_->candidates;
    compared_ = true;
    previous_ = at;
  }

  const unsigned char* text_;
  std::size_t n_;
  std::string_view pattern_;
  std::size_t last_;      // the last position with room for the pattern
  const filter* filter_;  // the first filter, or second_
  filter second_{};
  bool refiltered_ = false;  // whether the second filter was tried
  std::size_t slack_;
  fallbacks ready_;
  exact_function exact_;  // forwards, where the way has one for the pattern
  std::size_t start_;     // where the filter in use took over: its first position
  std::size_t charged_ = 0;
  bool compared_ = false;     // whether a candidate was compared yet
  std::size_t previous_ = 0;  // the last candidate compared
  trace* record_;
};

using forwards = searcher<direction::FORWARD>;
using backwards = searcher<direction::BACKWARD>;

// Drives a vector scan over the text, step by step.
std::size_t with_vectors(forwards& s, scan_function scan) {
  for (std::size_t at = 0; at <= s.last();) {
    const hit h = scan(s.text(), s.size(), at, s.last(), s.filter_bytes());
    if (h.mask == 0) return npos;
    const std::size_t result = s.step(h);
    if (result == refilter) {
      at = s.resume();
      continue;
    }
    if (result != go_on) return result;
    at = h.next;
  }
  return npos;
}

std::size_t with_vectors(backwards& s, back_scan_function scan) {
  for (std::size_t high = s.last();;) {
    const hit h = scan(s.text(), s.size(), high, s.last(), s.filter_bytes());
    if (h.mask == 0) return npos;
    const std::size_t result = s.step(h);
    if (result == refilter) {
      high = s.resume();
      continue;
    }
    if (result != go_on) return result;
    if (h.at == 0) return npos;
    high = h.at - 1;
  }
}

std::size_t with_memchr(forwards& s) {
  const unsigned char* text = s.text();
  for (std::size_t at = 0; at <= s.last();) {
    const filter& f = s.filter_bytes();
    const void* seen = std::memchr(text + at + f.offset[0], f.byte[0], s.last() - at + 1);
    if (seen == nullptr) return npos;
    const std::size_t candidate =
        static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - text) - f.offset[0];
    // Where the rarest byte is common, memchr stops every few bytes and each
    // stop costs a call: it is charged as a candidate's handling.
    const std::size_t result =
        passes(text, candidate, f) ? s.settle(candidate) : s.charge(candidate, candidate_cost);
    if (result == refilter) {
      at = s.resume();
      continue;
    }
    if (result != go_on) return result;
    at = candidate + 1;
  }
  return npos;
}

// Backwards without vectors: the C library has no portable memrchr, and a
// loop on the rarest byte does the same work.
std::size_t with_loop(backwards& s) {
  const unsigned char* text = s.text();
  for (std::size_t at = s.last() + 1; at-- > 0;) {
    if (!passes(text, at, s.filter_bytes())) continue;
    const std::size_t result = s.settle(at);
    if (result == refilter) {
      at = s.resume() + 1;
      continue;
    }
    if (result != go_on) return result;
  }
  return npos;
}

// The filter of a one-shot search.
filter filter_for(std::string_view text, std::string_view pattern) {
  return text.size() < chosen_from ? ends(pattern) : choose(pattern);
}

std::size_t forward_search(std::string_view text, std::string_view pattern, const filter& f,
                           fallbacks ready, method how, trace* record) {
  searcher<direction::FORWARD> s(text, pattern, f, ready, exact_for(how, pattern.size()), record);
  if (how == method::PLAIN) return with_memchr(s);
  return with_vectors(s, scan_of(how));
}

std::size_t backward_search(std::string_view text, std::string_view pattern, const filter& f,
                            fallbacks ready, method how, trace* record) {
  searcher<direction::BACKWARD> s(text, pattern, f, ready, nullptr, record);
  if (how == method::PLAIN) return with_loop(s);
  return with_vectors(s, back_scan_of(how));
}

std::size_t first_byte(std::string_view text, char byte) {
  const void* seen = std::memchr(text.data(), byte, text.size());
  return seen == nullptr ? npos
                         : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
}

}  // namespace

const char* name(method how) noexcept {
  switch (how) {
    case method::PLAIN: return "plain";
    case method::SSE2: return "sse2";
    case method::AVX2: return "avx2";
    case method::AVX512: return "avx512";
    case method::NEON: return "neon";
  }
  return "?";
}

prepared::prepared(std::string_view p)
    : pattern(p),
      chosen(pattern.empty() ? filter{} : choose(pattern)),
      forward(pattern),
      backward(pattern) {}

std::size_t find(std::string_view text, std::string_view pattern, method how,
                 trace* record) noexcept {
  assert(!pattern.empty() && available(how));
  if (pattern.size() > text.size()) return npos;
  if (pattern.size() == 1) return first_byte(text, pattern[0]);
  // A text with fewer than 64 positions: any set-up would cost more than the
  // whole search.
  if (text.size() - pattern.size() < step_width) {
    return in_short_text(text, pattern, rarer_end(pattern));
  }
  const filter f = filter_for(text, pattern);
  return forward_search(text, pattern, f, {}, how, record);
}

// Texts from this size on are read from memory rather than from the caches,
// where the AVX-512 way, whose loads of 64 bytes at one of its offsets always
// span two cache lines, runs behind the AVX2 way (measured on 16 and 64 MiB
// of prose; in the caches it is the fastest by far).
constexpr std::size_t out_of_cache = std::size_t{8} << 20;

// The vector way a search by the library takes for a text of `n` bytes.
method vectors_for(std::size_t n) {
  const method fastest = best();
  if (fastest == method::AVX512 && n >= out_of_cache && available(method::AVX2)) {
    return method::AVX2;
  }
  return fastest;
}

// The way a search by the library takes: as above, but where the filter's
// first byte is rare and the text short, memchr on that byte, which the C
// library runs faster than any scan of ours until a few KiB.
method way_for(std::string_view text, const filter& f) {
  return f.rare && text.size() < chosen_from ? method::PLAIN : vectors_for(text.size());
}

std::size_t find(std::string_view text, std::string_view pattern) noexcept {
  // One byte, no room and short texts need no way of scanning.
  if (pattern.size() < 2 || pattern.size() > text.size() || short_text(text, pattern)) {
    return find(text, pattern, best());
  }
  const filter f = filter_for(text, pattern);
  return forward_search(text, pattern, f, {}, way_for(text, f), nullptr);
}

std::size_t rfind(std::string_view text, std::string_view pattern) noexcept {
  return rfind(text, pattern, vectors_for(text.size()));
}

std::size_t rfind(const prepared& ready, std::string_view text) noexcept {
  return rfind(ready, text, vectors_for(text.size()));
}

std::size_t find(const prepared& ready, std::string_view text) noexcept {
  return find(ready, text, way_for(text, ready.chosen));
}

std::size_t find(const prepared& ready, std::string_view text, method how, trace* record) noexcept {
  const std::string_view pattern = ready.pattern;
  assert(!pattern.empty() && available(how));
  if (pattern.size() > text.size()) return npos;
  if (pattern.size() == 1) return first_byte(text, pattern[0]);
  const filter& f = ready.chosen;
  if (text.size() - pattern.size() < step_width) {
    return in_short_text(text, pattern, {f.offset[0], f.offset[1]});
  }
  return forward_search(text, pattern, f, {&ready.forward, &ready.backward}, how, record);
}

std::size_t rfind(std::string_view text, std::string_view pattern, method how,
                  trace* record) noexcept {
  assert(!pattern.empty() && available(how));
  if (pattern.size() > text.size()) return npos;
  if (text.size() - pattern.size() < step_width) {
    return in_short_text_backwards(text, pattern, rarer_end(pattern));
  }
  const filter f = filter_for(text, pattern);
  return backward_search(text, pattern, f, {}, how, record);
}

std::size_t rfind(const prepared& ready, std::string_view text, method how,
                  trace* record) noexcept {
  const std::string_view pattern = ready.pattern;
  assert(!pattern.empty() && available(how));
  if (pattern.size() > text.size()) return npos;
  const filter& f = ready.chosen;
  if (text.size() - pattern.size() < step_width) {
    return in_short_text_backwards(text, pattern, {f.offset[0], f.offset[1]});
  }
  return backward_search(text, pattern, f, {&ready.forward, &ready.backward}, how, record);
}

}  // namespace trouve::internal
