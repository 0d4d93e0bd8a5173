// The x86-64 baseline: 16-byte vectors, four to a step.
#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

// `Folded`: the text's bytes have the filter's loose bits set before they
// are compared (fold.hpp), one OR a load.
template <bool Lazy, bool Folded>
class sse2_step {
 public:
  sse2_step(const unsigned char* text, const filter& f)
      : b0_(_mm_set1_epi8(static_cast<char>(f.byte[0]))),
        b1_(_mm_set1_epi8(static_cast<char>(f.byte[1]))),
        b2_(_mm_set1_epi8(static_cast<char>(f.byte[2]))),
        l0_(Folded ? _mm_set1_epi8(static_cast<char>(f.loose[0])) : _mm_setzero_si128()),
        l1_(Folded ? _mm_set1_epi8(static_cast<char>(f.loose[1])) : _mm_setzero_si128()),
        l2_(Folded ? _mm_set1_epi8(static_cast<char>(f.loose[2])) : _mm_setzero_si128()),
        t0_(text + f.offset[0]),
        t1_(text + f.offset[1]),
        t2_(text + f.offset[2]) {}

  // The candidates among the 64 positions from `at`: the two rarest bytes
  // first, the third, when `Lazy`, only in the steps where those two stand
  // (see streams() in scan.hpp).
  std::uint64_t operator()(std::size_t at) const {
    __m128i m0 = pair(at);
    __m128i m1 = pair(at + 16);
    __m128i m2 = pair(at + 32);
    __m128i m3 = pair(at + 48);
    if constexpr (Lazy) {
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) {
        return 0;
      }
    }
    m0 = third(m0, at);
    m1 = third(m1, at + 16);
    m2 = third(m2, at + 32);
    m3 = third(m3, at + 48);
    if constexpr (!Lazy) {
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) {
        return 0;
      }
    }
    return bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48;
  }

 private:
  static __m128i load(const unsigned char* t, __m128i loose) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    if constexpr (Folded) {
      return _mm_or_si128(x, loose);
    } else {
      static_cast<void>(loose);
      return x;
    }
  }
  __m128i pair(std::size_t at) const {
    return _mm_and_si128(_mm_cmpeq_epi8(load(t0_ + at, l0_), b0_),
                         _mm_cmpeq_epi8(load(t1_ + at, l1_), b1_));
  }
  // `m` cut to the positions where the third byte stands too.
  __m128i third(__m128i m, std::size_t at) const {
    return _mm_and_si128(m, _mm_cmpeq_epi8(load(t2_ + at, l2_), b2_));
  }
  static std::uint64_t bits(__m128i m) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
  }

  __m128i b0_, b1_, b2_;
  __m128i l0_, l1_, l2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

std::uint64_t bits_of(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
  const auto bits = [](__m128i m) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
  };
  return bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48;
}

// A class of one to three bytes, `Count`, compared directly: the positions
// of any of them, or, `Negated`, of any other byte.
template <int Count, bool Negated>
class sse2_bytes {
 public:
  sse2_bytes(const unsigned char* text, const detail::byte_class& c)
      : b0_(_mm_set1_epi8(static_cast<char>(c.bytes[0]))),
        b1_(_mm_set1_epi8(static_cast<char>(c.bytes[Count > 1 ? 1 : 0]))),
        b2_(_mm_set1_epi8(static_cast<char>(c.bytes[Count > 2 ? 2 : 0]))),
        t_(text) {}

  std::uint64_t operator()(std::size_t at) const {
    const __m128i m0 = equal(at);
    const __m128i m1 = equal(at + 16);
    const __m128i m2 = equal(at + 32);
    const __m128i m3 = equal(at + 48);
    if constexpr (Negated) {
      const __m128i all = _mm_and_si128(_mm_and_si128(m0, m1), _mm_and_si128(m2, m3));
      if (_mm_movemask_epi8(all) == 0xFFFF) return 0;
      return ~bits_of(m0, m1, m2, m3);
    } else {
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) {
        return 0;
      }
      return bits_of(m0, m1, m2, m3);
    }
  }

 private:
  __m128i equal(std::size_t at) const {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t_ + at));
    __m128i m = _mm_cmpeq_epi8(x, b0_);
    if constexpr (Count > 1) m = _mm_or_si128(m, _mm_cmpeq_epi8(x, b1_));
    if constexpr (Count > 2) m = _mm_or_si128(m, _mm_cmpeq_epi8(x, b2_));
    return m;
  }

  __m128i b0_, b1_, b2_;
  const unsigned char* t_;
};

