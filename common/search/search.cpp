// The first-occurrence search: a vector filter on three rare bytes of the
// pattern, bounded so that it stays linear, with the C library's memmem to
// take over where the filter stops paying.
//
// The method. Three positions of the pattern are picked whose bytes are the
// rarest in ordinary text, by a fixed ranking (`commonness` below): in
// "zinque", 'z' at offset 0, 'q' at 3 and 'u' at 4. A text position p is a
// candidate when the text has those bytes at p, p + 3 and p + 4, and only
// candidates are compared with the whole pattern. (A pattern of two bytes
// has two positions, and its filter is exact.) Rare bytes, rather than the
// pattern's first and last ones, are what keep candidates few on text: 'e'
// or ' ' would stop the filter every few bytes; the third byte helps where
// two rare ones often stand together, as "qu" does.
//
// The filter tests 64 positions a step, with 16-byte vectors (SSE2, the
// x86-64 baseline) or 32-byte ones (AVX2, taken only when the processor
// reports it): it loads the text at each offset, compares each load with its
// byte and ANDs the results. A step with no candidate costs a few
// instructions for 64 bytes, so natural text is scanned near the speed of
// memory. Where no vector unit is known, `plain` lets memchr find the rarest
// byte and checks the other two.
//
// The bound. A filter alone is quadratic: with "aaaa...a" (m bytes) in a
// text of "aaa...ax" runs, nearly every position is a candidate and each
// comparison runs deep before it fails. So every candidate is charged
// m + candidate_cost (the most its comparison can cost, plus its handling in
// bytes' worth of scanning), and so is every stop of memchr that the other
// two bytes turn down (candidate_cost). Once the charges exceed
//     work_factor * (positions passed) + slack,   slack = m + 64 * candidate_cost,
// the rest of the text goes to memmem, whose two-way search is worst-case
// linear. The filter's own work is thus at most work_factor times the text
// plus a constant times the pattern, and the whole search is linear in n + m
// on every input. The slack lets a slow start (a few dozen candidates in the
// first steps) pass without giving up on a text that turns out to be easy,
// and lets a long pattern's first deep comparison be charged whole. Choosing
// the filter is one more pass over the pattern.
//
// Reads. Every vector load lies inside the text: a step starting at p reads
// up to p + max(offsets) + 63, so steps run only while that stays below the
// text's size. The last positions, fewer than 64, are finished by a plain
// loop over the three bytes and memcmp; so are texts with fewer than 64
// positions for the pattern, which skip the filter's set-up altogether.
#include "common/search/search.hpp"
#include "common/search/two_way.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#define COMMON_SEARCH_X86 1
#endif

namespace common::search {

namespace {

// How common each byte is in ordinary text (prose in English or French,
// Latin-1 or UTF-8, and source code): the higher, the more common. Bytes that
// are not listed rank 0, below every listed one.
constexpr std::array<std::uint8_t, 256> commonness = [] {
  constexpr std::string_view most_common_first =
      " easitnroludcmph\ngfbv,.ywkqxjz\xE9'-ESATINROLUDCMPHGFBVYWKQXJZ0123456789"
      "\xE8\xE0\xEA\xE7\xC3()\":;!?/"
      "_=\t\r\xF4\xEE\xFB\xF9\xE2\xEB\xEF\xFC\xA9\xA8\xC9<>[]{}*+#%&@|\\~^$`";
  static_assert(most_common_first.size() < 256);
  std::array<std::uint8_t, 256> rank{};
  for (std::size_t i = 0; i < most_common_first.size(); ++i) {
    auto& slot = rank[static_cast<unsigned char>(most_common_first[i])];
    if (slot == 0) slot = static_cast<std::uint8_t>(most_common_first.size() - i);
  }
  return rank;
}();

// The charge of a candidate beyond its comparison, and the allowance of the
// filter's work per position passed (see the bound above).
constexpr std::size_t candidate_cost = 32;
constexpr std::size_t work_factor = 4;

// Positions tested by one step of a vector filter.
constexpr std::size_t step_width = 64;

// The filter: three offsets into the pattern and the bytes found there. A
// pattern of two bytes repeats one of its two.
struct filter {
  std::array<std::size_t, 3> offset;
  std::array<unsigned char, 3> byte;
  std::size_t reach;  // the largest offset
};

// `pattern` has two bytes or more. Its three rarest bytes; of equally rare
// ones, the first. One pass, with one comparison a byte in the common case:
// on a long pattern the pass costs about as much as a search of a short text.
filter choose(std::string_view pattern) {
  constexpr unsigned none = 256;  // ranks are below it
  // The three rarest positions so far, rarest first, and their ranks.
  std::array<std::size_t, 3> rarest{};
  std::array<unsigned, 3> rank{none, none, none};
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const unsigned r = commonness[static_cast<unsigned char>(pattern[i])];
    if (r >= rank[2]) continue;
    if (r < rank[0]) {
      rarest = {i, rarest[0], rarest[1]};
      rank = {r, rank[0], rank[1]};
    } else if (r < rank[1]) {
      rarest = {rarest[0], i, rarest[1]};
      rank = {rank[0], r, rank[1]};
    } else {
      rarest[2] = i;
      rank[2] = r;
    }
  }
  if (rank[2] == none) rarest[2] = rarest[0];  // a pattern of two bytes
  filter f{};
  for (std::size_t k = 0; k < 3; ++k) {
    f.offset.at(k) = rarest.at(k);
    f.byte.at(k) = static_cast<unsigned char>(pattern[rarest.at(k)]);
    f.reach = std::max(f.reach, rarest.at(k));
  }
  return f;
}

// Whether the filter's bytes stand at position `at` of `text`.
bool passes(const unsigned char* text, std::size_t at, const filter& f) {
  return text[at + f.offset[0]] == f.byte[0] && text[at + f.offset[1]] == f.byte[1] &&
         text[at + f.offset[2]] == f.byte[2];
}

// One search: the text, the pattern, the filter, and the account of the work.
class searcher {
 public:
  searcher(std::string_view text, std::string_view pattern, trace* record)
      : text_(reinterpret_cast<const unsigned char*>(text.data())),
        n_(text.size()),
        pattern_(pattern),
        last_(text.size() - pattern.size()),
        filter_(choose(pattern)),
        slack_(pattern.size() + step_width * candidate_cost),
        record_(record) {}

