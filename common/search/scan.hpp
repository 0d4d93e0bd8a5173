// The vector scans of the search: one interface, one file for each way
// (x86_sse2.cpp, x86_avx2.cpp, x86_avx512.cpp, arm_neon.cpp), and ways.cpp,
// the one place that knows which ways a build and a processor have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/search/filter.hpp"
#include "common/search/search.hpp"

// The processors this build has vector scans for. The scans use the GNU
// dialect (target attributes, the vector intrinsics' headers); other
// compilers get the portable way alone.
#if defined(__GNUC__) && defined(__x86_64__)
#define COMMON_SEARCH_X86 1
#else
#define COMMON_SEARCH_X86 0
#endif
#if defined(__GNUC__) && defined(__aarch64__)
#define COMMON_SEARCH_NEON 1
#else
#define COMMON_SEARCH_NEON 0
#endif

namespace common::search {

// Positions tested by one step of a scan.
inline constexpr std::size_t step_width = 64;

// A step with candidates: bit j of `mask` stands for position at + j, and the
// scan goes on from `next` (at + 64 but for a first step cut short to reach
// an alignment boundary). A mask of 0 means that no position up to the last
// one is a candidate.
struct hit {
  std::size_t at;
  std::uint64_t mask;
  std::size_t next;
};

// A step of 64 positions from `at`.
[[nodiscard]] inline hit full(std::size_t at, std::uint64_t mask) noexcept {
  return {at, mask, at + step_width};
}

// A scan: from position `at`, the first step that holds a candidate, in a
// text of `n` bytes whose last position with room for the pattern is
// `last`. No load reads outside the text. A mask may have bits past `last`;
// the caller ignores them.
using scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                              std::size_t last, const filter& f);

// The first position from which a full vector step would read past a text of
// `n` bytes: full steps start below it. 0 when there is room for none.
[[nodiscard]] inline std::size_t full_steps_end(std::size_t n, const filter& f) noexcept {
  const std::size_t span = f.reach + step_width;
  return n >= span ? n - span + 1 : 0;
}

// The tail of a vector scan, from `at`, where the full steps have ended: the
// last full step again, at `back` (the last position where one fits, below
// `at`), whose `mask` is cut to the positions from `at` on. With it, a text of
// 64 positions or more is scanned by vectors to its end.
[[nodiscard]] inline hit behind(std::size_t at, std::size_t back, std::uint64_t mask) noexcept {
  const std::size_t seen = at - back;
  if (seen >= step_width) return full(at, 0);
  mask = mask >> seen << seen;
  return full(mask != 0 ? back : at, mask);
}

// What is left after the full steps, tested one by one: the first step from
// `at` with a candidate among the positions up to `last`. For the texts too
// short for one full step.
[[nodiscard]] inline hit scan_tail(const unsigned char* text, std::size_t at, std::size_t last,
                                   const filter& f) noexcept {
  for (; at <= last; at += step_width) {
    std::uint64_t mask = 0;
    const std::size_t end = last - at < step_width ? last - at + 1 : step_width;
    for (std::size_t j = 0; j < end; ++j) {
      if (passes(text, at + j, f)) mask |= std::uint64_t{1} << j;
    }
    if (mask != 0) return full(at, mask);
  }
  return full(at, 0);
}

hit scan_sse2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);
hit scan_avx2(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);
hit scan_avx512(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
                const filter& f);
hit scan_neon(const unsigned char* text, std::size_t n, std::size_t at, std::size_t last,
              const filter& f);

// The scan of `how`, which must be available and not PLAIN.
[[nodiscard]] scan_function scan_of(method how) noexcept;

}  // namespace common::search
