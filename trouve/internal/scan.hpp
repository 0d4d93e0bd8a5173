// The vector scans of the search: one interface, the step loops written once
// here, and one file for each way (x86_sse2.cpp, x86_avx2.cpp,
// x86_avx512.cpp, arm_neon.cpp) that says how a step turns 64 positions into
// a mask; ways.cpp is the one place that knows which ways a build and a
// processor have.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "trouve/internal/bytes.hpp"
#include "trouve/internal/filter.hpp"
#include "trouve/internal/fold.hpp"
#include "trouve/internal/way.hpp"
#include "trouve/trouve.hpp"

// The processors this build has vector scans for. The scans use the GNU
// dialect (target attributes, the vector intrinsics' headers); other
// compilers get the portable way alone.
#if defined(__GNUC__) && defined(__x86_64__)
#define TROUVE_INTERNAL_X86 1
#else
#define TROUVE_INTERNAL_X86 0
#endif
#if defined(__GNUC__) && defined(__aarch64__)
#define TROUVE_INTERNAL_NEON 1
#else
#define TROUVE_INTERNAL_NEON 0
#endif

namespace trouve::internal {

// Positions tested by one step of a scan.
inline constexpr std::size_t step_width = 64;

// Texts from this size on are read from memory rather than from the caches
// (the last level of this project's machines holds 8 to 32 MiB). There a
// step tests its three bytes without a branch: a branch on the first two,
// which saves the third's load in the caches, costs far more than the load
// once the text streams from memory, wherever the first two often stand
// together ("ua" in 14 % of the steps on French prose: 0.5 of memchr's
// speed with the branch, 0.88 without, on 64 MiB with AVX2). So every way's
// step has both forms, `Lazy` or not, and its scans pick by the text's size.
inline constexpr std::size_t from_memory = std::size_t{8} << 20;

[[nodiscard]] inline bool streams(std::size_t n) noexcept { return n >= from_memory; }

// A step with candidates: bit j of `mask` stands for position at + j, and
// only positions inside the range the scan was given have a bit. A forward
// scan goes on from `next` (at + 64 but for a first step cut short to reach
// an alignment boundary); a backward one goes on below `at`. A mask of 0
// means that no position is left with a candidate.
struct hit {
  std::size_t at;
  std::uint64_t mask;
  std::size_t next;
};

// The step of 64 positions from `at`, its mask cut to the positions up to
// `last`.
[[nodiscard]] inline hit whole_step(std::size_t at, std::uint64_t mask, std::size_t last) noexcept {
  if (last - at < step_width - 1) mask &= (std::uint64_t{1} << (last - at + 1)) - 1;
  return {at, mask, at + step_width};
}

// A forward scan: the first step that holds a candidate among the positions
// from `at` to `last`, in a text of `n` bytes. Preconditions: at least 64
// positions up to `last` (last >= 63), and a pattern that fits at `last`,
// the filter's offsets inside it (reach(f) <= n - 1 - last). No load then
// reads outside the text, wherever `at` and `last` lie.
using scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                              std::size_t last, const filter& f);

// A backward scan: the first step (the highest) that holds a candidate among
// the positions from `high` down to 0; its mask has no bit above `high`.
// Preconditions: those of a forward scan, and high <= last.
using back_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t high,
                                   std::size_t last, const filter& f);

// Whether a scan may run: what the preconditions above ask.
// `ahead` is how far past a position a step reads: reach(f) for a filter, 0
// for a byte set.
[[nodiscard]] inline bool scannable(std::size_t n, std::size_t last, std::size_t ahead) noexcept {
  return last + 1 >= step_width && last < n && ahead <= n - 1 - last;
}
[[nodiscard]] inline bool scannable(std::size_t n, std::size_t last, const filter& f) noexcept {
  return scannable(n, last, reach(f));
}

// The first position from which no whole step is needed, or could be read:
// whole steps start below it. A step from p reads up to p + reach + 63, so
// they stop before the text's end does; and they stop past `last`, where no
// position is asked for. Under the scans' preconditions it is above every
// position of the range but the last 63 at most.
[[nodiscard]] inline std::size_t whole_steps_end(std::size_t n, std::size_t last,
                                                 std::size_t ahead) noexcept {
  const std::size_t span = ahead + step_width;
  return std::min(n >= span ? n - span + 1 : 0, last + 1);
}
[[nodiscard]] inline std::size_t whole_steps_end(std::size_t n, std::size_t last,
                                                 const filter& f) noexcept {
  return whole_steps_end(n, last, reach(f));
}

