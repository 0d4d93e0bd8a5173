// The search in texts too short for a vector step (fewer than 64 positions
// for the pattern), and the first look by memchr for a rare byte, inline, so
// that the library's entries reach memchr without a call in between: the
// calls of the programs' own size, and most calls on short texts or with a
// rare byte, end here.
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

// What a look by memchr came to: the first occurrence at `found`, or none
// (npos), or, where it gave up, `found == more` and the search goes on from
// position `next`.
inline constexpr std::size_t more = npos - 1;

struct look {
  std::size_t found;
  std::size_t next;
};

// memchr finds each place of the `seek` byte, where the `other` and then the
// whole pattern are compared, until `stops` places have turned out not to be
// occurrences: at most stops * m comparisons besides memchr's reading.
inline look by_memchr(std::string_view text, std::string_view pattern, ends_first e,
                      std::size_t stops) {
  const auto* t = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  const std::size_t last = text.size() - m;
  for (std::size_t at = 0; at <= last;) {
    const void* seen = std::memchr(t + at + e.seek, p[e.seek], last - at + 1);
    if (seen == nullptr) return {npos, 0};
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - t) - e.seek;
    if (t[at + e.other] == p[e.other] && same_bytes(t + at, p, m)) return {at, 0};
    ++at;
    if (--stops == 0) return {more, at};
  }
  return {npos, 0};
}

// The search in a text with fewer than 64 positions for the pattern, by
// memchr as above: 64 m comparisons at most; on text, one or two calls of
// memchr, which no loop of ours beats on a few dozen bytes (but on fewer than
// 8 positions, where a plain loop does).
inline std::size_t in_short_text(std::string_view text, std::string_view pattern, ends_first e) {
  const std::size_t last = text.size() - pattern.size();
  if (last < 8) {
    const auto* t = bytes_of(text);
    const auto* p = bytes_of(pattern);
    for (std::size_t at = 0; at <= last; ++at) {
      if (t[at + e.seek] == p[e.seek] && t[at + e.other] == p[e.other] &&
          same_bytes(t + at, p, pattern.size())) {
        return at;
      }
    }
    return npos;
  }
  return by_memchr(text, pattern, e, npos).found;
}

// Whether `text` is too short for a vector step with `pattern` (which has
// two bytes or more and is no longer than the text).
[[nodiscard]] inline bool short_text(std::string_view text, std::string_view pattern) {
  return text.size() - pattern.size() < step_width;
}

// Where the `seek` byte is rare, memchr on it is the fastest search there is
// while it stops seldom: the library's entries look by memchr first, and
// leave the text to the filter's scans after this many stops that were not
// occurrences (the few dozen nanoseconds of a scan's set-up, and what bounds
// the look's work).
inline constexpr std::size_t stops_by_hand = 4;

// The first occurrence of `pattern` (two bytes or more, no longer than
// `text`) in `text`, the library's way: a short text searched here, a rare
// `seek` byte looked for by memchr here first, the rest of the text by
// `search`, which returns an offset into what it is given, or npos.
template <class Search>
std::size_t first_of(std::string_view text, std::string_view pattern, ends_first e, Search search) {
  if (short_text(text, pattern)) return in_short_text(text, pattern, e);
  if (commonness(static_cast<unsigned char>(pattern[e.seek])) >= rare_below()) {
    return search(text);
  }
  const look l = by_memchr(text, pattern, e, stops_by_hand);
  if (l.found != more) return l.found;
  const std::size_t found = search(text.substr(l.next));
  return found == npos ? npos : l.next + found;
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

}  // namespace trouve::internal
