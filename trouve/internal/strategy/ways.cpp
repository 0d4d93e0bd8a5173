// Which ways of scanning this build has, which this processor can run, and
// which one a search takes: the one place that knows about processors.
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/preferences.hpp"
#include "trouve/internal/strategy/way.hpp"

#if TROUVE_INTERNAL_X86
#include <cpuid.h>
#endif

namespace trouve::internal {

namespace {

#if TROUVE_INTERNAL_X86
// What the processor reports, read once: the first search pays for it.
struct features {
  bool ssse3;
  bool avx2;
  bool avx512;
  bool avx512vbmi;
};

const features& processor() {
  static const features read = [] {
    __builtin_cpu_init();
    return features{
        __builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0,
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0,
        __builtin_cpu_supports("avx512vbmi") != 0};
  }();
  return read;
}
#endif

}  // namespace

const processor_kind& this_processor() noexcept {
  static const processor_kind read = [] {
    processor_kind p;
#if TROUVE_INTERNAL_X86
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return p;
    // The maker's name, in the order ebx, edx, ecx.
    const auto is = [&](unsigned x, unsigned y, unsigned z) { return b == x && d == y && c == z; };
    if (is(0x68747541, 0x69746E65, 0x444D4163)) p.made_by = maker::AMD;    // "AuthenticAMD"
    if (is(0x756E6547, 0x49656E69, 0x6C65746E)) p.made_by = maker::INTEL;  // "GenuineIntel"
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return p;
    // The extended family adds to the family 15, the extended model is the
    // high half of the model of the families 6 and 15 and above.
    const unsigned family = (a >> 8) & 15;
    p.family = family == 15 ? family + ((a >> 20) & 0xFF) : family;
    p.model = (a >> 4) & 15;
    if (family == 6 || family == 15) p.model |= ((a >> 16) & 15) << 4;
#endif
    return p;
  }();
  return read;
}

way widest_allowed(const preference& entry, bool reading_memory) noexcept {
  const int cap = width_rank(reading_memory ? entry.widest_from_memory : entry.widest);
  for (const way w : {way::AVX512VBMI, way::AVX512, way::AVX2, way::SSE2, way::NEON}) {
    if (available(w) && width_rank(w) <= cap) return w;
  }
  return way::PLAIN;
}

namespace {

const preference& preferred() noexcept {
  static const preference& entry = preference_for(this_processor());
  return entry;
}

}  // namespace

// The widest vectors the processor reports, in the caches, up to what its
// kind prefers (preferences.hpp). Each way's step tests two bytes a position
// and a third only where those two stand, so that its cost per byte is
// about two loads and two comparisons a vector: wider is faster wherever
// the processor runs its vectors at full width, and where it splits them in
// halves the figures of preferences.hpp say how far.
way fastest() noexcept {
  static const way chosen = widest_allowed(preferred(), false);
  return chosen;
}

// The way for a text read from memory (scan.hpp), by the same table.
way fastest_from_memory() noexcept {
  static const way chosen = widest_allowed(preferred(), true);
  return chosen;
}

const char* name(way w) noexcept {
  switch (w) {
    case way::PLAIN: return "plain";
    case way::SSE2: return "sse2";
    case way::AVX2: return "avx2";
    case way::AVX512: return "avx512";
    case way::AVX512VBMI: return "avx512vbmi";
    case way::NEON: return "neon";
  }
  return "?";
}

bool available(way w) noexcept {
  switch (w) {
#if TROUVE_INTERNAL_X86
    case way::PLAIN:
    case way::SSE2: return true;
    case way::AVX2: return processor().avx2;
    case way::AVX512: return processor().avx512;
    case way::AVX512VBMI: return processor().avx512 && processor().avx512vbmi;
#else
    case way::PLAIN: return true;
    case way::SSE2:
    case way::AVX2:
    case way::AVX512:
    case way::AVX512VBMI: return false;
#endif
    case way::NEON: return TROUVE_INTERNAL_NEON != 0;
  }
  return false;
}

way way_for(direction d, std::size_t n, const filter& f) noexcept {
  // (Backwards the plain way is a loop over the bytes: the C library has no
  // portable memrchr.)
  // Not where that byte is a letter under a folding: memchr finds one case.
  // In small texts, where the filter's first byte is rare, memchr on it
  // (detail::size_of).
  if (d == direction::FORWARD && detail::size_of(n, 1) <= detail::text_size::SMALL && rare(f) &&
      f.loose[0] == 0) {
    return way::PLAIN;
  }
  // From memory (scan.hpp), the way of preferences.hpp for it.
  return read_from_memory(n) ? fastest_from_memory() : fastest();
}

// Eight bytes a word: a byte of x ^ (b in every byte) is zero where the text
// has b; adding 0x7F to each byte's low seven bits carries into its top bit
// unless they are all zero, and no carry crosses into the next byte.
namespace {

std::uint64_t equal_plain(const unsigned char* p, unsigned char b, unsigned char bit) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t spread = 0x0101010101010101 * b;
  const std::uint64_t loose = 0x0101010101010101 * bit;
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    // Byte i of the word is p[8k + i], whatever the processor's byte order
    // (one load where it is little-endian).
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word |= std::uint64_t{p[8 * k + i]} << (8 * i);
    const std::uint64_t x = (word | loose) ^ spread;
    // The top bit of each byte that is zero in x, then those eight bits
    // gathered into one byte, byte i's as bit i (the products land on
    // distinct bits, so nothing carries).
    const std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
    mask |= ((zero >> 7) * 0x0102040810204080 >> 56) << (8 * k);
  }
  return mask;
}

// The plain way scans nothing: memchr and loops over the bytes (search.cpp,
// sets.cpp) do its work, with the mask of equal bytes above.
constexpr implementation plain_implementation = [] {
  implementation i;
  i.equal = equal_plain;
  return i;
}();

}  // namespace

const implementation& implementation_of(way w) noexcept {
  switch (w) {
#if TROUVE_INTERNAL_X86
    case way::SSE2: return processor().ssse3 ? ssse3_implementation : sse2_implementation;
    case way::AVX2: return avx2_implementation;
    case way::AVX512: return avx512_implementation;
    case way::AVX512VBMI: return avx512vbmi_implementation;
#endif
#if TROUVE_INTERNAL_NEON
    case way::NEON: return neon_implementation;
#endif
    default: return plain_implementation;
  }
}

std::uint64_t places_of(const unsigned char* p, unsigned char byte, unsigned char bit) noexcept {
  static const equal_function equal = equal_of(fastest());
  return equal(p, byte, bit);
}

way way_for(direction d, std::size_t n, const detail::byte_class& c) noexcept {
  // One byte forwards is memchr's: the C library's loop has no set-up to pay.
  if (d == direction::FORWARD && c.how == detail::byte_class::kind::BYTES && c.count == 1 &&
      !c.negated) {
    return way::PLAIN;
  }
  // From memory, as for the substring search (preferences.hpp).
  return read_from_memory(n) ? fastest_from_memory() : fastest();
}

}  // namespace trouve::internal
