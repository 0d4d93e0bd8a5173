// The x86-64 baseline: 16-byte vectors, four to a step.
#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

template <bool Lazy>
class sse2_step {
 public:
  sse2_step(const unsigned char* text, const filter& f)
      : b0_(_mm_set1_epi8(static_cast<char>(f.byte[0]))),
        b1_(_mm_set1_epi8(static_cast<char>(f.byte[1]))),
        b2_(_mm_set1_epi8(static_cast<char>(f.byte[2]))),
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
  static __m128i load(const unsigned char* t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  }
  __m128i pair(std::size_t at) const {
    return _mm_and_si128(_mm_cmpeq_epi8(load(t0_ + at), b0_), _mm_cmpeq_epi8(load(t1_ + at), b1_));
  }
  // `m` cut to the positions where the third byte stands too.
  __m128i third(__m128i m, std::size_t at) const {
    return _mm_and_si128(m, _mm_cmpeq_epi8(load(t2_ + at), b2_));
  }
  static std::uint64_t bits(__m128i m) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
  }

  __m128i b0_, b1_, b2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

}  // namespace

hit scan_sse2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f) {
  if (streams(n)) return forward(n, at, last, f, sse2_step<false>(text, f));
  return forward(n, at, last, f, sse2_step<true>(text, f));
}

hit back_scan_sse2(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f) {
  if (streams(n)) return backward(n, high, last, f, sse2_step<false>(text, f));
  return backward(n, high, last, f, sse2_step<true>(text, f));
}

std::uint64_t equal_sse2(const unsigned char* p, unsigned char b) {
  const __m128i byte = _mm_set1_epi8(static_cast<char>(b));
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)))}
            << (16 * k);
  }
  return mask;
}

std::size_t exact_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m) {
  return exact(text, n, at, pattern, m, equal_sse2);
}

}  // namespace trouve::internal

#endif
