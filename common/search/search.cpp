// The first-occurrence search: a vector filter on three rare bytes of the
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
// the rest of the text goes to the two-way search, which is worst-case
// linear. The filter's own work is thus at most work_factor times the text
// plus a constant times the pattern, and the whole search is linear in n + m
// on every input. The slack lets a slow start (a few dozen candidates in the
// first steps) pass without giving up on a text that turns out to be easy,
// and lets a long pattern's first deep comparison be charged whole. Choosing
// the filter is one more pass over the pattern.
//
// Reads. Every vector load lies inside the text: a full step starting at p
// reads up to p + max(offsets) + 63, so full steps run only while that stays
// below the text's size; the positions left, fewer than 64, are tested one by
// one, or by masked loads where the processor has them.
#include "common/search/search.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/search/filter.hpp"
#include "common/search/scan.hpp"
#include "common/search/two_way.hpp"

namespace common::search {

namespace {

// The charge of a candidate beyond its comparison, and the allowance of the
// filter's work per position passed (see the bound above).
constexpr std::size_t candidate_cost = 32;
constexpr std::size_t work_factor = 4;

// What a step of the search answers when the search goes on: no position
// comes near it. (A std::optional here costs a store-forwarding stall a
// call.)
constexpr std::size_t go_on = npos - 1;

// Whether the `m` bytes at `a` and `b` are the same. Short patterns are
// compared here: the C library's memcmp costs more than the comparison on a
// few bytes.
inline bool same_bytes(const unsigned char* a, const unsigned char* b, std::size_t m) {
  // Two words that overlap cover every length from one word to two.
  const auto same_words = [&](auto word) {
    const std::size_t w = sizeof word;
    decltype(word) x = 0;
    decltype(word) y = 0;
    decltype(word) z = 0;
    decltype(word) t = 0;
    std::memcpy(&x, a, w);
    std::memcpy(&y, b, w);
    std::memcpy(&z, a + m - w, w);
    std::memcpy(&t, b + m - w, w);
    return ((x ^ y) | (z ^ t)) == 0;
  };
  if (m > 16) return std::memcmp(a, b, m) == 0;
  if (m >= 8) return same_words(std::uint64_t{});
  if (m >= 4) return same_words(std::uint32_t{});
  for (std::size_t i = 0; i < m; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Below this many bytes of text, the filter is the pattern's first and last
// bytes: choosing rare ones costs about as much as scanning a few KiB.
constexpr std::size_t chosen_from = 4096;

// One search: the text, the pattern, the filter, and the account of the work.
class searcher {
 public:
  // `f` must outlive the searcher: it is kept by reference, since a copy of
  // a filter just made stalls on store forwarding.
  searcher(std::string_view text, std::string_view pattern, const filter& f, trace* record)
      : text_(reinterpret_cast<const unsigned char*>(text.data())),
        n_(text.size()),
        pattern_(pattern),
        last_(text.size() - pattern.size()),
        filter_(f),
        slack_(pattern.size() + step_width * candidate_cost),
        record_(record) {}

  [[nodiscard]] const filter& filter_bytes() const { return filter_; }
  [[nodiscard]] const unsigned char* text() const { return text_; }
  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] std::size_t last() const { return last_; }

  // Compares the pattern with the text at candidate `at`. Returns the
  // search's result when that ends it: `at` on a match, or what the linear
  // search finds after `at` once the filter has used up its allowance.
  // Returns go_on when the filter goes on.
  std::size_t settle(std::size_t at) {
    if (record_ != nullptr) note(at);
    if (same_bytes(text_ + at, reinterpret_cast<const unsigned char*>(pattern_.data()),
                   pattern_.size())) {
      return at;
    }
    return charge(at, pattern_.size() + candidate_cost);
  }

  // Charges `work` for position `at`. Returns what the linear search finds
  // after `at` when that uses up the filter's allowance, go_on otherwise.
  std::size_t charge(std::size_t at, std::size_t work) {
    charged_ += work;
    if (record_ != nullptr) record_->charged = charged_;
    if (charged_ > work_factor * (at + 1) + slack_) return linear_from(at + 1);
    return go_on;
  }

  // The first occurrence that begins at `from` or later, by the linear
  // search.
  std::size_t linear_from(std::size_t from) const {
    if (record_ != nullptr) record_->fell_back_at = from;
    if (from > last_) return npos;
    return two_way(pattern_).find({reinterpret_cast<const char*>(text_), n_}, from);
  }

  // The candidates of a step at `at`: bit j of `mask` is position at + j.
  // Returns the search's result when the step ends it, go_on otherwise.
  std::size_t step(std::size_t at, std::uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(mask));
      if (candidate > last_) return npos;  // no later position has room for the pattern
      if (const std::size_t result = settle(candidate); result != go_on) return result;
    }
    return go_on;
  }

