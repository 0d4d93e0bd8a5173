// The search in texts too short for a vector step (fewer than 64 positions
// for the pattern): a plain loop on the fewest positions, as the public
// header's inline search does, and memchr on the rarer end byte above them.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

// Whether `text` is too short for a vector step with `pattern` (which is no
// longer than the text).
[[nodiscard]] inline bool short_text(std::string_view text, std::string_view pattern) noexcept {
  assert(pattern.size() <= text.size());
  return detail::size_of(text.size(), pattern.size()) <= detail::text_size::SHORT;
}

// The first occurrence of `pattern` (no longer than `text`) in a short text.
// `f` says which byte is looked for (f.offset[0]) and which one is tested
// next (f.offset[1]). On fewer than detail::tiny_positions positions a plain
// loop, which no call beats; above them memchr on that byte, which no loop of
// ours beats on a few dozen bytes. 64 m comparisons at most.
inline std::size_t in_short_text(std::string_view text, std::string_view pattern,
                                 const filter& f) noexcept {
  const auto* t = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  const std::size_t last = text.size() - m;
  const std::size_t seek = f.offset[0];
  const std::size_t other = f.offset[1];
  if (detail::size_of(text.size(), m) == detail::text_size::TINY) {
    for (std::size_t at = 0; at <= last; ++at) {
      if (t[at + seek] == p[seek] && t[at + other] == p[other] && same_bytes(t + at, p, m)) {
        return at;
      }
    }
    return npos;
  }
  for (std::size_t at = 0; at <= last;) {
    const void* seen = std::memchr(t + at + seek, p[seek], last - at + 1);
    if (seen == nullptr) return npos;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(seen) - t) - seek;
    if (t[at + other] == p[other] && same_bytes(t + at, p, m)) return at;
    ++at;
  }
  return npos;
}

// The same backwards, by a plain loop: 64 m comparisons at most.
inline std::size_t in_short_text_backwards(std::string_view text, std::string_view pattern,
                                           const filter& f) noexcept {
  const auto* t = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  const std::size_t seek = f.offset[0];
  const std::size_t other = f.offset[1];
  for (std::size_t at = text.size() - m + 1; at-- > 0;) {
    if (t[at + seek] == p[seek] && t[at + other] == p[other] && same_bytes(t + at, p, m)) {
      return at;
    }
  }
  return npos;
}

// The same two under the loose bits `t`, with the filter `f` made under
// them. Forwards, where the text has 64 bytes, the places of the byte looked
// for (either case of it, where it is a letter) are found 64 at a time by
// the fastest way's mask of equal bytes (places_of), which memchr cannot give; in
// shorter texts by a word loop (fold.hpp). `compared`, where given, counts
// the positions compared with the pattern.
inline std::size_t in_short_text(std::string_view text, std::string_view pattern, const filter& f,
                                 const loose_table& t, std::size_t* compared = nullptr) noexcept {
  const auto* x = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t n = text.size();
  const std::size_t m = pattern.size();
  const std::size_t last = n - m;
  const std::size_t seek = f.offset[0];
  const std::size_t other = f.offset[1];
  if (n >= step_width) {
    // The bytes looked for stand from `seek` to `end`, at most 64 of them
    // (fewer than 64 positions); a window of 64 that ends inside the text
    // holds them.
    // So are the second byte's, from `other`: the two masks ANDed, so that
    // a phrase of common letters, whose first byte stands every few bytes,
    // has few candidates to branch on (a 21-byte one in capitals searched in
    // 64-byte texts of prose: 27-30 ns a text by the first mask alone, 20
    // so, though by 8 % more instructions). The second is looked for only
    // where the first stands at all: an absent "Zurich" folded in texts of
    // 64 bytes took 213 instructions a search with both, 152 before the
    // second was added.
    const std::size_t end = last + seek + 1;
    const std::size_t base = std::min(seek, n - step_width);
    const std::size_t second = std::min(other, n - step_width);
    std::uint64_t mask = places_of(x + base, f.byte[0], f.loose[0]) >> (seek - base);
    if (end - seek < step_width) mask &= (std::uint64_t{1} << (end - seek)) - 1;
    if (mask == 0) return npos;
    mask &= places_of(x + second, f.byte[1], f.loose[1]) >> (other - second);
    for (; mask != 0; mask &= mask - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(mask));
      if (compared != nullptr) ++*compared;
      if (same_folded(x + at, p, m, t)) return at;
    }
    return npos;
  }
  for (std::size_t at = 0; at <= last; ++at) {
    const std::size_t seen = first_loose(x, at + seek, last + seek + 1, f.byte[0], f.loose[0]);
    if (seen == npos) return npos;
    at = seen - seek;
    if ((x[at + other] | f.loose[1]) != f.byte[1]) continue;
    if (compared != nullptr) ++*compared;
    if (same_folded(x + at, p, m, t)) return at;
  }
  return npos;
}

inline std::size_t in_short_text_backwards(std::string_view text, std::string_view pattern,
                                           const filter& f, const loose_table& t) noexcept {
  const auto* x = bytes_of(text);
  const auto* p = bytes_of(pattern);
  const std::size_t m = pattern.size();
  for (std::size_t at = text.size() - m + 1; at-- > 0;) {
    if (passes(x, at, f) && same_folded(x + at, p, m, t)) return at;
  }
  return npos;
}

}  // namespace trouve::internal
