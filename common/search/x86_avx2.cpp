// x86-64 processors with AVX2: 32-byte vectors, two to a step. Compiled for
// AVX2 by a target attribute, never by a global flag, and called only where
// the processor reports it (ways.cpp).
#include "common/search/scan.hpp"

#if COMMON_SEARCH_X86
#include <immintrin.h>

namespace common::search {

__attribute__((target("avx2"))) hit scan_avx2(const unsigned char* text, std::size_t n,
                                              std::size_t at, std::size_t last, const filter& f) {
  const __m256i b0 = _mm256_set1_epi8(static_cast<char>(f.byte[0]));
  const __m256i b1 = _mm256_set1_epi8(static_cast<char>(f.byte[1]));
  const __m256i b2 = _mm256_set1_epi8(static_cast<char>(f.byte[2]));
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  for (const std::size_t end = full_steps_end(n, f); at < end; at += step_width) {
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
  return scan_tail(text, at, last, f);
}

}  // namespace common::search

#endif
