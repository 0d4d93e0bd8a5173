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
// enough, and the pass stays short next to the search (a one-shot search of
// a cached text makes it on every call). `rank(i)` is how common the byte
// at i is; the offsets, rarest first.
//
// The second offset is the rarest byte that does not stand next to the
// first, unless the one next to it is rarer by more than
// adjacent_allowance ranks: the pattern's neighbouring bytes are one of its
// language's pairs, and those stand together far more often than their
// bytes' shares say ("ch" and "sch" in German, "cz" and "sz" in Polish),
// where bytes two apart or more come nearly apart. The neighbour is then
// the third, which the steps test only where the first two stand. Over 1
// MiB of prose made of each word list's words (Debian's wngerman, wpolish,
// wfrench) and 400 of its words and pairs of words as patterns, the share
// of positions where the first two bytes stand: German 0.42 % to 0.27 %,
// Polish 0.28 % to 0.27 % (its ę and ł are bytes the ranks do not name, as
// below), French 0.61 % to 0.56 %; with 400 slices of the text as
// patterns, 0.51 % to 0.38 %, 0.31 % to 0.30 %, 0.58 % to 0.55 %, and the
// tests' prose 0.118 % to 0.113 %. "chollene" over 128 KiB of the
// German, the scan by h and c 67 GB/s, by h and l 127 (fifth Zen
// generation).
template <class Rank>
TROUVE_INTERNAL_INLINE std::array<std::size_t, 3> choose_by(std::string_view pattern,
                                                            const Rank& rank) {
  assert(pattern.size() >= 2);
  constexpr std::size_t looked_at = 256;
  constexpr unsigned none = 256;  // ranks are below it
  constexpr unsigned adjacent_allowance = 4;
  // (Never the space apart: two bytes from a letter it ends or begins a
  // short word, "le " and "la " in French, as common as any pair: 'la '
  // through all() by l and the space ran 12 % slower than by "la".)
  constexpr unsigned space_rank = commonness_ranks[' '];
  // The four rarest offsets so far, rarest first, and their ranks: of two
  // neighbours of the first, the fourth is the rarest apart from it.
  std::size_t o0 = 0;
  std::size_t o1 = 0;
  std::size_t o2 = 0;
  std::size_t o3 = 0;
  unsigned r0 = none;
  unsigned r1 = none;
  unsigned r2 = none;
  unsigned r3 = none;
  const std::size_t m = std::min(pattern.size(), looked_at);
  for (std::size_t i = 0; i < m; ++i) {
    const unsigned r = rank(i);
    if (r >= r3) continue;
    o3 = i, r3 = r;
    if (r3 < r2) std::swap(o2, o3), std::swap(r2, r3);
    if (r2 < r1) std::swap(o1, o2), std::swap(r1, r2);
    if (r1 < r0) std::swap(o0, o1), std::swap(r0, r1);
  }
  // (Bytes the ranks do not name, rank 0, are those of other alphabets too,
  // whose neighbours in UTF-8 are the lead and the rest of one character:
  // there the first rarest stay.)
  const auto next_to_first = [&](std::size_t o) { return o + 1 == o0 || o == o0 + 1; };
  if (r0 != 0 && r1 != none && next_to_first(o1)) {
    const bool second = r2 != none && !next_to_first(o2);
    const std::size_t apart = second ? o2 : o3;
    const unsigned apart_rank = second ? r2 : r3;
    if (apart_rank != none && apart_rank <= r1 + adjacent_allowance && apart_rank < space_rank) {
      return {o0, apart, o1};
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
