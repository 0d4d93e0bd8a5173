// x86-64 processors with AVX2: the vector type of steps.hpp as two 32-byte
// registers, compiled for AVX2 by a target region, never by a global flag,
// and run only where the processor reports it (ways.cpp).
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/vectors/target.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

// Works on 64 bytes at a time, bytes 0 to 31 in `lo` and 32 to 63 in `hi`. Comparisons yield bytes
// of 0 or 0xFF, which `none`, `all` and `bits` reduce to a flag or a mask. steps.hpp is included
// after `simd`, inside the region and namespace, so that its algorithms are compiled against this
// type; ways.cpp hands out the resulting entries.
TROUVE_TARGET_REGION("avx2")
namespace trouve::internal::avx2 {

namespace {

struct simd {
  struct vec {
    __m256i lo, hi;
  };
  using cmp = vec;
  static constexpr bool tables = true;
  static constexpr bool zeroes_top_bit = true;  // lookup(): 0 where i's top bit is set

  static vec load(const unsigned char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  }
  static vec splat(unsigned char b) {
    const __m256i x = _mm256_set1_epi8(static_cast<char>(b));
    return {x, x};
  }
  static vec table(const unsigned char* t) {
    // The byte shuffle indexes within each 16-byte half of a register, so both halves need their
    // own copy of the table.
    const __m256i x =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    return {x, x};
  }
  static vec bor(vec a, vec b) {
    return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)};
  }
  static vec band(vec a, vec b) {
    return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)};
  }
  static vec bxor(vec a, vec b) {
    return {_mm256_xor_si256(a.lo, b.lo), _mm256_xor_si256(a.hi, b.hi)};
  }
  static vec lookup(vec t, vec i) { return shuffle(t, i); }
  static vec shuffle(vec t, vec i) {
    return {_mm256_shuffle_epi8(t.lo, i.lo), _mm256_shuffle_epi8(t.hi, i.hi)};
  }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) {
    // There is no shift of single bytes: the 16-bit shift brings in the neighbour's low bits,
    // which the mask drops (0x3C5A >> 4 is 0x03C5, whose low byte 0xC5 becomes 0x05).
    return band({_mm256_srli_epi16(x.lo, 4), _mm256_srli_epi16(x.hi, 4)}, splat(0x0F));
  }
  static cmp eq(vec a, vec b) {
    return {_mm256_cmpeq_epi8(a.lo, b.lo), _mm256_cmpeq_epi8(a.hi, b.hi)};
  }
  static cmp both(cmp a, cmp b) { return band(a, b); }
  static cmp either(cmp a, cmp b) { return bor(a, b); }
  static bool none(cmp m) {
    const __m256i any = _mm256_or_si256(m.lo, m.hi);
    return _mm256_testz_si256(any, any) != 0;
  }
  static bool all(cmp m) {
    // testc is 1 when no bit of the second operand is missing from the first.
    return _mm256_testc_si256(_mm256_and_si256(m.lo, m.hi), _mm256_set1_epi8(-1)) != 0;
  }
  static std::uint64_t bits(cmp m) {
    // Through unsigned, or byte 31's bit would be sign-extended over `hi`'s half.
    return std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(m.lo))} |
           std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(m.hi))} << 32;
  }
  static bool zero(vec x) { return none(x); }
  static std::uint64_t nonzero_bits(vec x) {
    const __m256i z = _mm256_setzero_si256();
    // Compared with zero first, since `bits` sees top bits alone and would miss 0x01.
    return ~bits({_mm256_cmpeq_epi8(x.lo, z), _mm256_cmpeq_epi8(x.hi, z)});
  }
};

#include "trouve/internal/algorithms/steps.hpp"

}  // namespace

}  // namespace trouve::internal::avx2
TROUVE_END_TARGET_REGION

namespace trouve::internal {

// Built at compile time, so no AVX2 code runs at start-up.
constinit const implementation avx2_implementation = avx2::entries();

}  // namespace trouve::internal

#endif
