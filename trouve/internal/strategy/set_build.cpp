// A set of patterns made once (patterns.hpp's automaton): the trie and its
// table of transitions with the failure links, the buckets' fingerprints
// and tables, the pair's filters, the bytes that leave the root for the
// skips; then the searcher chosen for it (set_choice.cpp).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/internal/unicode/search.hpp"

namespace trouve::internal {

namespace {

// The rows past which the automaton reads in eight streams rather than six
// (in_streams): the second-level cache of a core of the third Zen
// generation, the machine measured.
constexpr std::size_t second_level_cache = std::size_t{512} << 10;

// How often ordinary text holds each byte, as a share of its bytes, by
// the filter's ranks (search.hpp's commonness order): the k-th commonest a
// share of (1 - r) r^k, r = 0.88, so that the space and the lower-case
// letters, the first 30, hold some 98 % of the bytes (in the tests' French
// prose the space is 17 % of them and 'e' 13 %, against 12 and 11 so).
// Bytes the order does not name (control bytes, most above 0x80) none.
std::array<double, 256> byte_shares() noexcept {
  std::array<double, 256> share{};
  unsigned listed = 0;
  for (unsigned b = 0; b < 256; ++b)
    listed = std::max(listed, commonness(static_cast<unsigned char>(b)));
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned rank = commonness(static_cast<unsigned char>(b));
    if (rank == 0) continue;
    share[b] = 0.12 * std::pow(0.88, static_cast<double>(listed - rank));
  }
  return share;
}

// The share of the positions of ordinary text that the buckets' tables
// pass (a candidate of some bucket) in the caches (cached_width), by
// byte_shares(), each offset of the fingerprint taken as independent of
// the others.
// `exact`: by the whole tables, else by the halves.
double expected_candidates(const bucket_tables& t, bool exact) noexcept {
  static const std::array<double, 256> share = byte_shares();
  double none_passes = 1;
  for (unsigned b = 0; b < 8; ++b) {
    double passes = 1;
    for (std::size_t j = 0; j < t.cached_width; ++j) {
      double here = 0;
      for (unsigned x = 0; x < 256; ++x) {
        const unsigned bits = exact ? t.exact[j][x] : t.low[j][x & 15U] & t.high[j][x >> 4];
        if ((bits & (1U << b)) != 0) here += share[x];
      }
      passes *= here;
    }
    none_passes *= 1 - passes;
  }
  return 1 - none_passes;
}

}  // namespace

automaton::~automaton() = default;