  [[nodiscard]] const filter& filter_bytes() const { return filter_; }
  [[nodiscard]] const unsigned char* text() const { return text_; }
  [[nodiscard]] std::size_t last() const { return last_; }

  // The first position from which a vector step would read past the text:
  // steps start below it. 0 when the text is too short for any step.
  [[nodiscard]] std::size_t step_limit() const {
    const std::size_t span = filter_.reach + step_width;
    return n_ >= span ? n_ - span + 1 : 0;
  }

  // Compares the pattern with the text at candidate `at`. Returns the
  // search's result when that ends it: `at` on a match, or what the linear
  // search finds after `at` once the filter has used up its allowance.
  // Returns nothing when the filter goes on.
  std::optional<std::size_t> settle(std::size_t at) {
    if (record_ != nullptr) ++record_->candidates;
    if (std::memcmp(text_ + at, pattern_.data(), pattern_.size()) == 0) return at;
    return charge(at, pattern_.size() + candidate_cost);
  }

  // Charges `work` for position `at`. Returns what the linear search finds
  // after `at` when that uses up the filter's allowance, nothing otherwise.
  std::optional<std::size_t> charge(std::size_t at, std::size_t work) {
    charged_ += work;
    if (record_ != nullptr) record_->charged = charged_;
    if (charged_ > work_factor * (at + 1) + slack_) return linear_from(at + 1);
    return std::nullopt;
  }

  // The first occurrence that begins at `from` or later, by the linear
  // search.
  std::size_t linear_from(std::size_t from) const {
    if (record_ != nullptr) record_->fell_back_at = from;
    if (from > last_) return npos;
    return two_way(pattern_).find({reinterpret_cast<const char*>(text_), n_}, from);
  }

  // Positions `from` to last(), one by one: the tail and the short texts.
  std::size_t one_by_one(std::size_t from) {
    for (std::size_t at = from; at <= last_; ++at) {
      if (passes(text_, at, filter_)) {
        if (const auto result = settle(at)) return *result;
      }
    }
    return npos;
  }

  // The candidates of a vector step at `at`: bit j of `mask` is position
  // at + j. Returns the search's result when the step ends it.
  std::optional<std::size_t> step(std::size_t at, std::uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (candidate > last_) return npos;  // no later position has room for the pattern
      if (const auto result = settle(candidate)) return result;
    }
    return std::nullopt;
  }

 private:
  const unsigned char* text_;
  std::size_t n_;
  std::string_view pattern_;
  std::size_t last_;  // the last position with room for the pattern
  filter filter_;
  std::size_t slack_;
  std::size_t charged_ = 0;
  trace* record_;
};

// A vector scan: from `at`, the first step below `limit` with a candidate,
// as {its position, its mask}; {the first position not scanned, 0} when none.
struct hit {
  std::size_t at;
  std::uint64_t mask;
};
using scan_function = hit (*)(const unsigned char* text, std::size_t at, std::size_t limit,
                              const filter& f);

// Drives a vector scan over the text, then finishes the tail one by one.
std::size_t with_vectors(searcher& s, scan_function scan) {
  std::size_t at = 0;
  const std::size_t limit = s.step_limit();
  while (at < limit) {
    const hit h = scan(s.text(), at, limit, s.filter_bytes());
    if (h.mask == 0) {
      at = h.at;
      break;
    }
    if (const auto result = s.step(h.at, h.mask)) return *result;
    at = h.at + step_width;
  }
  return s.one_by_one(at);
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
    const auto result =
        passes(text, candidate, f) ? s.settle(candidate) : s.charge(candidate, candidate_cost);
    if (result) return *result;
    at = candidate + 1;
  }
  return npos;
}