// The tail of a forward scan, from `at`, where the whole steps have ended:
// the last whole step again, at `back` (the last position where one fits,
// below `at` and less than 64 before it), its `mask` cut to the positions
// from `at` to `last`.
[[nodiscard]] inline hit tail_step(std::size_t at, std::size_t back, std::uint64_t mask,
                                   std::size_t last) noexcept {
  assert(back < at && at - back < step_width);
  const std::size_t seen = at - back;
  mask = mask >> seen << seen;
  return mask != 0 ? whole_step(back, mask, last) : hit{at, 0, at};
}

// The step loops, written once for every way and for the filters and the
// byte sets alike. `step(at)` is the mask of the candidates among the 64
// positions from `at`, for any `at` at which a whole step fits; a step reads
// up to `ahead` + 63 bytes past `at`. Inlined into each way's scan, which is compiled for its
// processor, so that the step is inlined there too.
template <class Step>
TROUVE_INTERNAL_INLINE hit forward(std::size_t n, std::size_t at, std::size_t last,
                                   std::size_t ahead, const Step& step) noexcept {
  assert(scannable(n, last, ahead));
  const std::size_t end = whole_steps_end(n, last, ahead);
  for (; at < end; at += step_width) {
    // Cut to `last`, a mask of 0 means that every position left is past it.
    if (const std::uint64_t mask = step(at); mask != 0) return whole_step(at, mask, last);
  }
  if (at > last) return {at, 0, at};
  const std::size_t back = last + 1 - step_width;  // the last step whole, up to `last`
  return tail_step(at, back, step(back), last);
}

template <class Step>
TROUVE_INTERNAL_INLINE hit backward([[maybe_unused]] std::size_t n, std::size_t high,
                                    [[maybe_unused]] std::size_t last,
                                    [[maybe_unused]] std::size_t ahead, const Step& step) noexcept {
  assert(scannable(n, last, ahead) && high <= last);
  // Positions below `top` are left. Two steps a round, so that the loop
  // costs less than the loads.
  std::size_t top = high + 1;
  for (; top >= 2 * step_width; top -= 2 * step_width) {
    const std::uint64_t upper = step(top - step_width);
    const std::uint64_t lower = step(top - 2 * step_width);
    if ((upper | lower) == 0) continue;
    if (upper != 0) return {top - step_width, upper, top - step_width};
    return {top - 2 * step_width, lower, top - 2 * step_width};
  }
  for (; top >= step_width; top -= step_width) {
    const std::size_t at = top - step_width;
    if (const std::uint64_t mask = step(at); mask != 0) return {at, mask, at};
  }
  if (top == 0) return {0, 0, 0};
  // The lowest step again, cut to the positions below `top`.
  return {0, step(0) & ((std::uint64_t{1} << top) - 1), 0};
}

// `run(step)` with the way's step for the filter `f` in a text of `n` bytes:
// `Step<Lazy, Folded>`, made as `(text, f)`, lazy on the third byte but from
// memory (streams()). `Folded`: the step sets the text's loose bits before
// it compares, for the folded searches (whose filters may have a loose bit);
// the exact search's steps have no such operation.
template <template <bool, bool> class Step, bool Folded, class Run>
TROUVE_INTERNAL_INLINE hit with_filter_step(const unsigned char* text, std::size_t n,
                                            const filter& f, const Run& run) noexcept {
  return streams(n) ? run(Step<false, Folded>(text, f)) : run(Step<true, Folded>(text, f));
}

// The scans for classes of bytes, whose steps read no byte ahead: after a
// first step from `at` (or below `high` + 1), the steps start at 64-byte
// boundaries of memory, so that no load spans two cache lines (a step across
// two costs about twice as much once the text streams from memory). The
// positions between were in the first step.
template <class Step>
TROUVE_INTERNAL_INLINE hit class_forward(const unsigned char* text, std::size_t n, std::size_t at,
                                         const Step& step) noexcept {
  if (at + step_width <= n) {
    if (const std::uint64_t mask = step(at); mask != 0) return whole_step(at, mask, n - 1);
    at += step_width - (reinterpret_cast<std::uintptr_t>(text + at) & (step_width - 1));
  }
  // Four steps a round, so that the loop costs less than the comparisons
  // (a step of one to three bytes is a load and a comparison a byte).
  for (; at + 4 * step_width <= n; at += 4 * step_width) {
    const std::uint64_t m0 = step(at);
    const std::uint64_t m1 = step(at + step_width);
    const std::uint64_t m2 = step(at + 2 * step_width);
    const std::uint64_t m3 = step(at + 3 * step_width);
    if ((m0 | m1 | m2 | m3) == 0) continue;
    if (m0 != 0) return whole_step(at, m0, n - 1);
    if (m1 != 0) return whole_step(at + step_width, m1, n - 1);
    if (m2 != 0) return whole_step(at + 2 * step_width, m2, n - 1);
    return whole_step(at + 3 * step_width, m3, n - 1);
  }
  return forward(n, at, n - 1, 0, step);
}

