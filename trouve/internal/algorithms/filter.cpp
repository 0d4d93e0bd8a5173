// Rare bytes, rather than the pattern's first and last ones, are what keep
// candidates few on text: 'e' or ' ' would stop the filter every few bytes.
// The third byte helps where two rare ones often stand together, as "qu"
// does in French.
#include "trouve/internal/algorithms/filter.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#include "trouve/internal/algorithms/bytes.hpp"

namespace trouve::internal {

namespace {

unsigned rank_at(std::string_view pattern, std::size_t i, const loose_table& t) {
  return commonness(static_cast<unsigned char>(pattern[i]), t);
}

// The filter of the offsets `at` of `pattern`, exactly.
filter at_offsets(std::string_view pattern, const std::array<std::size_t, 3>& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pattern[i]); };
  return {at, {byte(at[0]), byte(at[1]), byte(at[2])}};
}

// The filter of the offsets `at` of `pattern`, under the loose bits `t`.
filter at_offsets(std::string_view pattern, const std::array<std::size_t, 3>& at,
                  const loose_table& t) {
  const auto byte = [&](std::size_t i) { return lower(static_cast<unsigned char>(pattern[i]), t); };
  const unsigned char b0 = byte(at[0]);
  const unsigned char b1 = byte(at[1]);
  const unsigned char b2 = byte(at[2]);
  return {at, {b0, b1, b2}, {t[b0], t[b1], t[b2]}};
}

}  // namespace

// One pass over the pattern's first 256 bytes, with one comparison a byte in
// the common case; a longer pattern's rarest bytes among those are rare
// enough, and the pass stays short next to the search. `rank(i)` is how
// common the byte at i is; the offsets, rarest first.
template <class Rank>
TROUVE_INTERNAL_INLINE std::array<std::size_t, 3> choose_by(std::string_view pattern,
                                                            const Rank& rank) {
  assert(pattern.size() >= 2);
  constexpr std::size_t looked_at = 256;
  constexpr unsigned none = 256;  // ranks are below it
  // The three rarest offsets so far, rarest first, and their ranks.
  std::size_t o0 = 0;
  std::size_t o1 = 0;
  std::size_t o2 = 0;
  unsigned r0 = none;
  unsigned r1 = none;
  unsigned r2 = none;
  const std::size_t m = std::min(pattern.size(), looked_at);
  for (std::size_t i = 0; i < m; ++i) {
    const unsigned r = rank(i);
    if (r >= r2) continue;
    if (r < r0) {
      o2 = o1, r2 = r1;
      o1 = o0, r1 = r0;
      o0 = i, r0 = r;
    } else if (r < r1) {
      o2 = o1, r2 = r1;
      o1 = i, r1 = r;
    } else {
      o2 = i, r2 = r;
    }
  }
  if (r2 == none) o2 = o0;  // a pattern of two bytes
  return {o0, o1, o2};
}

// The exact search's ranking reads one table a byte; a folding's, two.
filter choose(std::string_view pattern) noexcept {
  return at_offsets(pattern, choose_by(pattern, [&](std::size_t i) {
                      return commonness(static_cast<unsigned char>(pattern[i]));
                    }));
}

filter choose(std::string_view pattern, const loose_table& t) noexcept {
  return at_offsets(pattern,
                    choose_by(pattern, [&](std::size_t i) { return rank_at(pattern, i, t); }), t);
}

filter last_pair(std::string_view pattern, const loose_table& t) noexcept {
  assert(pattern.size() >= 3);
  const std::size_t m = pattern.size();
  std::array<std::size_t, 3> at = {m - 1, m - 2, 0};
  // Rarest first, equally rare ones in this order: a stable sort of three,
  // by insertion (std::sort is not stable, and std::stable_sort may ask the
  // heap for a buffer, which a search must not).
  for (std::size_t i = 1; i < at.size(); ++i) {
    for (std::size_t j = i; j > 0 && rank_at(pattern, at[j], t) < rank_at(pattern, at[j - 1], t);
         --j) {
      std::swap(at[j], at[j - 1]);
    }
  }
  return at_offsets(pattern, at, t);
}

bool same_offsets(const filter& a, const filter& b) noexcept {
  std::array<std::size_t, 3> x = a.offset;
  std::array<std::size_t, 3> y = b.offset;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

}  // namespace trouve::internal
