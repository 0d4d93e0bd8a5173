// x86-64 processors with AVX-512BW: 64-byte vectors, and masked loads for
// the last step, so that short texts and the tail are scanned by vectors
// too. A masked-out byte is never read, so no load leaves the text. Each step
// tests the filter's two rarest bytes; the third is loaded only in the steps
// where those two stand, and only at their positions, so that it costs
// nothing where there is no candidate and turns down most of the others
// before they reach the comparison. Compiled by a target attribute and
// called only where the processor reports AVX-512BW (ways.cpp).
#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace trouve::internal {

namespace {

#define TROUVE_AVX512 __attribute__((target("avx512f,avx512bw")))

// The filter's bytes as vectors over the text, and the tests of a step's
// positions against them. `Folded`: the text's bytes have the filter's loose
// bits set before they are compared (fold.hpp), one OR a load.
template <bool Folded>
class avx512_filter {
 public:
  TROUVE_AVX512 avx512_filter(const unsigned char* text, const filter& f)
      : b0_(_mm512_set1_epi8(static_cast<char>(f.byte[0]))),
        b1_(_mm512_set1_epi8(static_cast<char>(f.byte[1]))),
        b2_(_mm512_set1_epi8(static_cast<char>(f.byte[2]))),
        l0_(Folded ? _mm512_set1_epi8(static_cast<char>(f.loose[0])) : _mm512_setzero_si512()),
        l1_(Folded ? _mm512_set1_epi8(static_cast<char>(f.loose[1])) : _mm512_setzero_si512()),
        l2_(Folded ? _mm512_set1_epi8(static_cast<char>(f.loose[2])) : _mm512_setzero_si512()),
        t0_(text + f.offset[0]),
        t1_(text + f.offset[1]),
        t2_(text + f.offset[2]) {}

  [[nodiscard]] const unsigned char* first_bytes() const { return t0_; }

  // The positions of the 64 from `from` where the first byte stands, by one
  // load, aligned when `Aligned` (`t0 + from` then on a 64-byte boundary, so
  // that the load never spans two cache lines).
  template <bool Aligned>
  TROUVE_AVX512 __mmask64 first(std::size_t from) const {
    const __m512i x = Aligned ? _mm512_load_si512(t0_ + from) : _mm512_loadu_si512(t0_ + from);
    return _mm512_cmpeq_epi8_mask(loosened(x, l0_), b0_);
  }

  // `k` cut to the positions where the second byte stands too.
  TROUVE_AVX512 __mmask64 with_second(__mmask64 k, std::size_t from) const {
    return _mm512_mask_cmpeq_epi8_mask(k, loosened(_mm512_loadu_si512(t1_ + from), l1_), b1_);
  }

  // The candidates among the 64 positions from `from`: both bytes in place.
  template <bool Aligned>
  TROUVE_AVX512 __mmask64 candidates(std::size_t from) const {
    return with_second(first<Aligned>(from), from);
  }

  // The candidates among the `count` positions from `from` (1 to 64), by
  // loads of their bytes alone: a masked-out byte is never read.
  TROUVE_AVX512 __mmask64 some_candidates(std::size_t from, std::size_t count) const {
    const __mmask64 live = count >= step_width ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    const __mmask64 k = _mm512_mask_cmpeq_epi8_mask(
        live, loosened(_mm512_maskz_loadu_epi8(live, t0_ + from), l0_), b0_);
    return _mm512_mask_cmpeq_epi8_mask(k, loosened(_mm512_maskz_loadu_epi8(live, t1_ + from), l1_),
                                       b1_);
  }

  // `k` cut to the positions where the third byte stands too, loaded at the
  // positions of `k` alone.
  TROUVE_AVX512 __mmask64 with_third(__mmask64 k, std::size_t from) const {
    return _mm512_mask_cmpeq_epi8_mask(k, loosened(_mm512_maskz_loadu_epi8(k, t2_ + from), l2_),
                                       b2_);
  }

 private:
  TROUVE_AVX512 static __m512i loosened(__m512i x, __m512i loose) {
    if constexpr (Folded) {
      return _mm512_or_si512(x, loose);
    } else {
      static_cast<void>(loose);
      return x;
    }
  }

  __m512i b0_, b1_, b2_;
  __m512i l0_, l1_, l2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

// The step of the backward scan, by unaligned loads: the third byte only in
// the steps where the first two stand, whatever `Lazy` says.
template <bool Lazy, bool Folded>
class avx512_step {
 public:
  TROUVE_AVX512 avx512_step(const unsigned char* text, const filter& f) : filter_(text, f) {}