// A class looked up in its tables by SSSE3's byte shuffle, which every
// x86-64 processor but the oldest has (ways.cpp asks the processor): the
// shuffle of the low and of the high half of each byte.
class ssse3_tables {
 public:
  __attribute__((target("ssse3")))
  ssse3_tables(const unsigned char* text, const detail::byte_class& c)
      : low_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.low))),
        high_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.high))),
        t_(text) {}

  __attribute__((target("ssse3"))) std::uint64_t operator()(std::size_t at) const {
    const __m128i m0 = passed(at);
    const __m128i m1 = passed(at + 16);
    const __m128i m2 = passed(at + 32);
    const __m128i m3 = passed(at + 48);
    const __m128i zero = _mm_setzero_si128();
    const __m128i any = _mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) return 0;
    return ~bits_of(_mm_cmpeq_epi8(m0, zero), _mm_cmpeq_epi8(m1, zero), _mm_cmpeq_epi8(m2, zero),
                    _mm_cmpeq_epi8(m3, zero));
  }

 private:
  // Not zero where the byte passes.
  __attribute__((target("ssse3"))) __m128i passed(std::size_t at) const {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t_ + at));
    const __m128i halves = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_shuffle_epi8(low_, _mm_and_si128(x, halves));
    const __m128i high = _mm_shuffle_epi8(high_, _mm_and_si128(_mm_srli_epi16(x, 4), halves));
    return _mm_and_si128(low, high);
  }

  __m128i low_, high_;
  const unsigned char* t_;
};

}  // namespace

namespace {

template <bool Folded>
TROUVE_INTERNAL_INLINE hit forward_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                                        std::size_t last, const filter& f) {
  return with_filter_step<sse2_step, Folded>(
      text, n, f, [&](const auto& step) { return forward(n, at, last, reach(f), step); });
}

template <bool Folded>
TROUVE_INTERNAL_INLINE hit backward_sse2(const unsigned char* text, std::size_t n, std::size_t high,
                                         std::size_t last, const filter& f) {
  return with_filter_step<sse2_step, Folded>(
      text, n, f, [&](const auto& step) { return backward(n, high, last, reach(f), step); });
}

}  // namespace

hit scan_sse2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f) {
  return forward_sse2<false>(text, n, at, last, f);
}

hit scan_sse2_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter& f) {
  return forward_sse2<true>(text, n, at, last, f);
}

hit back_scan_sse2(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f) {
  return backward_sse2<false>(text, n, high, last, f);
}

hit back_scan_sse2_folded(const unsigned char* text, std::size_t n, std::size_t high,
                          std::size_t last, const filter& f) {
  return backward_sse2<true>(text, n, high, last, f);
}

std::uint64_t equal_sse2(const unsigned char* p, unsigned char b, unsigned char bit) {
  const __m128i byte = _mm_set1_epi8(static_cast<char>(b));
  const __m128i loose = _mm_set1_epi8(static_cast<char>(bit));
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    mask |= std::uint64_t{static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, loose), byte)))}
            << (16 * k);
  }
  return mask;
}

std::size_t exact_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m, const loose_table& t) {
  return exact(text, n, at, pattern, m, t, equal_sse2);
}

// The bytes' steps are SSE2's alone; the tables' are compiled for SSSE3 in
// functions of their own, so that nothing else takes its instructions, and
// class_scan_of() gives them only to processors that have it.
namespace {

__attribute__((target("ssse3"))) hit tables_forward(const unsigned char* text, std::size_t n,
                                                    std::size_t at, const detail::byte_class& c) {
  return class_forward(text, n, at, ssse3_tables(text, c));
}

__attribute__((target("ssse3"))) hit tables_backward(const unsigned char* text, std::size_t n,
                                                     std::size_t high,
                                                     const detail::byte_class& c) {
  return class_backward(text, n, high, ssse3_tables(text, c));
}

}  // namespace

hit class_scan_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                    const detail::byte_class& c) {
  if (c.how == detail::byte_class::kind::TABLES) return tables_forward(text, n, at, c);
  return with_class_step<sse2_bytes, no_tables>(
      text, c, [&](const auto& step) { return class_forward(text, n, at, step); });
}

hit class_back_scan_sse2(const unsigned char* text, std::size_t n, std::size_t high,
                         const detail::byte_class& c) {
  if (c.how == detail::byte_class::kind::TABLES) return tables_backward(text, n, high, c);
  return with_class_step<sse2_bytes, no_tables>(
      text, c, [&](const auto& step) { return class_backward(text, n, high, step); });
}

}  // namespace trouve::internal

#endif
