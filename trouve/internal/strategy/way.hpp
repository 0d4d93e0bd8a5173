// The ways of scanning a text for candidates, and the one place that chooses
// among them (ways.cpp), so that the project's tests, fuzzers and benchmarks
// can force each way on any processor that has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

enum class way {
  PLAIN,       // no vectors, any processor: memchr on the filter's rarest byte
               // forwards, a loop over the bytes backwards
  SSE2,        // 16-byte vectors: any x86-64
  AVX2,        // 32-byte vectors: x86-64 processors that have AVX2
  AVX512,      // 64-byte vectors and masked loads: x86-64 with AVX-512BW
  AVX512VBMI,  // AVX512's, the buckets of several patterns looked up in
               // whole tables of bytes: x86-64 with AVX-512BW and VBMI
  NEON,        // 16-byte vectors: any 64-bit ARM
};

// Every way, available or not, for tests and benchmarks to walk.
inline constexpr way all_ways[] = {way::PLAIN,  way::SSE2,       way::AVX2,
                                   way::AVX512, way::AVX512VBMI, way::NEON};

// The way's name in lower case: "plain", "sse2", "avx2", "avx512",
// "avx512vbmi", "neon".
[[nodiscard]] const char* name(way w) noexcept;

// Whether this build, on this processor, can scan the way `w`.
[[nodiscard]] bool available(way w) noexcept;

// The fastest way this processor has in the caches (a vector one wherever
// the build has one).
[[nodiscard]] way fastest() noexcept;

// The fastest way this processor has for a text read from memory
// (scan.hpp's read_from_memory): preferences.hpp says where it is not
// the widest.
[[nodiscard]] way fastest_from_memory() noexcept;

// Whether the buckets of several patterns are looked up in whole tables of
// bytes by the way `w` (AVX512VBMI), rather than in tables of half-bytes.
[[nodiscard]] constexpr bool has_whole_tables(way w) noexcept { return w == way::AVX512VBMI; }

enum class direction { FORWARD, BACKWARD };

// The places among the 64 bytes from `p` (all inside the text) of `byte`,
// once their bit `bit` is set (0, or a loose bit: fold.hpp), as bit j for
// p[j], by the fastest way (resolved once a process): for the layers above
// the strategy, which call no way themselves.
[[nodiscard]] std::uint64_t places_of(const unsigned char* p, unsigned char byte,
                                      unsigned char bit) noexcept;

// The way the library takes for a search in direction `d` of a text of `n`
// bytes with the filter `f`: the fastest available on this processor for
// them (ways.cpp says what each choice rests on).
[[nodiscard]] way way_for(direction d, std::size_t n, const filter& f) noexcept;

// The way the library takes for a search in direction `d` of a text of `n`
// bytes for the class of bytes `c`.
[[nodiscard]] way way_for(direction d, std::size_t n, const detail::byte_class& c) noexcept;

}  // namespace trouve::internal