  // The candidates among the 64 positions from `at`.
  TROUVE_AVX512 std::uint64_t operator()(std::size_t at) const {
    const __mmask64 both = filter_.template candidates<false>(at);
    return both == 0 ? 0 : filter_.with_third(both, at);
  }

 private:
  avx512_filter<Folded> filter_;
};

// A class of one to three bytes, `Count`, compared directly: the positions
// of any of them, or, `Negated`, of any other byte.
template <int Count, bool Negated>
class avx512_bytes {
 public:
  __attribute__((target("avx512f,avx512bw")))
  avx512_bytes(const unsigned char* text, const detail::byte_class& c)
      : b0_(_mm512_set1_epi8(static_cast<char>(c.bytes[0]))),
        b1_(_mm512_set1_epi8(static_cast<char>(c.bytes[Count > 1 ? 1 : 0]))),
        b2_(_mm512_set1_epi8(static_cast<char>(c.bytes[Count > 2 ? 2 : 0]))),
        t_(text) {}

  __attribute__((target("avx512f,avx512bw"))) std::uint64_t operator()(std::size_t at) const {
    return classify(_mm512_loadu_si512(t_ + at));
  }

  // The candidates among the 64 bytes of `x`.
  __attribute__((target("avx512f,avx512bw"))) std::uint64_t classify(__m512i x) const {
    __mmask64 k = _mm512_cmpeq_epi8_mask(x, b0_);
    if constexpr (Count > 1) k |= _mm512_cmpeq_epi8_mask(x, b1_);
    if constexpr (Count > 2) k |= _mm512_cmpeq_epi8_mask(x, b2_);
    return Negated ? ~static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
  }

 private:
  __m512i b0_, b1_, b2_;
  const unsigned char* t_;
};

// A class looked up in its tables: two byte shuffles a step, by the low and
// the high half of each byte, and one test of their intersection.
class avx512_tables {
 public:
  __attribute__((target("avx512f,avx512bw")))
  avx512_tables(const unsigned char* text, const detail::byte_class& c)
      : low_(_mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.low)))),
        high_(_mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.high)))),
        t_(text) {}

  __attribute__((target("avx512f,avx512bw"))) std::uint64_t operator()(std::size_t at) const {
    return classify(_mm512_loadu_si512(t_ + at));
  }

  __attribute__((target("avx512f,avx512bw"))) std::uint64_t classify(__m512i x) const {
    const __m512i halves = _mm512_set1_epi8(0x0F);
    const __m512i low = _mm512_shuffle_epi8(low_, _mm512_and_si512(x, halves));
    const __m512i high =
        _mm512_shuffle_epi8(high_, _mm512_and_si512(_mm512_srli_epi16(x, 4), halves));
    return static_cast<std::uint64_t>(_mm512_test_epi8_mask(low, high));
  }

 private:
  __m512i low_, high_;
  const unsigned char* t_;
};

}  // namespace

__attribute__((target("avx512f,avx512bw"))) hit back_scan_avx512(const unsigned char* text,
                                                                 std::size_t n, std::size_t high,
                                                                 std::size_t last,
                                                                 const filter& f) {
  return with_filter_step<avx512_step, false>(text, n, f, [&](const auto& step) TROUVE_AVX512 {
    return backward(n, high, last, reach(f), step);
  });
}

__attribute__((target("avx512f,avx512bw"))) hit back_scan_avx512_folded(
    const unsigned char* text, std::size_t n, std::size_t high, std::size_t last, const filter& f) {
  return with_filter_step<avx512_step, true>(text, n, f, [&](const auto& step) TROUVE_AVX512 {
    return backward(n, high, last, reach(f), step);
  });
}

