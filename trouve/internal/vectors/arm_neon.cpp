// 64-bit ARM: NEON, its baseline vector unit, as the vector type of
// steps.hpp: four 16-byte registers. No target region: every 64-bit ARM
// processor has it.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"

#if TROUVE_INTERNAL_NEON
#include <arm_neon.h>

namespace trouve::internal::neon {

namespace {

// Four registers. (Named, not an array: a compiler keeps named registers in
// registers at every optimisation level, an array in a loop not always.)
struct simd {
  struct vec {
    uint8x16_t a, b, c, d;
  };
  using cmp = vec;
  static constexpr bool tables = true;

  static vec load(const unsigned char* p) {
    return {vld1q_u8(p), vld1q_u8(p + 16), vld1q_u8(p + 32), vld1q_u8(p + 48)};
  }
  static vec splat(unsigned char byte) {
    const uint8x16_t x = vdupq_n_u8(byte);
    return {x, x, x, x};
  }
  static vec table(const unsigned char* t) {
    const uint8x16_t x = vld1q_u8(t);
    return {x, x, x, x};
  }
  static vec bor(vec x, vec y) {
    return {vorrq_u8(x.a, y.a), vorrq_u8(x.b, y.b), vorrq_u8(x.c, y.c), vorrq_u8(x.d, y.d)};
  }
  static vec band(vec x, vec y) {
    return {vandq_u8(x.a, y.a), vandq_u8(x.b, y.b), vandq_u8(x.c, y.c), vandq_u8(x.d, y.d)};
  }
  static vec lookup(vec t, vec i) {
    return {vqtbl1q_u8(t.a, i.a), vqtbl1q_u8(t.b, i.b), vqtbl1q_u8(t.c, i.c), vqtbl1q_u8(t.d, i.d)};
  }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) {
    return {vshrq_n_u8(x.a, 4), vshrq_n_u8(x.b, 4), vshrq_n_u8(x.c, 4), vshrq_n_u8(x.d, 4)};
  }
  static cmp eq(vec x, vec y) {
    return {vceqq_u8(x.a, y.a), vceqq_u8(x.b, y.b), vceqq_u8(x.c, y.c), vceqq_u8(x.d, y.d)};
  }
  static cmp both(cmp x, cmp y) { return band(x, y); }
  static cmp either(cmp x, cmp y) { return bor(x, y); }
  static bool none(cmp m) {
    return vmaxvq_u8(vorrq_u8(vorrq_u8(m.a, m.b), vorrq_u8(m.c, m.d))) == 0;
  }
  static bool all(cmp m) {
    return vminvq_u8(vandq_u8(vandq_u8(m.a, m.b), vandq_u8(m.c, m.d))) == 0xFF;
  }
  // One bit a lane: weigh each lane by its bit and add neighbours until each
  // 16-lane register is two bytes.
  static std::uint64_t bits(cmp m) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ab = vpaddq_u8(vandq_u8(m.a, weights), vandq_u8(m.b, weights));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(m.c, weights), vandq_u8(m.d, weights));
    uint8x16_t sum = vpaddq_u8(ab, cd);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  }
  static bool zero(vec x) { return none(x); }
  static std::uint64_t nonzero_bits(vec x) {
    return bits({vtstq_u8(x.a, x.a), vtstq_u8(x.b, x.b), vtstq_u8(x.c, x.c), vtstq_u8(x.d, x.d)});
  }
};

#include "trouve/internal/algorithms/steps.hpp"

}  // namespace

}  // namespace trouve::internal::neon

namespace trouve::internal {

constinit const implementation neon_implementation = neon::entries();

}  // namespace trouve::internal

#endif