automaton::automaton(const std::string_view* list, std::size_t n, fold f, match_kind rule)
    : count(n), folding(f), kind(rule) {
  if (f == fold::utf8) {
    // Each pattern's folding, searched by its own (set_utf8.hpp): the
    // automaton reads bytes, where these compare code points.
    method = pattern_method::UTF8;
    // (Keyed by a std::u32string, whose comparison goes by code points:
    // GCC 12's std::vector<char32_t> compared by memcmp over as many bytes
    // as it has code points on big-endian s390x, {0x6E} equal to {0x43A}.)
    std::map<std::u32string, std::uint32_t> first_of;
    for (std::size_t i = 0; i < n; ++i) {
      sizes.push_back(list[i].size());
      longest = std::max(longest, list[i].size());
      utf8.push_back(std::make_unique<unicode::folded_pattern>(list[i]));
      utf8_reach = std::max(utf8_reach, 4 * utf8.back()->folded_size() + 4);
      const auto [at, added] = first_of.emplace(
          std::u32string(utf8.back()->folded().begin(), utf8.back()->folded().end()),
          static_cast<std::uint32_t>(i));
      if (added) continue;
      if (equal_to.empty()) {
        equal_to.resize(n);
        for (std::size_t j = 0; j < n; ++j) equal_to[j] = static_cast<std::uint32_t>(j);
      }
      equal_to[i] = at->second;
    }
    return;
  }
  const loose_table& loose = loose_of(f);
  // The classes: one for each distinct byte of the patterns (in lower case
  // under the folding, so that both cases of a letter share one), and class
  // 0 for every byte that no pattern has.
  bool used[256] = {};
  std::size_t total = 0;
  sizes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    sizes.push_back(list[i].size());
    total += list[i].size();
    longest = std::max(longest, list[i].size());
    for (const char b : list[i]) used[lower(static_cast<unsigned char>(b), loose)] = true;
  }
  std::uint32_t class_of_lower[256] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (used[b]) class_of_lower[b] = classes++;
  }
  for (unsigned b = 0; b < 256; ++b) {
    class_of[b] = class_of_lower[lower(static_cast<unsigned char>(b), loose)];
  }
  stride = classes + info_words;
  // Every state's row is addressed by a 32-bit offset, the rows of the
  // states with an output from a power of two (below): at most twice the
  // rows of all states.
  if (total >= std::numeric_limits<std::uint32_t>::max() / (2 * stride) - 1) {
    throw std::length_error("trouve::patterns: the patterns are too long");
  }

  // The trie: for each node, its children by class (none where it has
  // none), the pattern that ends there (the first of the list), its depth
  // and its parent.
  const std::size_t k = classes;
  std::vector<std::uint32_t> go(k, none);
  std::vector<std::uint32_t> own(1, none);
  std::vector<std::uint32_t> depth(1, 0);
  std::vector<std::uint32_t> parent(1, 0);
  go.reserve((total + 1) * k);
  const bool first = kind == match_kind::leftmost_first;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t node = 0;
    bool wins = true;
    for (const char b : list[i]) {
      // Under leftmost_first, a pattern that an earlier one is a prefix of
      // never wins: wherever it matches, the earlier one does too.
      if (first && own[node] != none) {
        wins = false;
        break;
      }
      const std::uint32_t c = class_of[static_cast<unsigned char>(b)];
      std::uint32_t child = go[node * k + c];
      if (child == none) {
        child = static_cast<std::uint32_t>(own.size());
        go[node * k + c] = child;
        go.resize(go.size() + k, none);
        own.push_back(none);
        depth.push_back(depth[node] + 1);
        parent.push_back(node);
      }
      node = child;
    }
    if (wins && own[node] == none) own[node] = static_cast<std::uint32_t>(i);
  }
  empty = own[0];

  // The failure links and the table, breadth first: a missing transition
  // is the one of the node's failure (the longest proper suffix of the
  // node that is a node), made before it as it is shallower.
  const std::size_t states = own.size();
  std::vector<std::uint32_t> fail(states, 0);
  std::vector<std::uint32_t> output(states, none);
  std::vector<std::uint32_t> winner(states, none);
  std::vector<std::uint32_t> shortest(states, none);
  std::vector<std::uint32_t> pending(states, none);
  std::vector<std::uint32_t> near(states, none);
  std::vector<bool> grows(states, false);  // whether a pattern goes on from the node
  std::vector<std::uint32_t> order;
  order.reserve(states);
  order.push_back(0);
  winner[0] = own[0];
  for (std::size_t next = 0; next < order.size(); ++next) {
    const std::uint32_t u = order[next];
    for (std::size_t c = 0; c < k; ++c) {
      const std::uint32_t v = go[u * k + c];
      if (v != none && depth[v] == depth[u] + 1 && parent[v] == u) {
        fail[v] = u == 0 ? 0 : go[fail[u] * k + c];
        order.push_back(v);
        grows[u] = true;
      } else {
        go[u * k + c] = u == 0 ? 0 : go[fail[u] * k + c];
      }
    }
    if (u != 0) {
      // The longest pattern that ends here (the empty one aside: the root's
      // match is the search's to settle), and the winner among the
      // patterns that begin where the node does.
      output[u] = own[u] != none ? u : output[fail[u]];
      winner[u] = first ? std::min(own[u], winner[parent[u]])
                        : (own[u] != none ? own[u] : winner[parent[u]]);
      // For the resumption (search()): the shortest pattern that ends
      // here; how far back from the node's end the last match inside it
      // begins; and the deepest node of the failure chain (the earliest
      // start) that a pattern begins.
      shortest[u] = output[fail[u]] != none ? shortest[fail[u]] : own[u] != none ? depth[u] : none;
      near[u] = std::min(near[parent[u]] == none ? none : near[parent[u]] + 1, shortest[u]);
      pending[u] = winner[u] != none ? u : pending[fail[u]];
    }
  }

  // The states without an output first, the root at 0; then the others,
  // from the first power of two past the first ones' rows, so that whether
  // any of several states has an output is whether their OR reaches
  // first_output (the streams' test, one comparison for all of them).
  std::vector<std::uint32_t> at_row(states);
  std::uint32_t next_row = 0;
  for (const std::uint32_t u : order) {
    if (output[u] == none) at_row[u] = next_row, next_row += stride;
  }
  first_output = std::bit_ceil(std::max<std::uint32_t>(next_row, 1));
  next_row = first_output;
  for (const std::uint32_t u : order) {
    if (output[u] != none) at_row[u] = next_row, next_row += stride;
  }
  rows.assign(next_row, 0);
  streams = rows.size() * sizeof(std::uint32_t) > second_level_cache ? 8 : 6;
  for (std::size_t u = 0; u < states; ++u) {
    std::uint32_t* row = rows.data() + at_row[u];
    for (std::size_t c = 0; c < k; ++c) row[c] = at_row[go[u * k + c]];
    row[k + depth_at] = depth[u];
    row[k + output_at] = output[u] == none ? none : at_row[output[u]];
    row[k + winner_at] = winner[u];
    row[k + fail_at] = at_row[fail[u]];
    row[k + pending_at] = pending[u] == none ? none : at_row[pending[u]];
    row[k + near_at] = near[u];
    row[k + settled_at] = own[u] != none && !grows[u] ? own[u] : none;
  }

  // The buckets: up to eight patterns one a bucket; more, sorted by their
  // fingerprints and cut into eight runs, so that a bucket's patterns share
  // halves in its tables (fewer candidates that none of them makes).
  //
  // A fingerprint of four bytes and where it lies. Words of a language
  // begin alike far more often than they go on alike (prose's "de", "le",
  // "co"), so the bytes that tell patterns from the text are more often
  // inside them than first; and each byte more divides the candidates. On
  // 1 MiB of prose, for absent patterns of 3 to 12 bytes cut from it (those
  // of bench/), the share of positions passed: 8 patterns, 0.31 % by the
  // first three bytes, 0.22 % by the rarest four; 16, 2.6 % against 0.45 %;
  // 32, 9.8 % against 6.8 %. The rarest window is the one whose bytes'
  // commonness adds up least (the rank table of the filter, under the
  // folding), the first among equals.
  //
  // Up to eight patterns, one a bucket, the tables are exact: a candidate
  // is where the text has a pattern's bytes, and the first three cost the
  // least a match (no later fingerprint can show an earlier start, and the
  // step reads three bytes a position, not four): 8 present words of 128
  // KiB of prose, a match every 66 bytes, ran 0.85 to 1.42 GB/s by their
  // first three bytes and 0.63 to 1.07 by their rarest four, where 8 absent
  // patterns ran alike either way (three runs each, AVX2, third Zen
  // generation).
  std::size_t longest_size = 0;
  std::size_t shortest_size = n == 0 ? 0 : list[0].size();
  for (std::size_t i = 0; i < n; ++i) {
    longest_size = std::max(longest_size, list[i].size());
    shortest_size = std::min(shortest_size, list[i].size());
    lowered_at.push_back(lowered.size());
    for (const char b : list[i]) {
      lowered.push_back(static_cast<char>(lower(static_cast<unsigned char>(b), loose)));
    }
  }
  // Which patterns repeat an earlier one, as the folding compares them: the
  // tie rules report their matches under the first one's index alone.
  {
    std::unordered_map<std::string_view, std::uint32_t> seen;
    seen.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view folded = std::string_view(lowered).substr(lowered_at[i], sizes[i]);
      const auto [at, added] = seen.try_emplace(folded, static_cast<std::uint32_t>(i));
      if (added) continue;
      if (equal_to.empty()) {
        equal_to.resize(n);
        for (std::size_t j = 0; j < n; ++j) equal_to[j] = static_cast<std::uint32_t>(j);
      }
      equal_to[i] = at->second;
    }
  }
  // (Unless two of the eight or fewer begin alike: their first bytes tell
  // them from each other no better than from the text, every "int" of a
  // text a candidate of each of "interdit", "interne", …; their rarest
  // windows, as for more patterns.)
  // (A pair searched by its own filters hands over its candidates at
  // their starts: its fingerprints stay its first bytes.)
  bool first_bytes = n <= 8;
  const bool pairs = n == 2 && f == fold::none && shortest_size >= 2;
  if (first_bytes && n > 1 && !pairs) {
    const std::size_t w = std::clamp<std::size_t>(shortest_size, 1, 3);
    std::vector<std::string_view> firsts;
    for (std::size_t i = 0; i < n; ++i)
      firsts.push_back(std::string_view(lowered).substr(lowered_at[i], w));
    std::sort(firsts.begin(), firsts.end());
    first_bytes = std::adjacent_find(firsts.begin(), firsts.end()) == firsts.end();
  }
  // (Eight patterns or fewer by their first bytes: up to three of them in
  // the caches, and up to five from memory where the three pass enough of
  // ordinary text (below). A pair's steps read no further than its shorter
  // pattern: its width stays the cached one.)
  buckets.cached_width = first_bytes ? std::clamp<std::size_t>(shortest_size, 1, 3)
                                     : std::clamp<std::size_t>(longest_size, 1, 4);
  buckets.width = first_bytes && n <= 2 ? buckets.cached_width
                  : first_bytes
                      ? std::clamp<std::size_t>(longest_size, 1, bucket_tables::most_width)
                      : std::clamp<std::size_t>(longest_size, 1, 4);
  std::vector<std::uint32_t> offset_of(n);
  for (std::size_t i = 0; i < n && !first_bytes; ++i) {
    const std::size_t w = std::min(sizes[i], buckets.width);
    const auto* p = reinterpret_cast<const unsigned char*>(lowered.data()) + lowered_at[i];
    std::size_t least = ~std::size_t{0};
    for (std::size_t j = 0; j + w <= sizes[i] && j < automaton::max_offset; ++j) {
      std::size_t sum = 0;
      for (std::size_t q = 0; q < w; ++q) sum += commonness(p[j + q], loose);
      if (sum < least) least = sum, offset_of[i] = static_cast<std::uint32_t>(j);
    }
    reach = std::max<std::size_t>(reach, offset_of[i]);
  }
  std::vector<std::uint32_t> by_print(n);
  for (std::size_t i = 0; i < n; ++i) by_print[i] = static_cast<std::uint32_t>(i);
  const auto print = [&](std::uint32_t i) {
    return std::string_view(lowered).substr(lowered_at[i] + offset_of[i],
                                            std::min(sizes[i], buckets.width));
  };
  if (!first_bytes) {
    // Shorter fingerprints first, together: the bytes past their end pass
    // anything in their buckets. (Ties by index: std::sort, as stable as
    // stable_sort here, without its buffer, which it takes by the nothrow
    // operator new.)
    std::sort(by_print.begin(), by_print.end(), [&](std::uint32_t x, std::uint32_t y) {
      const std::string_view px = print(x);
      const std::string_view py = print(y);
      if (px.size() != py.size()) return px.size() < py.size();
      return px < py || (px == py && x < y);
    });
  }
  std::vector<std::vector<std::uint32_t>> in_bucket(8);
  for (std::size_t r = 0; r < n; ++r)
    in_bucket[r * 8 / std::max<std::size_t>(n, 8)].push_back(by_print[r]);
  for (std::size_t b = 0; b < 8; ++b) {
    std::sort(in_bucket[b].begin(), in_bucket[b].end());  // by index
    first_member[b] = static_cast<std::uint32_t>(members.size());
    for (const std::uint32_t i : in_bucket[b]) {
      member entry{0, 0, i, static_cast<std::uint32_t>(std::min<std::size_t>(sizes[i], none)),
                   offset_of[i]};
      const std::size_t size = std::min<std::size_t>(sizes[i], 8);
      std::memcpy(&entry.head, lowered.data() + lowered_at[i], size);
      std::memset(&entry.mask, 0xFF, size);
      members.push_back(entry);
      const std::string_view bytes = print(i);
      const auto bit = static_cast<unsigned char>(1U << b);
      for (std::size_t j = 0; j < buckets.width; ++j) {
        if (j >= bytes.size()) {  // past a short fingerprint: any byte
          for (std::size_t v = 0; v < 16; ++v) {
            buckets.low[j][v] = static_cast<unsigned char>(buckets.low[j][v] | bit);
            buckets.high[j][v] = static_cast<unsigned char>(buckets.high[j][v] | bit);
          }
          for (unsigned char& e : buckets.exact[j]) e = static_cast<unsigned char>(e | bit);
          continue;
        }
        const auto low_case = static_cast<unsigned char>(bytes[j]);
        // Both cases of a letter that the folding joins: they differ in
        // 0x20 alone (fold.hpp).
        for (const unsigned char v :
             {low_case,
              static_cast<unsigned char>(loose[low_case] != 0 ? low_case ^ 0x20U : low_case)}) {
          buckets.low[j][v & 15U] = static_cast<unsigned char>(buckets.low[j][v & 15U] | bit);
          buckets.high[j][v >> 4] = static_cast<unsigned char>(buckets.high[j][v >> 4] | bit);
          buckets.exact[j][v] = static_cast<unsigned char>(buckets.exact[j][v] | bit);
        }
      }
    }
  }
  first_member[8] = static_cast<std::uint32_t>(members.size());
  // The offsets past the cached ones, from memory, only where their
  // candidates would stand in one step of 64 positions in fifty or more: a
  // candidate costs the most there (a mispredicted branch on a line still
  // arriving), and elsewhere the offset costs more than it saves. Over 64
  // MiB of prose by AVX-512, fifth Zen generation: the bench's eight absent
  // patterns (the shortest of three bytes, 9.3e-4 of the positions
  // expected by three, 0.31 % measured) 13.9-14.6 GB/s by three, 17.2-17.4
  // by four; eight tokens of a log (1.1e-4 expected) 30 by three, 27 by
  // four. In the caches four cost more than they save (the eight absent
  // patterns 29 to 24.5 over 128 KiB), and AVX2 keeps the cached ones from
  // memory too (steps.hpp).
  //
  // Up to five: each offset costs the scan its lookups, which bound it from
  // memory once there are four or more. The bench's eight absent patterns
  // by their first three to six offsets, the scan alone over 64 MiB of
  // prose: 12.1, 15.0, 21.3 and 18.2 GB/s, a step in five with candidates
  // by three, one in eleven by four ("rtie" and "mbre" stand in 0.07 % of
  // the positions each) and none by five. (The shares that the tables
  // expect, each offset apart from the others, said four would do: the
  // bytes of words follow one another far more often than that.)
  if (buckets.width > buckets.cached_width &&
      expected_candidates(buckets, false) * step_width < 0.02) {
    buckets.width = buckets.cached_width;
  }
  buckets.low_bytes = true;
  for (std::size_t j = 0; j < buckets.width; ++j) {
    for (std::size_t v = 8; v < 16; ++v)
      buckets.low_bytes = buckets.low_bytes && buckets.high[j][v] == 0;
  }
  // Each bucket's heads for the scan to compare its candidates with: for
  // each offset of its patterns' fingerprints, the bits of the first eight
  // bytes that the patterns of that offset share (a set of eight or fewer,
  // one a bucket: the pattern's own bytes); none where the bucket has more
  // offsets than checks_a_bucket, or where some share no bit.
  for (std::size_t b = 0; b < 8; ++b) {
    const std::size_t first_check = b * bucket_tables::checks_a_bucket;
    std::size_t checks = 0;
    for (std::uint32_t m = first_member[b]; m != first_member[b + 1]; ++m) {
      const member& one = members[m];
      std::size_t i = first_check;
      while (i != first_check + checks && buckets.offsets[i] != one.offset) ++i;
      if (i == first_check + checks) {
        if (checks == bucket_tables::checks_a_bucket) {
          checks = 0;
          break;
        }
        ++checks;
        buckets.offsets[i] = one.offset;
        buckets.heads[i] = one.head;
        buckets.masks[i] = ~std::uint64_t{0};
      }
      buckets.masks[i] &= one.mask & ~(one.head ^ buckets.heads[i]);
      // (A letter's two cases differ in 0x20 alone: where any of them has
      // a letter, the text's byte may be of either case.)
      if (folding != fold::none) buckets.masks[i] &= ~loose_word(one.head, folding == fold::latin1);
    }
    bool shared = true;
    for (std::size_t i = first_check; i != first_check + checks; ++i) {
      shared = shared && buckets.masks[i] != 0;
      buckets.heads[i] &= buckets.masks[i];
    }
    if (!shared) checks = 0;
    buckets.checks[b] = static_cast<unsigned char>(checks);
    buckets.confirm = buckets.confirm || checks != 0;
  }

  candidate_rate = expected_candidates(buckets, false);
  exact_candidate_rate = expected_candidates(buckets, true);
  buckets.whole = exact_candidate_rate <= candidate_rate / 2;
  // (The whole tables' scan looks up four offsets at most: steps.hpp.)
  if (buckets.whole) buckets.width = std::min<std::size_t>(buckets.width, 4);

  // The bytes that leave the root, for the skips.
  std::uint64_t leaving[4] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (rows[class_of[b]] == 0) continue;
    leaving[b >> 6] |= std::uint64_t{1} << (b & 63);
    if (commonness(static_cast<unsigned char>(b)) >= commonest) ++common_starts;
  }
  starts = detail::class_of(leaving);
  if (n == 1 && !list[0].empty()) single = std::make_unique<prepared>(list[0], f);
  if (n == 2 && !list[0].empty() && !list[1].empty()) {
    each[0] = std::make_unique<prepared>(list[0], f);
    each[1] = std::make_unique<prepared>(list[1], f);
  }
  // Two patterns, exactly: each its own filter of three rare bytes, among
  // the first bytes that both have, so that one step reads no further than
  // the shorter pattern does.
  if (pairs) {
    paired = true;
    pair[0] = internal::choose(list[0].substr(0, shortest_size));
    pair[1] = internal::choose(list[1].substr(0, shortest_size));
  }
  method = choose(*this);
}

}  // namespace trouve::internal
