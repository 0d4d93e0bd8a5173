// Bytes as the search reads them: the text as unsigned bytes, and the
// comparison of a candidate with the pattern. The lowest layer of the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// What the internals compile into their callers whatever the compiler's own
// weighing: the step loops into each way's scan, the short paths into the
// library's entries.
// TROUVE_INTERNAL_FLATTEN: a function into which everything it calls is
// compiled.
#if defined(__GNUC__)
#define TROUVE_INTERNAL_INLINE [[gnu::always_inline]] inline
#define TROUVE_INTERNAL_FLATTEN [[gnu::flatten]]
#else
#define TROUVE_INTERNAL_INLINE inline
#define TROUVE_INTERNAL_FLATTEN
#endif

namespace trouve::internal {

inline constexpr std::size_t npos = std::string_view::npos;

[[nodiscard]] inline const unsigned char* bytes_of(std::string_view text) noexcept {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The offset of the first `byte` in `text`, or npos. (Not memchr on an
// empty text: its data may be null, which memchr must never be given, even
// for no bytes.)
[[nodiscard]] inline std::size_t first_byte(std::string_view text, char byte) noexcept {
  if (text.empty()) return npos;
  const void* seen = std::memchr(text.data(), byte, text.size());
  return seen == nullptr ? npos
                         : static_cast<std::size_t>(static_cast<const char*>(seen) - text.data());
}

// Whether the `m` bytes at `a` and `b` are the same. Short patterns are
// compared here: the C library's memcmp costs more than the comparison on a
// few bytes.
[[nodiscard]] inline bool same_bytes(const unsigned char* a, const unsigned char* b,
                                     std::size_t m) noexcept {
  // Two words that overlap cover every length from one word to two.
  const auto same_words = [&](auto word) {
    const std::size_t w = sizeof word;
    decltype(word) x = 0;
    decltype(word) y = 0;
    decltype(word) z = 0;
    decltype(word) t = 0;
    std::memcpy(&x, a, w);
    std::memcpy(&y, b, w);
    std::memcpy(&z, a + m - w, w);
    std::memcpy(&t, b + m - w, w);
    return ((x ^ y) | (z ^ t)) == 0;
  };
  if (m > 16) return std::memcmp(a, b, m) == 0;
  if (m >= 8) return same_words(std::uint64_t{});
  if (m >= 4) return same_words(std::uint32_t{});
  for (std::size_t i = 0; i < m; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace trouve::internal