namespace {

template <bool Folded>
TROUVE_INTERNAL_INLINE TROUVE_AVX512 hit forward_avx512(const unsigned char* text, std::size_t n,
                                                        std::size_t at, std::size_t last,
                                                        const filter& f) {
  const avx512_filter<Folded> x(text, f);
  assert(scannable(n, last, f));
  if (at > last) return {at, 0, at};
  // A first step of the positions up to the next 64-byte boundary of t0.
  const std::size_t to_boundary =
      step_width - (reinterpret_cast<std::uintptr_t>(x.first_bytes() + at) & (step_width - 1));
  if (to_boundary != step_width) {
    const std::size_t count = std::min(to_boundary, last - at + 1);
    if (const __mmask64 k = x.some_candidates(at, count); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return {at, all, at + count};
    }
    at += count;
  }
  const std::size_t end = whole_steps_end(n, last, f);
  if (rare(f)) {
    // The first byte alone, four steps a round, one aligned load a step, as
    // a memchr would; the others only in the steps where the first stands.
    for (; at + 3 * step_width < end; at += 4 * step_width) {
      const __mmask64 k0 = x.template first<true>(at);
      const __mmask64 k1 = x.template first<true>(at + 64);
      const __mmask64 k2 = x.template first<true>(at + 128);
      const __mmask64 k3 = x.template first<true>(at + 192);
      if ((k0 | k1 | k2 | k3) == 0) continue;
      const __mmask64 firsts[] = {k0, k1, k2, k3};
      for (std::size_t s = 0; s < 4; ++s) {
        const std::size_t from = at + s * step_width;
        const __mmask64 k = x.with_second(firsts[s], from);
        if (k == 0) continue;
        if (const __mmask64 all = x.with_third(k, from); all != 0) {
          return whole_step(from, all, last);
        }
      }
    }
  }
  // Two steps a round, so that the loop costs less than the loads.
  for (; at + step_width < end; at += 2 * step_width) {
    const __mmask64 first = x.template candidates<true>(at);
    const __mmask64 second = x.template candidates<true>(at + step_width);
    if ((first | second) == 0) continue;
    if (const __mmask64 all = x.with_third(first, at); all != 0) {
      return whole_step(at, all, last);
    }
    const __mmask64 all = x.with_third(second, at + step_width);
    if (all != 0) return whole_step(at + step_width, all, last);
  }
  for (; at < end; at += step_width) {
    if (const __mmask64 k = x.template candidates<true>(at); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return whole_step(at, all, last);
    }
  }
  // The positions left, at most 64 (see whole_steps_end); each offset is
  // below the pattern's length, so their bytes lie inside the text.
  for (; at <= last; at += step_width) {
    if (const __mmask64 k = x.some_candidates(at, last - at + 1); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return whole_step(at, all, last);
    }
  }
  return {at, 0, at};
}

}  // namespace

__attribute__((target("avx512f,avx512bw"))) hit scan_avx512(const unsigned char* text,
                                                            std::size_t n, std::size_t at,
                                                            std::size_t last, const filter& f) {
  return forward_avx512<false>(text, n, at, last, f);
}

__attribute__((target("avx512f,avx512bw"))) hit scan_avx512_folded(const unsigned char* text,
                                                                   std::size_t n, std::size_t at,
                                                                   std::size_t last,
                                                                   const filter& f) {
  return forward_avx512<true>(text, n, at, last, f);
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t equal_avx512(const unsigned char* p,
                                                                       unsigned char b,
                                                                       unsigned char bit) {
  const __m512i x =
      _mm512_or_si512(_mm512_loadu_si512(p), _mm512_set1_epi8(static_cast<char>(bit)));
  return static_cast<std::uint64_t>(
      _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(b))));
}

__attribute__((target("avx512f,avx512bw"))) std::size_t exact_avx512(const unsigned char* text,
                                                                     std::size_t n, std::size_t at,
                                                                     const unsigned char* pattern,
                                                                     std::size_t m,
                                                                     const loose_table& t) {
  return exact(text, n, at, pattern, m, t,
               [](const unsigned char* p, unsigned char b, unsigned char bit)
                   TROUVE_AVX512 { return equal_avx512(p, b, bit); });
}

__attribute__((target("avx512f,avx512bw"))) hit class_scan_avx512(const unsigned char* text,
                                                                  std::size_t n, std::size_t at,
                                                                  const detail::byte_class& c) {
  return with_class_step<avx512_bytes, avx512_tables>(
      text, c, [&](const auto& step) __attribute__((target("avx512f,avx512bw"))) {
        return class_forward(text, n, at, step);
      });
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t class_short_avx512(
    const unsigned char* text, std::size_t n, const detail::byte_class& c) {
  assert(n < step_width);
  const __mmask64 live = (__mmask64{1} << n) - 1;
  const __m512i x = _mm512_maskz_loadu_epi8(live, text);
  hit h{};
  with_class_step<avx512_bytes, avx512_tables>(
      text, c, [&](const auto& step) __attribute__((target("avx512f,avx512bw"))) {
        h.mask = step.classify(x) & live;
        return h;
      });
  return h.mask;
}

__attribute__((target("avx512f,avx512bw"))) hit class_back_scan_avx512(
    const unsigned char* text, std::size_t n, std::size_t high, const detail::byte_class& c) {
  return with_class_step<avx512_bytes, avx512_tables>(
      text, c, [&](const auto& step) __attribute__((target("avx512f,avx512bw"))) {
        return class_backward(text, n, high, step);
      });
}

}  // namespace trouve::internal

#endif
