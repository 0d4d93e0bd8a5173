// 64-bit ARM: NEON, its baseline vector unit, as the vector type of
// steps.hpp: four 16-byte registers (quad.hpp). No target region: every 64-bit ARM
// processor has it.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/vectors/quad.hpp"

#if TROUVE_INTERNAL_NEON
#include <arm_neon.h>

namespace trouve::internal::neon {

namespace {

// What NEON does with one register.
struct neon_ops {
  using reg = uint8x16_t;
  static reg load(const unsigned char* p) { return vld1q_u8(p); }
  static reg splat(unsigned char byte) { return vdupq_n_u8(byte); }
  static reg bor(reg x, reg y) { return vorrq_u8(x, y); }
  static reg band(reg x, reg y) { return vandq_u8(x, y); }
  static reg bxor(reg x, reg y) { return veorq_u8(x, y); }
  static reg eq(reg x, reg y) { return vceqq_u8(x, y); }
  static reg shr4(reg x) { return vshrq_n_u8(x, 4); }
  static bool none(reg x) { return vmaxvq_u8(x) == 0; }
  static bool all(reg x) { return vminvq_u8(x) == 0xFF; }
  static bool zero(reg x) { return none(x); }
  // One bit a lane: weigh each lane by its bit and add neighbours until each
  // register is two bytes.
  static std::uint64_t bits(reg a, reg b, reg c, reg d) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
    const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
    uint8x16_t sum = vpaddq_u8(ab, cd);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  }
};

struct simd : quad<neon_ops> {
  static constexpr bool tables = true;
  static vec table(const unsigned char* t) {
    const uint8x16_t x = vld1q_u8(t);
    return {x, x, x, x};
  }
  static vec lookup(vec t, vec i) {
    return {vqtbl1q_u8(t.a, i.a), vqtbl1q_u8(t.b, i.b), vqtbl1q_u8(t.c, i.c), vqtbl1q_u8(t.d, i.d)};
  }
};

#include "trouve/internal/algorithms/steps.hpp"

}  // namespace

}  // namespace trouve::internal::neon

namespace trouve::internal {

constinit const implementation neon_implementation = neon::entries();

}  // namespace trouve::internal

#endif
