// The search in texts too short for a vector step (fewer than 64 positions
// for the pattern), inline, so that the library's entries reach memchr
// without a call in between: the calls of the programs' own size, and most
// calls on short texts, end here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "trouve/internal/filter.hpp"
#include "trouve/internal/scan.hpp"
#include "trouve/internal/search.hpp"

namespace trouve::internal {

inline const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Whether the `m` bytes at `a` and `b` are the same. Short patterns are
// compared here: the C library's memcmp costs more than the comparison on a
// few bytes.
inline bool same_bytes(const unsigned char* a, const unsigned char* b, std::size_t m) {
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

// Which two of the pattern's bytes a search without a filter tests first:
// `seek`, the rarer, and `other`.
struct ends_first {
  std::size_t seek;
  std::size_t other;
};

inline ends_first rarer_end(std::string_view pattern) {
  const std::size_t m = pattern.size();
  const bool from_end = commonness(static_cast<unsigned char>(pattern[m - 1])) <
                        commonness(static_cast<unsigned char>(pattern[0]));
  return from_end ? ends_first{m - 1, 0} : ends_first{0, m - 1};
}

// The search in a text with fewer than 64 positions for the pattern: memchr
// finds each place of the `seek` byte, where the `other` and then the whole
// pattern are compared. 64 m comparisons at most; on text, one or two calls
// of memchr, which no loop of ours beats on a few dozen bytes (but on fewer
// than 8 positions, where a plain loop does).
inline std::size_t in_short_text(std::string_view text, std::string_view pattern, ends_first e) {
  const auto* t = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  const std::size_t last = text.size() - m;
  const auto at_ends = [&](std::size_t at) {
    return t[at + e.seek] == p[e.seek] && t[at + e.other] == p[e.other] && same_bytes(t + at, p, m);
  };
  if (last < 8) {
    for (std::size_t at = 0; at <= last; ++at) {
      if (at_ends(at)) return at;
    }
    return npos;
  }
  for (std::size_t at = 0; at <= last;) {
    const void* seen = std::memchr(t + at + e.seek, p[e.seek], last - at + 1);
    if (seen == nullptr) return npos;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - t) - e.seek;
    if (at_ends(at)) return at;
    ++at;
  }
  return npos;
}

// The same backwards, by a plain loop: 64 m comparisons at most.
inline std::size_t in_short_text_backwards(std::string_view text, std::string_view pattern,
                                           ends_first e) {
  const auto* t = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  for (std::size_t at = text.size() - m + 1; at-- > 0;) {
    if (t[at + e.seek] == p[e.seek] && t[at + e.other] == p[e.other] && same_bytes(t + at, p, m)) {
      return at;
    }
  }
  return npos;
}

// Whether `text` is too short for a vector step with `pattern` (which has
// two bytes or more and is no longer than the text).
[[nodiscard]] inline bool short_text(std::string_view text, std::string_view pattern) {
  return text.size() - pattern.size() < step_width;
}

}  // namespace trouve::internal
