// 64-bit ARM: NEON, its baseline vector unit, 16-byte vectors, four to a
// step.
#include "trouve/internal/scan.hpp"

#if TROUVE_INTERNAL_NEON
#include <arm_neon.h>

namespace trouve::internal {

namespace {

// One bit a position of four comparisons' results: weigh each lane by its
// bit and add neighbours until each 16-lane vector is two bytes.
uint64_t bits(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t s01 = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
  const uint8x16_t s23 = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
  uint8x16_t sum = vpaddq_u8(s01, s23);
  sum = vpaddq_u8(sum, sum);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

// `Folded`: the text's bytes have the filter's loose bits set before they
// are compared (fold.hpp), one OR a load.
template <bool Lazy, bool Folded>
class neon_step {
 public:
  neon_step(const unsigned char* text, const filter& f)
      : b0_(vdupq_n_u8(f.byte[0])),
        b1_(vdupq_n_u8(f.byte[1])),
        b2_(vdupq_n_u8(f.byte[2])),
        l0_(vdupq_n_u8(Folded ? f.loose[0] : 0)),
        l1_(vdupq_n_u8(Folded ? f.loose[1] : 0)),
        l2_(vdupq_n_u8(Folded ? f.loose[2] : 0)),
        t0_(text + f.offset[0]),
        t1_(text + f.offset[1]),
        t2_(text + f.offset[2]) {}

  // The candidates among the 64 positions from `at`: the two rarest bytes
  // first, the third, when `Lazy`, only in the steps where those two stand
  // (see streams() in scan.hpp).
  std::uint64_t operator()(std::size_t at) const {
    uint8x16_t m0 = pair(at);
    uint8x16_t m1 = pair(at + 16);
    uint8x16_t m2 = pair(at + 32);
    uint8x16_t m3 = pair(at + 48);
    if constexpr (Lazy) {
      if (vmaxvq_u8(vorrq_u8(vorrq_u8(m0, m1), vorrq_u8(m2, m3))) == 0) return 0;
    }
    m0 = third(m0, at);
    m1 = third(m1, at + 16);
    m2 = third(m2, at + 32);
    m3 = third(m3, at + 48);
    if constexpr (!Lazy) {
      if (vmaxvq_u8(vorrq_u8(vorrq_u8(m0, m1), vorrq_u8(m2, m3))) == 0) return 0;
    }
    return bits(m0, m1, m2, m3);
  }

 private:
  static uint8x16_t load(const unsigned char* t, uint8x16_t loose) {
    if constexpr (Folded) {
      return vorrq_u8(vld1q_u8(t), loose);
    } else {
      static_cast<void>(loose);
      return vld1q_u8(t);
    }
  }
  uint8x16_t pair(std::size_t at) const {
    return vandq_u8(vceqq_u8(load(t0_ + at, l0_), b0_), vceqq_u8(load(t1_ + at, l1_), b1_));
  }
  uint8x16_t third(uint8x16_t m, std::size_t at) const {
    return vandq_u8(m, vceqq_u8(load(t2_ + at, l2_), b2_));
  }

  uint8x16_t b0_, b1_, b2_;
  uint8x16_t l0_, l1_, l2_;
  const unsigned char* t0_;
  const unsigned char* t1_;
  const unsigned char* t2_;
};

// A class of one to three bytes, `Count`, compared directly: the positions
// of any of them, or, `Negated`, of any other byte.
template <int Count, bool Negated>
class neon_bytes {
 public:
  neon_bytes(const unsigned char* text, const detail::byte_class& c)
      : b0_(vdupq_n_u8(c.bytes[0])),
        b1_(vdupq_n_u8(c.bytes[Count > 1 ? 1 : 0])),
        b2_(vdupq_n_u8(c.bytes[Count > 2 ? 2 : 0])),
        t_(text) {}

  std::uint64_t operator()(std::size_t at) const {
    const uint8x16_t m0 = equal(at);
    const uint8x16_t m1 = equal(at + 16);
    const uint8x16_t m2 = equal(at + 32);
    const uint8x16_t m3 = equal(at + 48);
    if constexpr (Negated) {
      if (vminvq_u8(vandq_u8(vandq_u8(m0, m1), vandq_u8(m2, m3))) == 0xFF) return 0;
      return ~bits(m0, m1, m2, m3);
    } else {
      if (vmaxvq_u8(vorrq_u8(vorrq_u8(m0, m1), vorrq_u8(m2, m3))) == 0) return 0;
      return bits(m0, m1, m2, m3);
    }
  }

 private:
  uint8x16_t equal(std::size_t at) const {
    const uint8x16_t x = vld1q_u8(t_ + at);
    uint8x16_t m = vceqq_u8(x, b0_);
    if constexpr (Count > 1) m = vorrq_u8(m, vceqq_u8(x, b1_));
    if constexpr (Count > 2) m = vorrq_u8(m, vceqq_u8(x, b2_));
    return m;
  }

  uint8x16_t b0_, b1_, b2_;
  const unsigned char* t_;
};

// A class looked up in its tables: two table lookups a vector, by the low
// and the high half of each byte, and a test of their intersection.
class neon_tables {
 public:
  neon_tables(const unsigned char* text, const detail::byte_class& c)
      : low_(vld1q_u8(c.low)), high_(vld1q_u8(c.high)), t_(text) {}

  std::uint64_t operator()(std::size_t at) const {
    const uint8x16_t m0 = passed(at);
    const uint8x16_t m1 = passed(at + 16);
    const uint8x16_t m2 = passed(at + 32);
    const uint8x16_t m3 = passed(at + 48);
    if (vmaxvq_u8(vorrq_u8(vorrq_u8(m0, m1), vorrq_u8(m2, m3))) == 0) return 0;
    return bits(m0, m1, m2, m3);
  }

 private:
  // All ones where the byte passes.
  uint8x16_t passed(std::size_t at) const {
    const uint8x16_t x = vld1q_u8(t_ + at);
    const uint8x16_t low = vqtbl1q_u8(low_, vandq_u8(x, vdupq_n_u8(0x0F)));
    const uint8x16_t high = vqtbl1q_u8(high_, vshrq_n_u8(x, 4));
    return vtstq_u8(low, high);
  }

  uint8x16_t low_, high_;
  const unsigned char* t_;
};

}  // namespace

namespace {

template <bool Folded>
TROUVE_INTERNAL_INLINE hit forward_neon(const unsigned char* text, std::size_t n, std::size_t at,
                                        std::size_t last, const filter& f) {
  return with_filter_step<neon_step, Folded>(
      text, n, f, [&](const auto& step) { return forward(n, at, last, reach(f), step); });
}

template <bool Folded>
TROUVE_INTERNAL_INLINE hit backward_neon(const unsigned char* text, std::size_t n, std::size_t high,
                                         std::size_t last, const filter& f) {
  return with_filter_step<neon_step, Folded>(
      text, n, f, [&](const auto& step) { return backward(n, high, last, reach(f), step); });
}

}  // namespace

hit scan_neon(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f) {
  return forward_neon<false>(text, n, at, last, f);
}

hit scan_neon_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter& f) {
  return forward_neon<true>(text, n, at, last, f);
}

hit back_scan_neon(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f) {
  return backward_neon<false>(text, n, high, last, f);
}

hit back_scan_neon_folded(const unsigned char* text, std::size_t n, std::size_t high,
                          std::size_t last, const filter& f) {
  return backward_neon<true>(text, n, high, last, f);
}

std::uint64_t equal_neon(const unsigned char* p, unsigned char b, unsigned char bit) {
  const uint8x16_t byte = vdupq_n_u8(b);
  const uint8x16_t loose = vdupq_n_u8(bit);
  const auto equal = [&](const unsigned char* q) {
    return vceqq_u8(vorrq_u8(vld1q_u8(q), loose), byte);
  };
  return bits(equal(p), equal(p + 16), equal(p + 32), equal(p + 48));
}

std::size_t exact_neon(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m, const loose_table& t) {
  return exact(text, n, at, pattern, m, t, equal_neon);
}

hit class_scan_neon(const unsigned char* text, std::size_t n, std::size_t at,
                    const detail::byte_class& c) {
  return with_class_step<neon_bytes, neon_tables>(
      text, c, [&](const auto& step) { return class_forward(text, n, at, step); });
}

hit class_back_scan_neon(const unsigned char* text, std::size_t n, std::size_t high,
                         const detail::byte_class& c) {
  return with_class_step<neon_bytes, neon_tables>(
      text, c, [&](const auto& step) { return class_backward(text, n, high, step); });
}

}  // namespace trouve::internal

#endif
