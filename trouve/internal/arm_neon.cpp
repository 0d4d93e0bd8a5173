// 64-bit ARM: NEON, its baseline vector unit, as the vector type of
// steps.hpp: four 16-byte registers. No target region: every 64-bit ARM
// processor has it.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_NEON
#include <arm_neon.h>

namespace trouve::internal::neon {

namespace {

// Gives the step loops 64 byte lanes at a time, held as four 16-byte registers with lane 0 at the
// lowest address. Comparisons yield lanes of 0xFF or 0, which both and either combine, and bits
// turns them into a 64-bit mask whose bit j stands for byte j. Tables are 16 bytes repeated in
// every register, since a lookup reaches only its own register.
struct simd {
  struct vec {
    uint8x16_t v[4];
  };
  using cmp = vec;
  static constexpr bool tables = true;

  static vec load(const unsigned char* p) {
    return {{vld1q_u8(p), vld1q_u8(p + 16), vld1q_u8(p + 32), vld1q_u8(p + 48)}};
  }
  static vec splat(unsigned char b) {
    const uint8x16_t x = vdupq_n_u8(b);
    return {{x, x, x, x}};
  }
  static vec table(const unsigned char* t) {
    const uint8x16_t x = vld1q_u8(t);
    return {{x, x, x, x}};
  }
  static vec bor(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = vorrq_u8(a.v[k], b.v[k]);
    return a;
  }
  static vec band(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = vandq_u8(a.v[k], b.v[k]);
    return a;
  }
  // An index above 15 gives 0, so indices need not be masked for the lookup to stay inside the
  // table.
  static vec lookup(vec t, vec i) {
    for (int k = 0; k < 4; ++k) t.v[k] = vqtbl1q_u8(t.v[k], i.v[k]);
    return t;
  }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  // The shift works on each byte apart, so nothing leaks in from a neighbour: 0xE9 gives 0x0E.
  static vec high_halves(vec x) {
    for (uint8x16_t& v : x.v) v = vshrq_n_u8(v, 4);
    return x;
  }
  static cmp eq(vec a, vec b) {
    for (int k = 0; k < 4; ++k) a.v[k] = vceqq_u8(a.v[k], b.v[k]);
    return a;
  }
  static cmp both(cmp a, cmp b) { return band(a, b); }
  static cmp either(cmp a, cmp b) { return bor(a, b); }
  static bool none(cmp m) {
    return vmaxvq_u8(vorrq_u8(vorrq_u8(m.v[0], m.v[1]), vorrq_u8(m.v[2], m.v[3]))) == 0;
  }
  static bool all(cmp m) {
    return vminvq_u8(vandq_u8(vandq_u8(m.v[0], m.v[1]), vandq_u8(m.v[2], m.v[3]))) == 0xFF;
  }
  // One bit a lane: weigh each lane by its bit and add neighbours until each
  // 16-lane register is two bytes.
  static std::uint64_t bits(cmp m) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t s01 = vpaddq_u8(vandq_u8(m.v[0], weights), vandq_u8(m.v[1], weights));
    const uint8x16_t s23 = vpaddq_u8(vandq_u8(m.v[2], weights), vandq_u8(m.v[3], weights));
    uint8x16_t sum = vpaddq_u8(s01, s23);
    // After this third addition each of the low eight bytes covers eight lanes; their weights
    // differ, so no sum carries. Lane 17 has weight 2 and ends in byte 2, hence bit 17.
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  }
  static bool zero(vec x) { return none(x); }
  static std::uint64_t nonzero_bits(vec x) {
    // Lanes must be all ones before bits weighs them: a 4 in lane 0, masked with weight 1, would
    // vanish.
    for (uint8x16_t& v : x.v) v = vtstq_u8(v, v);
    return bits(x);
  }
};

#include "trouve/internal/steps.hpp"

}  // namespace

}  // namespace trouve::internal::neon

namespace trouve::internal {

// The initialisers are positional, so their order must follow the members of implementation.
const implementation neon_implementation = {
    neon::scan<unfolded>,    neon::scan<folded>,    neon::back_scan<unfolded>,
    neon::back_scan<folded>, neon::exact_scan,      neon::equal_mask,
    neon::class_scan,        neon::class_back_scan, neon::class_scan,
    neon::class_back_scan,   nullptr};

}  // namespace trouve::internal

#endif
