// The first-occurrence search behind common::index, with its ways of
// scanning named, so that the tests, the fuzzers and the benchmarks can drive
// each of them on any processor that has it. Callers use common::index.
#pragma once

#include <cstddef>
#include <string_view>

namespace common::search {

inline constexpr std::size_t npos = std::string_view::npos;

// How the text is scanned for candidates (see search.cpp).
enum class method {
  PLAIN,   // memchr on the pattern's rarest byte: any processor
  SSE2,    // 16-byte vectors: any x86-64
  AVX2,    // 32-byte vectors: x86-64 processors that have AVX2
  AVX512,  // 64-byte vectors and masked loads: x86-64 with AVX-512BW
  NEON,    // 16-byte vectors: any 64-bit ARM
};

// Every method, available or not, for tests and benchmarks to walk.
inline constexpr method all_methods[] = {method::PLAIN, method::SSE2, method::AVX2, method::AVX512,
                                         method::NEON};

// The method's name in lower case: "plain", "sse2", "avx2", "avx512", "neon".
[[nodiscard]] const char* name(method how) noexcept;

// Whether this build, on this processor, can scan with `how`.
[[nodiscard]] bool available(method how) noexcept;

// The fastest available method: the one common::index uses.
[[nodiscard]] method best() noexcept;

// What one search did, so that tests can check its bound on the work.
struct trace {
  std::size_t candidates = 0;       // positions that passed the filter
  std::size_t charged = 0;          // the work charged for them (see search.cpp)
  std::size_t fell_back_at = npos;  // where the linear search took over, if it did
  std::size_t revisits = 0;         // candidates compared again, or out of order
};

// Returns the offset (from 0) where the first occurrence of `pattern` in
// `text` begins, or npos. `pattern` must not be empty and `how` must be
// available. Linear in text.size() + pattern.size() on every input.
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern, method how,
                               trace* record = nullptr) noexcept;

// The same with the fastest available method: what common::index calls.
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern) noexcept;

}  // namespace common::search
