// Which ways of scanning this build has, and which this processor can run:
// the one place that knows about processors.
#include "trouve/internal/scan.hpp"

namespace trouve::internal {

namespace {

#if TROUVE_INTERNAL_X86
// Only the two wider x86 methods need a test. Any other value gives true, which is right for SSE2,
// part of the x86-64 baseline, so pass x86 methods alone, as available() does.
bool processor_has(method how) {
  // Read once: the first search pays for it.
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  // Both features are required: the AVX-512 code compares single bytes and loads them under a
  // mask, which are BW instructions, and a processor may report F without BW.
  static const bool avx512 =
      __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
  return how == method::AVX512 ? avx512 : how == method::AVX2 ? avx2 : true;
}
#endif

}  // namespace

bool available(method how) noexcept {
  // There is no default label, so a compiler can warn when a method is added to the enumeration
  // and forgotten here.
  switch (how) {
    case method::PLAIN: return true;
#if TROUVE_INTERNAL_X86
    case method::SSE2:
    case method::AVX2:
    case method::AVX512: return processor_has(how);
#else
    case method::SSE2:
    case method::AVX2:
    case method::AVX512: return false;
#endif
    case method::NEON: return TROUVE_INTERNAL_NEON != 0;
  }
  // Reached only by a value that is none of the enumerators, which counts as unavailable.
  return false;
}

method best() noexcept {
  // Chosen on the first call and kept; the language makes this initialisation safe between
  // threads. The list runs from widest to narrowest and the first available way wins, so its order
  // is the preference: with AVX2 but no AVX-512BW the answer is AVX2.
  static const method chosen = [] {
    for (const method how : {method::AVX512, method::AVX2, method::SSE2, method::NEON}) {
      if (available(how)) return how;
    }
    return method::PLAIN;
  }();
  return chosen;
}

// Null means no vector function is compiled in: for PLAIN, and for the ways of another
// architecture. The processor is not asked here, so a non-null pointer may be called only if
// available() also says yes.
scan_function scan_of(method how) noexcept {
  switch (how) {
#if TROUVE_INTERNAL_X86
    case method::SSE2: return scan_sse2;
    case method::AVX2: return scan_avx2;
    case method::AVX512: return scan_avx512;
#endif
#if TROUVE_INTERNAL_NEON
    case method::NEON: return scan_neon;
#endif
    default: return nullptr;
  }
}

back_scan_function back_scan_of(method how) noexcept {
  switch (how) {
#if TROUVE_INTERNAL_X86
    case method::SSE2: return back_scan_sse2;
    case method::AVX2: return back_scan_avx2;
    case method::AVX512: return back_scan_avx512;
#endif
#if TROUVE_INTERNAL_NEON
    case method::NEON: return back_scan_neon;
#endif
    default: return nullptr;
  }
}

exact_function exact_of(method how) noexcept {
  switch (how) {
#if TROUVE_INTERNAL_X86
    case method::SSE2: return exact_sse2;
    case method::AVX2: return exact_avx2;
    case method::AVX512: return exact_avx512;
#endif
#if TROUVE_INTERNAL_NEON
    case method::NEON: return exact_neon;
#endif
    default: return nullptr;
  }
}

}  // namespace trouve::internal
