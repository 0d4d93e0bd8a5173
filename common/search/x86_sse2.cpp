// The x86-64 baseline: 16-byte vectors, four to a step.
#include "common/search/scan.hpp"

#if COMMON_SEARCH_X86
#include <immintrin.h>

namespace common::search {

// Scans 64 positions a step from `at` and stops at the first step that holds a candidate; the bits
// of its mask run in text order.
hit scan_sse2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f) {
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(f.byte[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(f.byte[1]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(f.byte[2]));
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  // Tests 16 positions at once: a byte stays set only if the three filter bytes all match for that
  // position.
  const auto candidates = [&](std::size_t from) {
    const auto load = [from](const unsigned char* t) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    };
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(t0), b0), _mm_cmpeq_epi8(load(t1), b1)),
                         _mm_cmpeq_epi8(load(t2), b2));
  };
  const auto bits = [](__m128i m) {
    // The mask fills only the low 16 bits, so the four shifted masks below cannot overlap.
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
  };
  const std::size_t end = full_steps_end(n, f);
  for (; at < end; at += step_width) {
    const __m128i m0 = candidates(at);
    const __m128i m1 = candidates(at + 16);
    const __m128i m2 = candidates(at + 32);
    const __m128i m3 = candidates(at + 48);
    // The four results are merged first, so a step without candidates costs one movemask, not
    // four.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) != 0) {
      // Byte 3 of m2 becomes bit 35, which is position at + 35.
      return full(at, bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48);
    }
  }
  if (at > last || end == 0) return scan_tail(text, at, last, f);
  // Stepping back keeps every load inside the text; `behind` takes `at` too, since the step can
  // begin before it.
  const std::size_t back = end - 1;
  return behind(at, back,
                bits(candidates(back)) | bits(candidates(back + 16)) << 16 |
                    bits(candidates(back + 32)) << 32 | bits(candidates(back + 48)) << 48);
}

}  // namespace common::search

#endif
