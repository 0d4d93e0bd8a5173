// The search behind trouve.hpp, with its ways of scanning named, so that the
// project's tests, fuzzers and benchmarks can drive each of them on any
// processor that has it, and count its work. Internal: not installed, and no
// part of the library's interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "trouve/internal/filter.hpp"
#include "trouve/internal/two_way.hpp"

namespace trouve::internal {

inline constexpr std::size_t npos = std::string_view::npos;

// How the text is scanned for candidates (see search.cpp).
enum class method {
  PLAIN,   // memchr on the pattern's rarest byte (a plain loop backwards): any processor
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

// The fastest available method: the one the library uses but on texts where
// another is known to run faster (see search.cpp).
[[nodiscard]] method best() noexcept;

// What searches did, so that tests can check their bound on the work. Each
// search adds to it, so that one record can follow a whole iteration.
struct trace {
  std::size_t candidates = 0;        // positions that passed the filter, and
  std::size_t charged = 0;           // the work charged for them (see search.cpp), since
                                     // the filter in use took over
  std::size_t fell_back_at = npos;   // where the last linear search took over, if one did:
                                     // forwards the first position left to it, backwards
                                     // the position above the last one left to it
  std::size_t refiltered_at = npos;  // where the last second filter took over, if one did:
                                     // the first position left to it (forwards only)
  std::size_t revisits = 0;          // candidates compared again, or out of order
};

// A pattern made ready once for many searches: what a trouve::finder holds.
// Neither copied nor moved, since its searches refer to its own copy of the
// pattern.
struct prepared {
  explicit prepared(std::string_view pattern);
  prepared(const prepared&) = delete;
  prepared& operator=(const prepared&) = delete;
  ~prepared() = default;

  std::string pattern;
  filter chosen;  // by rarity, whatever the text's size (meaningless if empty)
  two_way forward;
  two_way_backward backward;
};

// The offset (from 0) where the first occurrence of `pattern` in `text`
// begins, or npos. `pattern` must not be empty and `how` must be available.
// Linear in text.size() + pattern.size() on every input.
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern, method how,
                               trace* record = nullptr) noexcept;

// The same with the way the library takes for the text: short texts first,
// then the fastest available method but where another runs faster (see
// search.cpp).
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern) noexcept;

// The same for a prepared (non-empty) pattern, and with the way the library
// takes for it.
[[nodiscard]] std::size_t find(const prepared& ready, std::string_view text, method how,
                               trace* record = nullptr) noexcept;
[[nodiscard]] std::size_t find(const prepared& ready, std::string_view text) noexcept;

// The offset where the last occurrence of `pattern` in `text` begins, or
// npos, under the same conditions and bound.
[[nodiscard]] std::size_t rfind(std::string_view text, std::string_view pattern, method how,
                                trace* record = nullptr) noexcept;
[[nodiscard]] std::size_t rfind(const prepared& ready, std::string_view text, method how,
                                trace* record = nullptr) noexcept;

// The same with the way the library takes for the text.
[[nodiscard]] std::size_t rfind(std::string_view text, std::string_view pattern) noexcept;
[[nodiscard]] std::size_t rfind(const prepared& ready, std::string_view text) noexcept;

}  // namespace trouve::internal
