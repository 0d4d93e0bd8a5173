// x86-64 processors with AVX2: 32-byte vectors, two to a step. Compiled for
// AVX2 by a target attribute, never by a global flag, and called only where
// the processor reports it (ways.cpp).
#include "common/search/scan.hpp"

#if COMMON_SEARCH_X86
#include <immintrin.h>

namespace common::search {

namespace {

// The candidates among the 64 positions from `from`, as a mask.
__attribute__((target("avx2"))) inline std::uint64_t candidates(const unsigned char* t0,
                                                                const unsigned char* t1,
                                                                const unsigned char* t2,
                                                                const __m256i (&b)[3],
                                                                std::size_t from) {
  // Pointers to whole vectors, so `x + 1` below is 32 bytes on. `from` can be any offset, hence
  // the unaligned loads.
  const auto* x = reinterpret_cast<const __m256i*>(t0 + from);
  const auto* y = reinterpret_cast<const __m256i*>(t1 + from);
  const auto* z = reinterpret_cast<const __m256i*>(t2 + from);
  // A byte of m0 stays 0xFF only where all three filter bytes match, each at its own offset from
  // the same position.
  const __m256i m0 =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(x), b[0]),
                                        _mm256_cmpeq_epi8(_mm256_loadu_si256(y), b[1])),
                       _mm256_cmpeq_epi8(_mm256_loadu_si256(z), b[2]));
  const __m256i m1 =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(x + 1), b[0]),
                                        _mm256_cmpeq_epi8(_mm256_loadu_si256(y + 1), b[1])),
                       _mm256_cmpeq_epi8(_mm256_loadu_si256(z + 1), b[2]));
  const __m256i any = _mm256_or_si256(m0, m1);
  // A step without candidates leaves here after one test, before either mask is extracted.
  if (_mm256_testz_si256(any, any) != 0) return 0;
  // movemask returns an int, negative when byte 31 matches. Widened directly, 0x80000000 would
  // become 0xFFFFFFFF80000000 and mark 32 false candidates in the upper half.
  const auto low = static_cast<unsigned>(_mm256_movemask_epi8(m0));
  const auto high = static_cast<unsigned>(_mm256_movemask_epi8(m1));
  // Bit i stands for position from + i: byte 5 of the second vector is bit 37.
  return std::uint64_t{low} | std::uint64_t{high} << 32;
}

}  // namespace

__attribute__((target("avx2"))) hit scan_avx2(const unsigned char* text, std::size_t n,
                                              std::size_t at, std::size_t last, const filter& f) {
  const __m256i b[3] = {_mm256_set1_epi8(static_cast<char>(f.byte[0])),
                        _mm256_set1_epi8(static_cast<char>(f.byte[1])),
                        _mm256_set1_epi8(static_cast<char>(f.byte[2]))};
  // Each pointer is moved on by its filter byte's offset, so one index, the position where the
  // pattern would begin, serves all three.
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  const std::size_t end = full_steps_end(n, f);
  for (; at < end; at += step_width) {
    if (const std::uint64_t mask = candidates(t0, t1, t2, b, at); mask != 0) return full(at, mask);
  }
  // With end at 0 no full step fits, and end - 1 below would wrap round.
  if (at > last || end == 0) return scan_tail(text, at, last, f);
  // The last full step starts at end - 1 and overlaps positions already scanned. With end 101 and
  // at 128 it covers 100 to 163, so bits 0 to 27 are repeats.
  return behind(at, end - 1, candidates(t0, t1, t2, b, end - 1));
}

}  // namespace common::search

#endif
