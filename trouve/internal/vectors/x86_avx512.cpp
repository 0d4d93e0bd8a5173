// x86-64 processors with AVX-512BW: the vector type of steps.hpp as one
// 64-byte register, its comparisons in mask registers; compiled in a target
// region and run only where the processor reports AVX-512BW (ways.cpp).
//
// What AVX-512 does that the others cannot stands here: masked loads, which
// never read a masked-out byte. So the forward scan of a filter is this
// file's own: its first step runs up to a 64-byte boundary and its tail is
// scanned by vectors too, neither reading past the text; its third byte is
// loaded only at the positions where the first two stand, so that it costs
// nothing where there is no candidate and turns down most of the others; and
// where the first byte is rare it tests that byte alone, four aligned steps
// a round, as a memchr would. The byte classes of texts under 64 bytes are
// read by one masked load.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/vectors/target.hpp"

#if TROUVE_INTERNAL_X86
#include <immintrin.h>

TROUVE_TARGET_REGION("avx512f,avx512bw")
// (The type in a namespace of its own, which holds no functions: the
// VBMI way's type below derives from it, and a search by argument-dependent
// lookup from that way's steps.hpp must not find this way's.)
namespace trouve::internal::avx512_type {

struct simd {
  using vec = __m512i;
  using cmp = __mmask64;
  static constexpr bool tables = true;
  static constexpr bool zeroes_top_bit = true;  // lookup(): 0 where i's top bit is set

  static vec load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static vec splat(unsigned char b) { return _mm512_set1_epi8(static_cast<char>(b)); }
  static vec table(const unsigned char* t) {
    // (Masked: the unmasked broadcast starts from an undefined register,
    // which GCC 12 warns of.)
    return _mm512_maskz_broadcast_i32x4(0xFFFF,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  }
  static vec bor(vec a, vec b) { return _mm512_or_si512(a, b); }
  static vec band(vec a, vec b) { return _mm512_and_si512(a, b); }
  static vec bxor(vec a, vec b) { return _mm512_xor_si512(a, b); }
  static vec lookup(vec t, vec i) { return _mm512_shuffle_epi8(t, i); }
  static vec shuffle(vec t, vec i) { return _mm512_shuffle_epi8(t, i); }
  static vec low_halves(vec x) { return band(x, splat(0x0F)); }
  static vec high_halves(vec x) { return band(_mm512_srli_epi16(x, 4), splat(0x0F)); }
  static cmp eq(vec a, vec b) { return _mm512_cmpeq_epi8_mask(a, b); }
  static cmp both(cmp a, cmp b) { return a & b; }
  static cmp either(cmp a, cmp b) { return a | b; }
  static bool none(cmp m) { return m == 0; }
  static bool all(cmp m) { return m == ~cmp{0}; }
  static std::uint64_t bits(cmp m) { return m; }
  // (Masked, as table() is.)
  static vec across(vec x, vec y) { return _mm512_maskz_alignr_epi32(0xFFFF, y, x, 4); }
  template <int K>
  static vec shifted(vec x, vec across) {
    return _mm512_alignr_epi8(across, x, K);
  }
  static bool zero(vec x) { return _mm512_test_epi8_mask(x, x) == 0; }
  static std::uint64_t nonzero_bits(vec x) { return _mm512_test_epi8_mask(x, x); }
};

}  // namespace trouve::internal::avx512_type

namespace trouve::internal::avx512 {

namespace {

using simd = avx512_type::simd;

#include "trouve/internal/algorithms/steps.hpp"

// The filter's bytes over the text, each test by masked loads: the byte at
// `t` for each position of `k` (all of them: ~0) that equals `b` once `l` is
// set.
template <class Compare>
struct masked_filter {
  masked_filter(const unsigned char* text, const filter& f)
      : b{simd::splat(f.byte[0]), simd::splat(f.byte[1]), simd::splat(f.byte[2])},
        l{simd::splat(Compare::folds ? f.loose[0] : 0),
          simd::splat(Compare::folds ? f.loose[1] : 0),
          simd::splat(Compare::folds ? f.loose[2] : 0)},
        t{text + f.offset[0], text + f.offset[1], text + f.offset[2]} {}

  [[nodiscard]] __mmask64 test(int i, __mmask64 k, __m512i x) const {
    if constexpr (Compare::folds) x = _mm512_or_si512(x, l[i]);
    return _mm512_mask_cmpeq_epi8_mask(k, x, b[i]);
  }
  // The positions of the 64 from `from` where the first byte stands, by one
  // load; `t[0] + from` on a 64-byte boundary, so that it never spans two
  // cache lines.
  [[nodiscard]] __mmask64 first(std::size_t from) const {
    return test(0, ~__mmask64{0}, _mm512_load_si512(t[0] + from));
  }
  // `k` cut to the positions where the second byte stands too.
  [[nodiscard]] __mmask64 with_second(__mmask64 k, std::size_t from) const {
    return test(1, k, _mm512_loadu_si512(t[1] + from));
  }
  // The candidates among the 64 positions from `from`, on a boundary.
  [[nodiscard]] __mmask64 candidates(std::size_t from) const {
    return with_second(first(from), from);
  }
  // The candidates among the `count` positions from `from` (1 to 64), by
  // loads of their bytes alone.
  [[nodiscard]] __mmask64 some_candidates(std::size_t from, std::size_t count) const {
    const __mmask64 live = count >= step_width ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
    const __mmask64 k = test(0, live, _mm512_maskz_loadu_epi8(live, t[0] + from));
    return test(1, k, _mm512_maskz_loadu_epi8(live, t[1] + from));
  }
  // `k` cut to the positions where the third byte stands too, loaded at the
  // positions of `k` alone.
  [[nodiscard]] __mmask64 with_third(__mmask64 k, std::size_t from) const {
    return test(2, k, _mm512_maskz_loadu_epi8(k, t[2] + from));
  }

