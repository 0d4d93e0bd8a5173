// The vector scans of the search: what a scan returns and the types of a
// way's entries, with the helpers of their step loops. The algorithms are
// written once over a vector type (steps.hpp); each way's file
// (x86_sse2.cpp, x86_avx2.cpp, x86_avx512.cpp, arm_neon.cpp) adapts it to
// an instruction set and gives its entries as one `implementation`;
// ways.cpp is the one place that knows which ways a build and a processor
// have.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/trouve.hpp"

// The processors this build has vector scans for. The scans use the GNU
// dialect (target attributes, the vector intrinsics' headers); other
// compilers get the portable way alone, and so does a build with
// TROUVE_NO_VECTORS (the CMake option TROUVE_VECTORS=OFF), which tests it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(TROUVE_NO_VECTORS)
#define TROUVE_INTERNAL_X86 1
#else
#define TROUVE_INTERNAL_X86 0
#endif
#if defined(__GNUC__) && defined(__aarch64__) && !defined(TROUVE_NO_VECTORS)
#define TROUVE_INTERNAL_NEON 1
#else
#define TROUVE_INTERNAL_NEON 0
#endif

namespace trouve::internal {

// Positions tested by one step of a scan.
inline constexpr std::size_t step_width = 64;
static_assert(detail::size_of(step_width, 1) == detail::text_size::SHORT &&
                  detail::size_of(step_width + 1, 1) != detail::text_size::SHORT,
              "a short text is one with room for fewer than a step's positions");

// Texts of detail::from_memory bytes and more are read from memory rather
// than from the caches (trouve.hpp's detail::size_of says what follows):
// there a filter's step tests its third byte by the other of two policies.
using detail::from_memory;

[[nodiscard]] constexpr bool read_from_memory(std::size_t n) noexcept {
  return detail::size_of(n, 1) == detail::text_size::FROM_MEMORY;
}

// When a filter's step tests its third byte: only in the steps where the
// first two stand (in the caches), or in every step, without a branch (from
// memory).
struct third_when_paired {
  static constexpr bool lazy = true;
};
struct third_always {
  static constexpr bool lazy = false;
};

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

// The direct scan, written once for every way (steps.hpp): from position
// `at`, the first position where the m bytes of `pattern` stand, or npos, in
// a text of `n` bytes with at least 64 positions for it (n - m >= 63). Each
// step compares every byte of the pattern with 64 positions at once, and
// stops at the first byte that none of them has. For the texts where the
// filter gives up (nearly every position has its bytes, so candidates are
// everywhere): at most m vector comparisons a step, so linear for patterns
// of at most direct_longest bytes. Up to 16 bytes it beats the two-way search
// even where the pattern matches deep at every position (a periodic pattern
// in a text of its period, where the two-way search moves by the period); at
// 64 it was 0.3 of its speed there. Under a folding, each byte is compared
// in lower case, under the loose bits `t` (loose_none for the exact search).
inline constexpr std::size_t direct_longest = 16;

using direct_function = std::size_t (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                        const unsigned char* pattern, std::size_t m,
                                        const loose_table& t);

// The mask of the 64 bytes from `p` that equal `b` once their bit `bit` is
// set (0, or a loose bit: fold.hpp): bit j for p[j]. All 64 must lie inside
// the text.
using equal_function = std::uint64_t (*)(const unsigned char* p, unsigned char b,
                                         unsigned char bit);

// The scans for a class of bytes (trouve.hpp's detail::byte_class) of the
// kinds BYTES, TABLES and MAP, in a text of at least 64 bytes: forwards, the
// first step with a member among the positions from `at` to the end;
// backwards, the highest among those from `high` down. Every kind tells
// its class exactly, so the mask of the step is its members.
using class_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                    const detail::byte_class& c);
using class_back_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t high,
                                         const detail::byte_class& c);

// The members among all the positions of a text of fewer than 64 bytes,
// by masked loads that read nothing past its end (AVX-512 alone).
using class_short_function = std::uint64_t (*)(const unsigned char* text, std::size_t n,
                                               const detail::byte_class& c);

// The number of members of a class in a text of at least 64 bytes, 64 a
// step; and of the bytes that equal `b` once their bit `bit` is set (any
// length).
using class_count_function = std::size_t (*)(const unsigned char* text, std::size_t n,
                                             const detail::byte_class& c);
