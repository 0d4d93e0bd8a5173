// x86-64 processors with AVX-512BW: one 64-byte vector a step, and masked
// loads for the last step, so that short texts and the tail are scanned by
// vectors too. A masked-out byte is never read, so no load leaves the text.
// Compiled by a target attribute and called only where the processor
// reports AVX-512BW (ways.cpp).
#include "common/search/scan.hpp"

#if COMMON_SEARCH_X86
#include <immintrin.h>

namespace common::search {

__attribute__((target("avx512f,avx512bw"))) hit scan_avx512(const unsigned char* text,
                                                            std::size_t n, std::size_t at,
                                                            std::size_t last, const filter& f) {
  const __m512i b0 = _mm512_set1_epi8(static_cast<char>(f.byte[0]));
  const __m512i b1 = _mm512_set1_epi8(static_cast<char>(f.byte[1]));
  const __m512i b2 = _mm512_set1_epi8(static_cast<char>(f.byte[2]));
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  for (const std::size_t end = full_steps_end(n, f); at < end; at += step_width) {
    __mmask64 k = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(t0 + at), b0);
    k = _mm512_mask_cmpeq_epi8_mask(k, _mm512_loadu_si512(t1 + at), b1);
    k = _mm512_mask_cmpeq_epi8_mask(k, _mm512_loadu_si512(t2 + at), b2);
    if (k != 0) return {at, k};
  }
  // The positions left, at most 64 (see full_steps_end): loads of their
  // bytes alone, which lie inside the text since each offset is below the
  // pattern's length.
  for (; at <= last; at += step_width) {
    const std::size_t count = last - at + 1;
    const __mmask64 live = count >= step_width ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    __mmask64 k = _mm512_mask_cmpeq_epi8_mask(live, _mm512_maskz_loadu_epi8(live, t0 + at), b0);
    k = _mm512_mask_cmpeq_epi8_mask(k, _mm512_maskz_loadu_epi8(live, t1 + at), b1);
    k = _mm512_mask_cmpeq_epi8_mask(k, _mm512_maskz_loadu_epi8(live, t2 + at), b2);
    if (k != 0) return {at, k};
  }
  return {at, 0};
}

}  // namespace common::search

#endif