// Whether `text` has fewer than 64 positions for a pattern of two bytes or
// more: there the cost of choosing a filter would outweigh the search.
bool is_short(std::string_view text, std::string_view pattern) {
  return pattern.size() > 1 && pattern.size() <= text.size() &&
         text.size() - pattern.size() < step_width;
}

// The search in a short text: 64 m comparisons at most.
std::size_t in_short_text(std::string_view text, std::string_view pattern) {
  const std::size_t m = pattern.size();
  for (std::size_t at = 0; at + m <= text.size(); ++at) {
    if (text[at] == pattern[0] && text[at + m - 1] == pattern[m - 1] &&
        (m == 2 || std::memcmp(text.data() + at + 1, pattern.data() + 1, m - 2) == 0)) {
      return at;
    }
  }
  return npos;
}

#if COMMON_SEARCH_X86

hit scan_sse2(const unsigned char* text, std::size_t at, std::size_t limit, const filter& f) {
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(f.byte[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(f.byte[1]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(f.byte[2]));
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  const auto candidates = [&](std::size_t from) {
    const auto load = [from](const unsigned char* t) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    };
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(t0), b0), _mm_cmpeq_epi8(load(t1), b1)),
                         _mm_cmpeq_epi8(load(t2), b2));
  };
  for (; at < limit; at += step_width) {
    const __m128i m0 = candidates(at);
    const __m128i m1 = candidates(at + 16);
    const __m128i m2 = candidates(at + 32);
    const __m128i m3 = candidates(at + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) != 0) {
      const auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
      };
      return {at, bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48};
    }
  }
  return {at, 0};
}

__attribute__((target("avx2"))) hit scan_avx2(const unsigned char* text, std::size_t at,
                                              std::size_t limit, const filter& f) {
  const __m256i b0 = _mm256_set1_epi8(static_cast<char>(f.byte[0]));
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(f.byte[1]));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(f.byte[2]));
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  for (; at < limit; at += step_width) {
    const auto* a = reinterpret_cast<const __m256i*>(t0 + at);
    const auto* b = reinterpret_cast<const __m256i*>(t1 + at);
    const auto* c = reinterpret_cast<const __m256i*>(t2 + at);
    const __m256i m0 =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(a), b0),
                                          _mm256_cmpeq_epi8(_mm256_loadu_si256(b), b1)),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(c), b2));
    const __m256i m1 =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(a + 1), b0),
                                          _mm256_cmpeq_epi8(_mm256_loadu_si256(b + 1), b1)),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(c + 1), b2));
    const __m256i any = _mm256_or_si256(m0, m1);
    if (_mm256_testz_si256(any, any) == 0) {
      const auto low = static_cast<unsigned>(_mm256_movemask_epi8(m0));
      const auto high = static_cast<unsigned>(_mm256_movemask_epi8(m1));
      return {at, std::uint64_t{low} | std::uint64_t{high} << 32};
    }
  }
  return {at, 0};
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

#endif

}  // namespace

bool available(method how) noexcept {
  switch (how) {
#if COMMON_SEARCH_X86
    case method::PLAIN:
    case method::SSE2: return true;
    case method::AVX2: return has_avx2();
#else
    case method::PLAIN: return true;
    case method::SSE2:
    case method::AVX2: return false;
#endif
  }
  return false;
}

method best() noexcept {
  static const method chosen = available(method::AVX2)   ? method::AVX2
                               : available(method::SSE2) ? method::SSE2
                                                         : method::PLAIN;
  return chosen;
}

std::size_t find(std::string_view text, std::string_view pattern, method how,
                 trace* record) noexcept {
  if (pattern.size() > text.size()) return npos;
  if (pattern.size() == 1) {
    const void* seen = std::memchr(text.data(), pattern[0], text.size());
    return seen == nullptr ? npos
                           : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
  }
  if (is_short(text, pattern)) return in_short_text(text, pattern);
  searcher s(text, pattern, record);
  switch (how) {
#if COMMON_SEARCH_X86
    case method::SSE2: return with_vectors(s, scan_sse2);
    case method::AVX2: return with_vectors(s, scan_avx2);
#else
    case method::SSE2:
    case method::AVX2:
#endif
    case method::PLAIN: break;
  }
  return with_memchr(s);
}

std::size_t find(std::string_view text, std::string_view pattern) noexcept {
  // The short texts first: they need no method, and the calls of the
  // programs' own size are all short.
  if (is_short(text, pattern)) return in_short_text(text, pattern);
  return find(text, pattern, best());
}

}  // namespace common::search