using count_function = std::size_t (*)(const unsigned char* text, std::size_t n, unsigned char b,
                                       unsigned char bit);

// The tables of several patterns' fingerprints (strategy/patterns.hpp):
// for each of the `width` bytes of a fingerprint (1 to 5: past 4 from
// memory alone, set_build.cpp), two tables of 16
// bucket bits by the byte's low and its high half. A position is a candidate
// where, for each of the `width` bytes from it, the entries of its halves
// share a bit, and the bits of all of them share one: the fingerprint of a
// pattern of that bucket may stand there. (A pattern shorter than the
// width has every entry of the bytes past its end: any byte passes there.)
struct bucket_tables {
  static constexpr std::size_t most_width = 5;
  unsigned char low[most_width][16] = {};
  unsigned char high[most_width][16] = {};
  std::size_t width = 1;
  // The offsets looked up on a text in the caches, and by the ways whose
  // scan is bound by its arithmetic (steps.hpp): `width`, or fewer where
  // the offsets past them pay only from memory (a set of eight patterns or
  // fewer, fingerprinted by their first bytes: set_build.cpp). Fewer
  // offsets pass more positions, never fewer.
  std::size_t cached_width = 1;
  [[nodiscard]] std::size_t width_for(std::size_t n) const noexcept {
    return read_from_memory(n) ? width : cached_width;
  }
  // What the scan compares a candidate's bucket b with before it hands the
  // candidate over: checks[b] heads (0 to checks_a_bucket), each the bits
  // that some of its patterns share in their first eight bytes: check i
  // (at b * checks_a_bucket + i) passes where the eight bytes from
  // offsets[i] before the fingerprint, masked by masks[i], equal heads[i]
  // (a letter's 0x20 left out under a folding). A bucket of no checks
  // passes every candidate. `confirm`: whether any bucket has checks.
  static constexpr std::size_t checks_a_bucket = 4;
  std::uint64_t heads[8 * checks_a_bucket] = {};
  std::uint64_t masks[8 * checks_a_bucket] = {};
  std::uint32_t offsets[8 * checks_a_bucket] = {};
  unsigned char checks[8] = {};
  bool confirm = false;
  // Whether no byte of 0x80 or more passes at any of the `width` offsets
  // (no entry of a high half 8 to 15), so that a shuffle that turns such
  // bytes into 0 needs no mask to look up the low halves.
  bool low_bytes = false;

  // The same tables whole, for a way that looks a byte up in 256 entries
  // (AVX512VBMI): exact[j][v], the buckets whose patterns may have the byte
  // v at offset j of their fingerprint. The halves pass the cross products
  // of their patterns' halves too (a bucket of "lynx" and "ours" passes
  // "lurs", "oynx"…), which the whole tables do not.
  unsigned char exact[most_width][256] = {};
  // Whether those ways look the set's bytes up in the whole tables: where
  // they pass at most half the positions of ordinary text that the halves
  // pass (set_build.cpp). Their lookup costs more than the halves' (two
  // lookups of 128 entries and a blend, against two of 16): on sets whose
  // tables pass alike, 8 absent patterns of prose in 128 KiB ran 20 GB/s by
  // the whole tables and 25 by the halves (fifth Zen generation).
  bool whole = false;

  // The bucket bits of the position `p`, whose `w` bytes (`width` unless
  // given) lie inside the text, by the halves' tables.
  [[nodiscard]] unsigned bits(const unsigned char* p, std::size_t w = 0) const noexcept {
    unsigned passed = 0xFF;
    for (std::size_t j = 0; j < (w == 0 ? width : w); ++j)
      passed &= low[j][p[j] & 15U] & high[j][p[j] >> 4];
    return passed;
  }
  // The same, by the whole tables.
  [[nodiscard]] unsigned exact_bits(const unsigned char* p, std::size_t w = 0) const noexcept {
    unsigned passed = 0xFF;
    for (std::size_t j = 0; j < (w == 0 ? width : w); ++j) passed &= exact[j][p[j]];
    return passed;
  }
};

// The scan for candidates of bucket tables, forwards: the first step of 64
// positions from `at` with a candidate, among the steps whose `width` bytes
// from each position all lie inside the text; where none has one, a hit
// whose mask is 0 and whose `at` is the first position that no step read.
// A step with candidates writes the bucket bits of its 64 positions to
// `bits`, position j's at bits[j]. The confirming scan leaves out of a
// step's mask the candidates whose buckets' heads all differ from the text
// (none of their patterns can begin there: bucket_tables) and passes over
// a step left with none; a candidate's bits stay as the tables gave them.
using bucket_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                     const bucket_tables& t, unsigned char* bits);

