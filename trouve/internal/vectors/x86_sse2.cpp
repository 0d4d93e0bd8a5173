// The x86-64 baseline: the vector type of steps.hpp as four 16-byte SSE2
// registers (quad.hpp). The tables of byte classes need SSSE3's byte shuffle, which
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
#include "trouve/internal/vectors/quad.hpp"
#include "trouve/internal/vectors/target.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

namespace trouve::internal {

namespace {

// What SSE2 does with one register.
struct sse2_ops {
  using reg = __m128i;
  static reg load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static reg splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static reg bor(reg x, reg y) { return _mm_or_si128(x, y); }
  static reg band(reg x, reg y) { return _mm_and_si128(x, y); }
  static reg bxor(reg x, reg y) { return _mm_xor_si128(x, y); }
  static reg eq(reg x, reg y) { return _mm_cmpeq_epi8(x, y); }
  static reg shr4(reg x) { return _mm_srli_epi16(x, 4); }  // the caller masks the lanes
  static bool none(reg x) { return _mm_movemask_epi8(x) == 0; }
  static bool all(reg x) { return _mm_movemask_epi8(x) == 0xFFFF; }
  static bool zero(reg x) { return all(_mm_cmpeq_epi8(x, _mm_setzero_si128())); }
  static std::uint64_t bits(reg a, reg b, reg c, reg d) {
    const auto bits16 = [](reg x) {
      return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(x))};
    };
    return bits16(a) | bits16(b) << 16 | bits16(c) << 32 | bits16(d) << 48;
  }
};

using sse2_simd = quad<sse2_ops>;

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
  static constexpr bool zeroes_top_bit = true;  // lookup(): 0 where i's top bit is set
  static vec table(const unsigned char* t) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return {x, x, x, x};
  }
  static vec lookup(vec t, vec i) { return shuffle(t, i); }
  static vec shuffle(vec t, vec i) {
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
  const implementation tables = ssse3::entries();
  i.tables_scan = tables.tables_scan;
  i.tables_back_scan = tables.tables_back_scan;
  i.map_scan = tables.map_scan;
  i.map_back_scan = tables.map_back_scan;
  i.class_count = tables.class_count;
  i.bucket_scan = tables.bucket_scan;
  i.confirming_bucket_scan = tables.confirming_bucket_scan;
  return i;
}();

}  // namespace trouve::internal

#endif