template <class Step>
TROUVE_INTERNAL_INLINE hit class_backward(const unsigned char* text, std::size_t n,
                                          std::size_t high, const Step& step) noexcept {
  std::size_t top = high + 1;  // positions below `top` are left
  if (top >= step_width) {
    if (const std::uint64_t mask = step(top - step_width); mask != 0) {
      return {top - step_width, mask, top - step_width};
    }
    top -= reinterpret_cast<std::uintptr_t>(text + top) & (step_width - 1);
    if (top == 0) return {0, 0, 0};
  }
  return backward(n, top - 1, n - 1, 0, step);
}

// The exact scan, written once for every way: from position `at`, the first
// position where the m bytes of `pattern` stand, or npos, in a text of `n`
// bytes with at least 64 positions for it (n - m >= 63). Each step compares
// every byte of the pattern with 64 positions at once, and stops at the first
// byte that none of them has. For the texts where the filter gives up (nearly
// every position has its bytes, so candidates are everywhere): at most m
// vector comparisons a step, so linear for patterns of at most exact_longest
// bytes. Up to 16 bytes it beats the two-way search even where the pattern
// matches deep at every position (a periodic pattern in a text of its
// period, where the two-way search moves by the period); at 64 it was 0.3 of
// its speed there. `equal(p, b)` is the mask of the 64 bytes from p that
// equal b.
inline constexpr std::size_t exact_longest = 16;

// Under a folding, each byte is compared in lower case, under the loose bits
// `t` (loose_none for the exact search).
template <class Equal>
TROUVE_INTERNAL_INLINE std::size_t exact(const unsigned char* text, std::size_t n, std::size_t at,
                                         const unsigned char* pattern, std::size_t m,
                                         const loose_table& t, const Equal& equal) noexcept {
  assert(m >= 2 && m <= exact_longest && m <= n && n - m + 1 >= step_width);
  const std::size_t last = n - m;
  unsigned char bytes[exact_longest];
  for (std::size_t i = 0; i < m; ++i) bytes[i] = lower(pattern[i], t);
  const auto step = [&](std::size_t from, std::uint64_t mask) {
    for (std::size_t i = 0; i < m && mask != 0; ++i) {
      mask &= equal(text + from + i, bytes[i], t[bytes[i]]);
    }
    return mask;
  };
  for (; at + step_width <= last + 1; at += step_width) {
    if (const std::uint64_t mask = step(at, ~std::uint64_t{0}); mask != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  if (at > last) return npos;
  // The positions left, fewer than 64: the last whole step again, cut to them.
  const std::size_t back = last + 1 - step_width;
  const std::uint64_t mask = step(back, ~std::uint64_t{0} << (at - back));
  return mask == 0 ? npos : back + static_cast<std::size_t>(std::countr_zero(mask));
}

using exact_function = std::size_t (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                       const unsigned char* pattern, std::size_t m,
                                       const loose_table& t);

// The mask of the 64 bytes from `p` that equal `b` once their bit `bit` is
// set (0, or a loose bit: fold.hpp): bit j for p[j]. All 64 must lie inside
// the text.
using equal_function = std::uint64_t (*)(const unsigned char* p, unsigned char b,
                                         unsigned char bit);

std::uint64_t equal_plain(const unsigned char* p, unsigned char b, unsigned char bit);
std::uint64_t equal_sse2(const unsigned char* p, unsigned char b, unsigned char bit);
std::uint64_t equal_avx2(const unsigned char* p, unsigned char b, unsigned char bit);
std::uint64_t equal_avx512(const unsigned char* p, unsigned char b, unsigned char bit);
std::uint64_t equal_neon(const unsigned char* p, unsigned char b, unsigned char bit);

hit scan_sse2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);
hit scan_sse2_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter& f);
hit scan_avx2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);
hit scan_avx2_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter& f);
hit scan_avx512(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                const filter& f);
hit scan_avx512_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                       const filter& f);
hit scan_neon(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);
hit scan_neon_folded(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                     const filter& f);
hit back_scan_sse2(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f);
hit back_scan_sse2_folded(const unsigned char* text, std::size_t n, std::size_t high,
                          std::size_t last, const filter& f);
hit back_scan_avx2(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f);
hit back_scan_avx2_folded(const unsigned char* text, std::size_t n, std::size_t high,
                          std::size_t last, const filter& f);
hit back_scan_avx512(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                     const filter& f);
hit back_scan_avx512_folded(const unsigned char* text, std::size_t n, std::size_t high,
                            std::size_t last, const filter& f);
hit back_scan_neon(const unsigned char* text, std::size_t n, std::size_t high, std::size_t last,
                   const filter& f);
