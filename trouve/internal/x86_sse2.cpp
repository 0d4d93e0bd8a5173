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

#include "trouve/internal/scan.hpp"
#include "trouve/internal/target.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

// Four registers, and what SSE2 does with them.
struct sse2_simd {
  struct vec {
    __m128i v[4];
  };
  using cmp = vec;
  static constexpr bool tables = false;

  static vec load(const unsigned char* p) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    return {{_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2),
             _mm_loadu_si128(q + 3)}};
  }
  static vec splat(unsigned char b) {
    const __m128i x = _mm_set1_epi8(static_cast<char>(b));
    return {{x, x, x, x}};
  }
  static vec table(const unsigned char* t) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return {{x, x, x, x}};
  }
  static vec bor(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = _mm_or_si128(a.v[k], b.v[k]);
    return a;
  }
  static vec band(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = _mm_and_si128(a.v[k], b.v[k]);
    return a;
  }
  static vec lookup(vec t, vec i);  // SSSE3's: ssse3_simd below
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) {
    for (__m128i& v : x.v) v = _mm_srli_epi16(v, 4);
    return band(x, splat(0x0F));
  }
  static cmp eq(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = _mm_cmpeq_epi8(a.v[k], b.v[k]);
    return a;
  }
  static cmp both(cmp a, cmp b) { return band(a, b); }
  static cmp either(cmp a, cmp b) { return bor(a, b); }
  static bool none(cmp m) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m.v[0], m.v[1]),
                                          _mm_or_si128(m.v[2], m.v[3]))) == 0;
  }
  static bool all(cmp m) {
    return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(m.v[0], m.v[1]),
                                           _mm_and_si128(m.v[2], m.v[3]))) == 0xFFFF;
  }
  static std::uint64_t bits(cmp m) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(m.v[k]))} << (16 * k);
    }
    return mask;
  }
  // (Not none(): a movemask reads the top bit of each byte alone.)
  static bool zero(vec x) {
    const __m128i any = _mm_or_si128(_mm_or_si128(x.v[0], x.v[1]), _mm_or_si128(x.v[2], x.v[3]));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
  }
  static std::uint64_t nonzero_bits(vec x) { return ~bits(eq(x, splat(0))); }
};

}  // namespace

namespace sse2 {
namespace {
using simd = sse2_simd;
#include "trouve/internal/steps.hpp"
}  // namespace
}  // namespace sse2

TROUVE_TARGET_REGION("ssse3")
namespace ssse3 {
namespace {

struct simd : sse2_simd {
  static constexpr bool tables = true;
  static vec lookup(vec t, vec i) {
    for (int k = 0; k < 4; ++k) t.v[k] = _mm_shuffle_epi8(t.v[k], i.v[k]);
    return t;
  }
};

#include "trouve/internal/steps.hpp"

}  // namespace
}  // namespace ssse3
TROUVE_END_TARGET_REGION

const implementation sse2_implementation = {
    sse2::scan<unfolded>,    sse2::scan<folded>,   sse2::back_scan<unfolded>,
    sse2::back_scan<folded>, sse2::exact_scan,     sse2::equal_mask,
    sse2::class_scan,        sse2::class_back_scan, nullptr,
    nullptr,                 nullptr};

const implementation ssse3_implementation = {
    sse2::scan<unfolded>,    sse2::scan<folded>,    sse2::back_scan<unfolded>,
    sse2::back_scan<folded>, sse2::exact_scan,      sse2::equal_mask,
    sse2::class_scan,        sse2::class_back_scan, ssse3::class_scan,
    ssse3::class_back_scan,  nullptr};

}  // namespace trouve::internal

#endif
