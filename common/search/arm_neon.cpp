// 64-bit ARM: NEON, its baseline vector unit, 16-byte vectors, four to a
// step.
#include "common/search/scan.hpp"

#if COMMON_SEARCH_NEON
#include <arm_neon.h>

namespace common::search {

hit scan_neon(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f) {
  const uint8x16_t b0 = vdupq_n_u8(f.byte[0]);
  const uint8x16_t b1 = vdupq_n_u8(f.byte[1]);
  const uint8x16_t b2 = vdupq_n_u8(f.byte[2]);
  const auto* t0 = text + f.offset[0];
  const auto* t1 = text + f.offset[1];
  const auto* t2 = text + f.offset[2];
  const auto candidates = [&](std::size_t from) {
    return vandq_u8(vandq_u8(vceqq_u8(vld1q_u8(t0 + from), b0), vceqq_u8(vld1q_u8(t1 + from), b1)),
                    vceqq_u8(vld1q_u8(t2 + from), b2));
  };
  // The candidates among the 64 positions from `from`, as a mask.
  const auto step = [&](std::size_t from) -> std::uint64_t {
    const uint8x16_t m0 = candidates(from);
    const uint8x16_t m1 = candidates(from + 16);
    const uint8x16_t m2 = candidates(from + 32);
    const uint8x16_t m3 = candidates(from + 48);
    const uint8x16_t any = vorrq_u8(vorrq_u8(m0, m1), vorrq_u8(m2, m3));
    if (vmaxvq_u8(any) == 0) return 0;
    // One bit a position: weigh each lane by its bit and add neighbours
    // until each 16-lane vector is two bytes.
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t s01 = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
    const uint8x16_t s23 = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
    uint8x16_t sum = vpaddq_u8(s01, s23);
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  };
  const std::size_t end = full_steps_end(n, f);
  for (; at < end; at += step_width) {
    if (const std::uint64_t mask = step(at); mask != 0) return full(at, mask);
  }
  if (at > last || end == 0) return scan_tail(text, at, last, f);
  return behind(at, end - 1, step(end - 1));
}

}  // namespace common::search

#endif