// The scan for the candidates of two patterns at once, each by its own
// exact filter (`two[0]`, `two[1]`), forwards: as scan_function, a
// position a candidate where either filter passes.
using pair_scan_function = hit (*)(const unsigned char* text, std::size_t n, std::size_t at,
                                   std::size_t last, const filter* two);

// A way's entries, as its file gives them; null where it has none.
struct implementation {
  scan_function scan = nullptr;  // a filter's, under each comparison
  scan_function scan_folded = nullptr;
  back_scan_function back_scan = nullptr;
  back_scan_function back_scan_folded = nullptr;
  direct_function direct = nullptr;
  equal_function equal = nullptr;
  class_scan_function class_scan = nullptr;  // a class of bytes
  class_back_scan_function class_back_scan = nullptr;
  // Classes of the kinds TABLES and MAP (SSE2: only with SSSE3's shuffle).
  class_scan_function tables_scan = nullptr;
  class_back_scan_function tables_back_scan = nullptr;
  class_scan_function map_scan = nullptr;
  class_back_scan_function map_back_scan = nullptr;
  class_short_function class_short = nullptr;  // texts under 64 bytes
  class_count_function class_count = nullptr;  // every kind (SSE2: only with SSSE3's shuffle)
  count_function count = nullptr;
  bucket_scan_function bucket_scan = nullptr;  // where the way has tables
  bucket_scan_function confirming_bucket_scan = nullptr;
  pair_scan_function pair_scan = nullptr;
};

// Each way's entries (x86_sse2.cpp and the others).
extern const implementation sse2_implementation;
extern const implementation ssse3_implementation;  // SSE2's, with SSSE3's tables
extern const implementation avx2_implementation;
extern const implementation avx512_implementation;
extern const implementation avx512vbmi_implementation;  // AVX-512's, whole tables for buckets
extern const implementation neon_implementation;

// The entries of `w`, as this processor runs them: the plain way has none
// but the mask of equal bytes; SSE2 has tables only where the processor has
// SSSE3.
[[nodiscard]] const implementation& implementation_of(way w) noexcept;

// The class scans of `w` for `c`, or null where `w` has none.
[[nodiscard]] inline class_scan_function class_scan_of(way w,
                                                       const detail::byte_class& c) noexcept {
  const implementation& i = implementation_of(w);
  switch (c.how) {
    case detail::byte_class::kind::TABLES: return i.tables_scan;
    case detail::byte_class::kind::MAP: return i.map_scan;
    default: return i.class_scan;
  }
}
[[nodiscard]] inline class_back_scan_function class_back_scan_of(
    way w, const detail::byte_class& c) noexcept {
  const implementation& i = implementation_of(w);
  switch (c.how) {
    case detail::byte_class::kind::TABLES: return i.tables_back_scan;
    case detail::byte_class::kind::MAP: return i.map_back_scan;
    default: return i.class_back_scan;
  }
}
// The counts of `w`, or null where it has none.
[[nodiscard]] inline class_count_function class_count_of(way w) noexcept {
  return implementation_of(w).class_count;
}
[[nodiscard]] inline count_function count_of(way w) noexcept { return implementation_of(w).count; }
// The short scan of `w`, or null where it has none.
[[nodiscard]] inline class_short_function class_short_of(way w) noexcept {
  return implementation_of(w).class_short;
}

// The scans of `w`, which must be available and not PLAIN; `folded`, those
// of the folded searches (the exact search's filters have no loose bit).
[[nodiscard]] inline scan_function scan_of(way w, bool folded = false) noexcept {
  const implementation& i = implementation_of(w);
  return folded ? i.scan_folded : i.scan;
}
[[nodiscard]] inline back_scan_function back_scan_of(way w, bool folded = false) noexcept {
  const implementation& i = implementation_of(w);
  return folded ? i.back_scan_folded : i.back_scan;
}
[[nodiscard]] inline direct_function direct_of(way w) noexcept {
  return implementation_of(w).direct;
}
// The mask of equal bytes of `w`, which must be available (any way).
[[nodiscard]] inline equal_function equal_of(way w) noexcept { return implementation_of(w).equal; }

}  // namespace trouve::internal