hit back_scan_neon_folded(const unsigned char* text, std::size_t n, std::size_t high,
                          std::size_t last, const filter& f);

std::size_t exact_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m, const loose_table& t);
std::size_t exact_avx2(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m, const loose_table& t);
std::size_t exact_avx512(const unsigned char* text, std::size_t n, std::size_t at,
                         const unsigned char* pattern, std::size_t m, const loose_table& t);
std::size_t exact_neon(const unsigned char* text, std::size_t n, std::size_t at,
                       const unsigned char* pattern, std::size_t m, const loose_table& t);

// The scans for a class of bytes (trouve.hpp's detail::byte_class) of the
// kinds bytes and tables, in a text of at least 64 bytes: forwards, the
// first step with a candidate among the positions from `at` to the end;
// backwards, the highest among those from `high` down. Where the class's
// tables are not exact, a candidate may be no member.
using class_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                    const detail::byte_class& c);
using class_back_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t high,
                                         const detail::byte_class& c);

// `run(step)` with the way's step for the class `c`: `Bytes<count,
// negated>` for one to three bytes compared directly, `Tables` for the
// tables. Each is made as `(text, c)`. Written once so that every way takes
// its steps from the class the same way. A way whose tables' step needs a
// target of its own passes `no_tables` and calls that step itself.
struct no_tables {};

template <template <int, bool> class Bytes, class Tables, class Run>
TROUVE_INTERNAL_INLINE hit with_class_step(const unsigned char* text, const detail::byte_class& c,
                                           const Run& run) noexcept {
  assert(c.how == detail::byte_class::kind::BYTES || c.how == detail::byte_class::kind::TABLES);
  if constexpr (!std::is_same_v<Tables, no_tables>) {
    if (c.how == detail::byte_class::kind::TABLES) return run(Tables(text, c));
  }
  switch (c.count + (c.negated ? 3 : 0)) {
    case 1: return run(Bytes<1, false>(text, c));
    case 2: return run(Bytes<2, false>(text, c));
    case 3: return run(Bytes<3, false>(text, c));
    case 4: return run(Bytes<1, true>(text, c));
    case 5: return run(Bytes<2, true>(text, c));
    default: return run(Bytes<3, true>(text, c));
  }
}

hit class_scan_sse2(const unsigned char* text, std::size_t n, std::size_t at,
                    const detail::byte_class& c);
hit class_scan_avx2(const unsigned char* text, std::size_t n, std::size_t at,
                    const detail::byte_class& c);
hit class_scan_avx512(const unsigned char* text, std::size_t n, std::size_t at,
                      const detail::byte_class& c);
hit class_scan_neon(const unsigned char* text, std::size_t n, std::size_t at,
                    const detail::byte_class& c);
hit class_back_scan_sse2(const unsigned char* text, std::size_t n, std::size_t high,
                         const detail::byte_class& c);
hit class_back_scan_avx2(const unsigned char* text, std::size_t n, std::size_t high,
                         const detail::byte_class& c);
hit class_back_scan_avx512(const unsigned char* text, std::size_t n, std::size_t high,
                           const detail::byte_class& c);
hit class_back_scan_neon(const unsigned char* text, std::size_t n, std::size_t high,
                         const detail::byte_class& c);

// The candidates among all the positions of a text of fewer than 64 bytes,
// by masked loads that read nothing past its end (AVX-512 alone).
using class_short_function = std::uint64_t (*)(const unsigned char* text, std::size_t n,
                                               const detail::byte_class& c);
std::uint64_t class_short_avx512(const unsigned char* text, std::size_t n,
                                 const detail::byte_class& c);
// The short scan of `w`, or null where it has none.
[[nodiscard]] class_short_function class_short_of(way w) noexcept;

// The class scans of `w` for `c`, or null where `w` has none: the plain
// way, and the SSE2 way for tables on a processor without SSSE3 (whose
// byte shuffle the tables' lookups are).
[[nodiscard]] class_scan_function class_scan_of(way w, const detail::byte_class& c) noexcept;
[[nodiscard]] class_back_scan_function class_back_scan_of(way w,
                                                          const detail::byte_class& c) noexcept;

// The scans of `w`, which must be available and not PLAIN; `folded`, those
// of the folded searches (the exact search's filters have no loose bit).
[[nodiscard]] scan_function scan_of(way w, bool folded = false) noexcept;
[[nodiscard]] back_scan_function back_scan_of(way w, bool folded = false) noexcept;
[[nodiscard]] exact_function exact_of(way w) noexcept;
// The mask of equal bytes of `w`, which must be available (any way).
[[nodiscard]] equal_function equal_of(way w) noexcept;

}  // namespace trouve::internal
