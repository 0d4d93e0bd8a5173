// The vector type of steps.hpp as four 16-byte registers, for the
// instruction sets whose registers are 16 bytes (SSE2, NEON): written once
// over the set's operations on one register, `Ops`, which gives
//   reg                            a register
//   reg load(const unsigned char*), splat(unsigned char)
//   reg bor(reg, reg), band(reg, reg), bxor(reg, reg), eq(reg, reg)
//   reg shr4(reg)     a lane's x >> 4 (the caller masks the lanes)
//   bool none(reg)    no lane has its top bit (the lanes of a comparison)
//   bool all(reg)     every lane is 0xFF
//   bool zero(reg)    every lane is 0
//   std::uint64_t bits(reg, reg, reg, reg)   the top bit of each lane, in order
// (Named registers, not an array: a compiler keeps named registers in
// registers at every optimisation level, an array indexed in a loop not
// always: SSE2's scans ran 3.7 times the instructions so at -O2.)
#pragma once

#include <cstdint>

namespace trouve::internal {

template <class Ops>
struct quad {
  using reg = typename Ops::reg;
  struct vec {
    reg a, b, c, d;
  };
  using cmp = vec;
  static constexpr bool tables = false;  // lookup() and table() where the set has a shuffle
  // Whether lookup(t, i) reads the low four bits of i's bytes alone and
  // gives 0 where their top bit is set (x86's byte shuffle; NEON's table
  // gives 0 for any index past 15).
  static constexpr bool zeroes_top_bit = false;

  static vec load(const unsigned char* p) {
    return {Ops::load(p), Ops::load(p + 16), Ops::load(p + 32), Ops::load(p + 48)};
  }
  static vec splat(unsigned char byte) {
    const reg x = Ops::splat(byte);
    return {x, x, x, x};
  }
  static vec bor(vec x, vec y) {
    return {Ops::bor(x.a, y.a), Ops::bor(x.b, y.b), Ops::bor(x.c, y.c), Ops::bor(x.d, y.d)};
  }
  static vec band(vec x, vec y) {
    return {Ops::band(x.a, y.a), Ops::band(x.b, y.b), Ops::band(x.c, y.c), Ops::band(x.d, y.d)};
  }
  static vec bxor(vec x, vec y) {
    return {Ops::bxor(x.a, y.a), Ops::bxor(x.b, y.b), Ops::bxor(x.c, y.c), Ops::bxor(x.d, y.d)};
  }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) {
    return band({Ops::shr4(x.a), Ops::shr4(x.b), Ops::shr4(x.c), Ops::shr4(x.d)}, splat(0x0F));
  }
  static cmp eq(vec x, vec y) {
    return {Ops::eq(x.a, y.a), Ops::eq(x.b, y.b), Ops::eq(x.c, y.c), Ops::eq(x.d, y.d)};
  }
  static cmp both(cmp x, cmp y) { return band(x, y); }
  static cmp either(cmp x, cmp y) { return bor(x, y); }
  static bool none(cmp m) { return Ops::none(Ops::bor(Ops::bor(m.a, m.b), Ops::bor(m.c, m.d))); }
  static bool all(cmp m) { return Ops::all(Ops::band(Ops::band(m.a, m.b), Ops::band(m.c, m.d))); }
  static std::uint64_t bits(cmp m) { return Ops::bits(m.a, m.b, m.c, m.d); }
  static bool zero(vec x) { return Ops::zero(Ops::bor(Ops::bor(x.a, x.b), Ops::bor(x.c, x.d))); }
  static std::uint64_t nonzero_bits(vec x) { return ~bits(eq(x, splat(0))); }
};

}  // namespace trouve::internal