  __m512i b[3], l[3];
  const unsigned char* t[3];
};

template <class Compare>
hit masked_scan(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                const filter& f) {
  const masked_filter<Compare> x(text, f);
  assert(scannable(n, last, f));
  if (at > last) return {at, 0, at};
  // A first step of the positions up to the next 64-byte boundary of t0.
  const std::size_t to_boundary =
      step_width - (reinterpret_cast<std::uintptr_t>(x.t[0] + at) & (step_width - 1));
  if (to_boundary != step_width) {
    const std::size_t count = std::min(to_boundary, last - at + 1);
    if (const __mmask64 k = x.some_candidates(at, count); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return {at, all, at + count};
    }
    at += count;
  }
  const std::size_t end = whole_steps_end(n, last, f);
  if (rare(f)) {
    // The first byte alone, four steps a round; the others only in the
    // steps where the first stands.
    for (; at + 3 * step_width < end; at += 4 * step_width) {
      const __mmask64 firsts[] = {x.first(at), x.first(at + 64), x.first(at + 128),
                                  x.first(at + 192)};
      if ((firsts[0] | firsts[1] | firsts[2] | firsts[3]) == 0) continue;
      for (std::size_t s = 0; s < 4; ++s) {
        const std::size_t from = at + s * step_width;
        const __mmask64 k = x.with_second(firsts[s], from);
        if (k == 0) continue;
        if (const __mmask64 all = x.with_third(k, from); all != 0) {
          return whole_step(from, all, last);
        }
      }
    }
  }
  // Two steps a round, so that the loop costs less than the loads.
  for (; at + step_width < end; at += 2 * step_width) {
    const __mmask64 first = x.candidates(at);
    const __mmask64 second = x.candidates(at + step_width);
    if ((first | second) == 0) continue;
    if (const __mmask64 all = x.with_third(first, at); all != 0) {
      return whole_step(at, all, last);
    }
    const __mmask64 all = x.with_third(second, at + step_width);
    if (all != 0) return whole_step(at + step_width, all, last);
  }
  for (; at < end; at += step_width) {
    if (const __mmask64 k = x.candidates(at); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return whole_step(at, all, last);
    }
  }
  // The positions left, at most 64 (see whole_steps_end); each offset is
  // below the pattern's length, so their bytes lie inside the text.
  for (; at <= last; at += step_width) {
    if (const __mmask64 k = x.some_candidates(at, last - at + 1); k != 0) {
      if (const __mmask64 all = x.with_third(k, at); all != 0) return whole_step(at, all, last);
    }
  }
  return {at, 0, at};
}

// Backwards, the steps of steps.hpp, the third byte always where the first
// two stand: the AVX-512 way is not taken from memory (ways.cpp).
template <class Compare>
hit masked_back_scan(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                     const filter& f) {
  return backward(n, high, last, reach(f), filter_step<Compare, third_when_paired>(text, f));
}

struct classify {
  __m512i x;
  template <class Step>
  std::uint64_t operator()(const Step& step) const {
    return step.classify(x);
  }
};

std::uint64_t class_short(const unsigned char* text, std::size_t n, const detail::byte_class& c) {
  assert(n < step_width);
  const __mmask64 live = (__mmask64{1} << n) - 1;
  return with_class_step(text, c, classify{_mm512_maskz_loadu_epi8(live, text)}) & live;
}

}  // namespace

}  // namespace trouve::internal::avx512
TROUVE_END_TARGET_REGION

// Where the processor has VBMI too (the fourth and fifth Zen generations,
// Intel's from Ice Lake): AVX-512's type and entries, but for the buckets of
// several patterns, whose bytes are looked up in whole tables of 256 entries
// (steps.hpp's whole_buckets_step) by vpermi2b, which looks a byte up in 128
// entries of two registers, where vpshufb takes 16.
TROUVE_TARGET_REGION("avx512f,avx512bw,avx512vbmi")
namespace trouve::internal::avx512vbmi {

namespace {

struct simd : avx512_type::simd {
  static constexpr bool whole_tables = true;
  static vec lookup_low(const vec* t, vec i) {
    return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(i), t[0], i, t[1]);
  }
  static vec lookup_whole(const vec* t, vec i) {
    const vec low = _mm512_permutex2var_epi8(t[0], i, t[1]);
    const vec high = _mm512_permutex2var_epi8(t[2], i, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(i), low, high);
  }
};

#include "trouve/internal/algorithms/steps.hpp"

}  // namespace

}  // namespace trouve::internal::avx512vbmi
TROUVE_END_TARGET_REGION

namespace trouve::internal {

namespace {

constexpr implementation avx512_entries() {
  implementation i = avx512::entries();
  i.scan = avx512::masked_scan<unfolded>;
  i.scan_folded = avx512::masked_scan<folded>;
  i.back_scan = avx512::masked_back_scan<unfolded>;
  i.back_scan_folded = avx512::masked_back_scan<folded>;
  i.class_short = avx512::class_short;
  return i;
}

}  // namespace

constinit const implementation avx512_implementation = avx512_entries();

constinit const implementation avx512vbmi_implementation = [] {
  implementation i = avx512_entries();
  i.bucket_scan = avx512vbmi::bucket_scan<>;
  i.confirming_bucket_scan = avx512vbmi::bucket_scan<true>;
  return i;
}();

}  // namespace trouve::internal

#endif
