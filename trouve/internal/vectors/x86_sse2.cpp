// The x86-64 baseline: the vector type of steps.hpp as four 16-byte SSE2
// registers. The tables of byte classes need SSSE3's byte shuffle, which
// every x86-64 processor has but the oldest (AMD's before 2011): the same
// algorithms are compiled a second time with SSSE3, in a target region, for
// those tables alone, and ways.cpp gives them only to processors that have
// it. Nothing else takes SSSE3's instructions, which a compiler would
// otherwise use for a byte's splat.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/vectors/target.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

// Four registers, and what SSE2 does with them. (Named, not an array: a
// compiler keeps named registers in registers at every optimisation level,
// an array in a loop not always.)
struct sse2_simd {
  struct vec {
    __m128i a, b, c, d;
  };
  using cmp = vec;
  static constexpr bool tables = false;

  static vec load(const unsigned char* p) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    return {_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2),
            _mm_loadu_si128(q + 3)};
  }
  static vec splat(unsigned char byte) {
    const __m128i x = _mm_set1_epi8(static_cast<char>(byte));
    return {x, x, x, x};
  }
  static vec bor(vec x, vec y) {
    return {_mm_or_si128(x.a, y.a), _mm_or_si128(x.b, y.b), _mm_or_si128(x.c, y.c),
            _mm_or_si128(x.d, y.d)};
  }
  static vec band(vec x, vec y) {
    return {_mm_and_si128(x.a, y.a), _mm_and_si128(x.b, y.b), _mm_and_si128(x.c, y.c),
            _mm_and_si128(x.d, y.d)};
  }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) {
    return band({_mm_srli_epi16(x.a, 4), _mm_srli_epi16(x.b, 4), _mm_srli_epi16(x.c, 4),
                 _mm_srli_epi16(x.d, 4)},
                splat(0x0F));
  }
  static cmp eq(vec x, vec y) {
    return {_mm_cmpeq_epi8(x.a, y.a), _mm_cmpeq_epi8(x.b, y.b), _mm_cmpeq_epi8(x.c, y.c),
            _mm_cmpeq_epi8(x.d, y.d)};
  }
  static cmp both(cmp x, cmp y) { return band(x, y); }
  static cmp either(cmp x, cmp y) { return bor(x, y); }
  static bool none(cmp m) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m.a, m.b), _mm_or_si128(m.c, m.d))) == 0;
  }
  static bool all(cmp m) {
    return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(m.a, m.b), _mm_and_si128(m.c, m.d))) ==
           0xFFFF;
  }
  static std::uint64_t bits(cmp m) {
    const auto bits16 = [](__m128i x) {
      return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(x))};
    };
    return bits16(m.a) | bits16(m.b) << 16 | bits16(m.c) << 32 | bits16(m.d) << 48;
  }
  // (Not none(): a movemask reads the top bit of each byte alone.)
  static bool zero(vec x) {
    const __m128i any = _mm_or_si128(_mm_or_si128(x.a, x.b), _mm_or_si128(x.c, x.d));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
  }
  static std::uint64_t nonzero_bits(vec x) { return ~bits(eq(x, splat(0))); }
};

}  // namespace

namespace sse2 {
namespace {
using simd = sse2_simd;
#include "trouve/internal/algorithms/steps.hpp"
}  // namespace
}  // namespace sse2

TROUVE_TARGET_REGION("ssse3")
namespace ssse3 {
namespace {

struct simd : sse2_simd {
  static constexpr bool tables = true;
  static vec table(const unsigned char* t) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return {x, x, x, x};
  }
  static vec lookup(vec t, vec i) {
    return {_mm_shuffle_epi8(t.a, i.a), _mm_shuffle_epi8(t.b, i.b), _mm_shuffle_epi8(t.c, i.c),
            _mm_shuffle_epi8(t.d, i.d)};
  }
};

#include "trouve/internal/algorithms/steps.hpp"

}  // namespace
}  // namespace ssse3
TROUVE_END_TARGET_REGION

constinit const implementation sse2_implementation = sse2::entries();

constinit const implementation ssse3_implementation = [] {
  implementation i = sse2::entries();
  i.tables_scan = ssse3::class_scan;
  i.tables_back_scan = ssse3::class_back_scan;
  return i;
}();

}  // namespace trouve::internal

#endif