 private:
  // Keeps the account of the candidates: each one is compared once, in order.
  void note(std::size_t at) {
    if (record_->candidates > 0 && at <= previous_) ++record_->revisits;
    ++record_->candidates;
    previous_ = at;
  }

  const unsigned char* text_;
  std::size_t n_;
  std::string_view pattern_;
  std::size_t last_;  // the last position with room for the pattern
  const filter& filter_;
  std::size_t slack_;
  std::size_t charged_ = 0;
  std::size_t previous_ = 0;  // the last candidate compared
  trace* record_;
};

// Drives a vector scan over the text, step by step.
std::size_t with_vectors(searcher& s, scan_function scan) {
  for (std::size_t at = 0; at <= s.last();) {
    const hit h = scan(s.text(), s.size(), at, s.last(), s.filter_bytes());
    if (h.mask == 0) return npos;
    if (const std::size_t result = s.step(h.at, h.mask); result != go_on) return result;
    at = h.next;
  }
  return npos;
}

std::size_t with_memchr(searcher& s) {
  const filter& f = s.filter_bytes();
  const unsigned char* text = s.text();
  for (std::size_t at = 0; at <= s.last();) {
    const void* seen = std::memchr(text + at + f.offset[0], f.byte[0], s.last() - at + 1);
    if (seen == nullptr) return npos;
    const std::size_t candidate =
        static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - text) - f.offset[0];
    // Where the rarest byte is common, memchr stops every few bytes and each
    // stop costs a call: it is charged as a candidate's handling.
    const std::size_t result =
        passes(text, candidate, f) ? s.settle(candidate) : s.charge(candidate, candidate_cost);
    if (result != go_on) return result;
    at = candidate + 1;
  }
  return npos;
}

// The search in a text with fewer than 64 positions for the pattern: memchr
// finds each place of the rarer of the pattern's two end bytes, where the
// other end and then the whole pattern are compared. 64 m comparisons at
// most; on text, one or two calls of memchr, which no loop of ours beats on
// a few dozen bytes (but on fewer than 8 positions, where a plain loop
// does).
std::size_t in_short_text(std::string_view text, std::string_view pattern) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
  const std::size_t m = pattern.size();
  const std::size_t last = text.size() - m;
  if (last < 8) {
    // A handful of positions: a plain loop over both ends is quicker still
    // than a call of memchr.
    for (std::size_t at = 0; at <= last; ++at) {
      if (t[at] == p[0] && t[at + m - 1] == p[m - 1] && same_bytes(t + at, p, m)) return at;
    }
    return npos;
  }
  // `seek` at offset `at_seek` of the pattern, `other` at offset `at_other`.
  const bool from_end = commonness(p[m - 1]) < commonness(p[0]);
  const std::size_t at_seek = from_end ? m - 1 : 0;
  const std::size_t at_other = from_end ? 0 : m - 1;
  for (std::size_t at = 0; at <= last;) {
    const void* seen = std::memchr(t + at + at_seek, p[at_seek], last - at + 1);
    if (seen == nullptr) return npos;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - t) - at_seek;
    if (t[at + at_other] == p[at_other] && same_bytes(t + at, p, m)) return at;
    ++at;
  }
  return npos;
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

std::size_t find(std::string_view text, std::string_view pattern, method how,
                 trace* record) noexcept {
  if (pattern.size() > text.size()) return npos;
  if (pattern.size() == 1) {
    const void* seen = std::memchr(text.data(), pattern[0], text.size());
    return seen == nullptr ? npos
                           : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
  }
  // A text with fewer than 64 positions: any set-up would cost more than the
  // whole search.
  if (text.size() - pattern.size() < step_width) return in_short_text(text, pattern);
  const filter f = text.size() < chosen_from ? ends(pattern) : choose(pattern);
  searcher s(text, pattern, f, record);
  if (how == method::PLAIN) return with_memchr(s);
  return with_vectors(s, scan_of(how));
}

std::size_t find(std::string_view text, std::string_view pattern) noexcept {
  // The short texts first: they need no way of scanning, and the calls of
  // the programs' own size are all short.
  if (pattern.size() > 1 && pattern.size() <= text.size() &&
      text.size() - pattern.size() < step_width) {
    return in_short_text(text, pattern);
  }
  return find(text, pattern, best());
}

}  // namespace common::search
