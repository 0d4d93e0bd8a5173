// What a kind of processor prefers, by what it is rather than by what it
// reports alone: a feature present is not a feature fast. Two processors
// that report AVX2 alike may run it at full width or as two 128-bit halves,
// and AVX-512 runs at half width before the fifth Zen generation. The table
// below holds one entry a kind, each naming the figures it rests on; the
// first entry that matches the processor is read once (ways.cpp), and the
// last matches every processor. Tests walk every entry, so that each one's
// choices are right on any machine.
#pragma once

#include <cstddef>

#include "trouve/internal/strategy/way.hpp"

namespace trouve::internal {

enum class maker : unsigned char { OTHER, AMD, INTEL };

// A processor as its identification reads: the maker, and the family and
// model with their extended fields added in (x86's leaf 1). Zero on other
// architectures.
struct processor_kind {
  maker made_by = maker::OTHER;
  unsigned family = 0;
  unsigned model = 0;
};

struct preference {
  const char* name;  // the kind of processor, in words
  maker made_by;     // OTHER: any maker
  unsigned family;   // 0: any family
  unsigned first_model;
  unsigned last_model;
  // The widest way worth taking in the caches: a search takes the widest
  // available way up to it.
  way widest;
  // The widest way once the text is read from memory (scan.hpp's
  // read_from_memory).
  way widest_from_memory;
  const char* figures;  // what the entry rests on
};

// The ways, narrowest first: the order in which `widest` caps them.
[[nodiscard]] constexpr int width_rank(way w) noexcept {
  switch (w) {
    case way::PLAIN: return 0;
    case way::SSE2:
    case way::NEON: return 1;
    case way::AVX2: return 2;
    case way::AVX512:
    case way::AVX512VBMI: return 3;
  }
  return 0;
}

inline constexpr preference preferences[] = {
    {"AMD family 26 (fifth Zen generation): AVX-512 at full width", maker::AMD, 26, 0, 255,
     way::AVX512, way::AVX2,
     "bench/README.md, family 26, model 2: AVX-512 over AVX2 1.0 to 1.9 times on prose in "
     "cache; from 16 and 64 MiB the AVX2 way ahead (the AVX-512 loads at one offset of the "
     "filter span two cache lines), and 0.95 of memchr's speed for two bytes against 0.85"},
    {"AMD family 25, models 0x10 to 0x1F (fourth Zen generation): AVX-512 as two 256-bit halves",
     maker::AMD, 25, 0x10, 0x1F, way::AVX512, way::AVX2,
     "not measured: each AVX-512 step does the work of two AVX2 steps in the same time with half "
     "the instructions, and masked loads; from memory as the fifth generation"},
    {"AMD family 25, models 0x60 to 0x7F (fourth Zen generation)", maker::AMD, 25, 0x60, 0x7F,
     way::AVX512, way::AVX2, "as the entry above"},
    {"AMD family 25, models 0xA0 to 0xAF (fourth Zen generation)", maker::AMD, 25, 0xA0, 0xAF,
     way::AVX512, way::AVX2, "as the entry above"},
    {"AMD family 25, other models (third Zen generation): AVX2 at full width, no AVX-512",
     maker::AMD, 25, 0, 255, way::AVX2, way::AVX2,
     "bench/README.md, family 25, model 1: the AVX2 way over SSE2's in cache and from memory"},
    {"AMD family 23 (first and second Zen generations): AVX2 as two 128-bit halves", maker::AMD, 23,
     0, 255, way::AVX2, way::AVX2,
     "the first Zen generation's figures (bench/README.md, family 23, model 1), forced ways side "
     "by side: in cache AVX2 over SSE2 1.0 to 1.6 times on 8 rows of 11 at 128 KiB, and 1.2 to "
     "1.4 times on an 8-byte pattern from 16 KiB to 1 MiB; at 64 MiB at least as fast on 10 rows "
     "of 12. Two halves a vector still cost fewer instructions than two vectors"},
    {"any other processor: the widest way it reports", maker::OTHER, 0, 0, 255, way::AVX512,
     way::AVX2,
     "the fifth Zen generation's figures, the only AVX-512 processor measured; Intel's are not"},
};

// The entry for `p`: the first that matches it.
[[nodiscard]] constexpr const preference& preference_for(const processor_kind& p) noexcept {
  for (const preference& entry : preferences) {
    if (entry.made_by != maker::OTHER && entry.made_by != p.made_by) continue;
    if (entry.family != 0 && entry.family != p.family) continue;
    if (p.model < entry.first_model || p.model > entry.last_model) continue;
    return entry;
  }
  return preferences[std::size(preferences) - 1];
}

// This processor, read once.
[[nodiscard]] const processor_kind& this_processor() noexcept;

// The widest available way that `entry` allows, in the caches and from
// memory: on a processor without it, the widest it has.
[[nodiscard]] way widest_allowed(const preference& entry, bool reading_memory) noexcept;

}  // namespace trouve::internal
