// The automaton of several patterns and its leftmost searches (patterns.hpp
// says how they work), and trouve.hpp's patterns and pattern_matches.
#include "trouve/internal/strategy/patterns.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/strategy/sets.hpp"

namespace trouve::internal {

namespace {

constexpr std::uint32_t none = automaton::none;

// What a skip to the next first byte costs against the automaton's reading
// of the bytes it passes, in bytes: the call and the restart of the loop, a
// few dozen cycles, where the automaton reads a byte in about one (one load
// of the table, a dependent chain). A search whose skips pass fewer bytes
// than that, by more than give_up_after bytes in all, goes on without them:
// the text is full of the patterns' first bytes.
constexpr std::ptrdiff_t skip_cost = 16;
constexpr std::ptrdiff_t give_up_after = 1024;
// The commonest bytes of ordinary text by their rank (commonness(): the
// space and fifteen lower-case letters; in the tests' French prose 0.7 %
// of its bytes for 'h', 1.5 to 5.5 % for the other letters, 19 % for the
// space): where two of them begin patterns, skips pass some 45 bytes each
// on that prose at best ('h' and 'c'), 10 to 20 for most pairs, and each
// costs skip_cost.
constexpr unsigned commonest = 100;

// The sets searched by buckets: eight buckets of eight patterns at most.
constexpr std::size_t bucket_patterns = 64;
// The rows past which the automaton reads in eight streams rather than six
// (in_streams): the second-level cache of a core of the third Zen
// generation, the machine measured.
constexpr std::size_t second_level_cache = std::size_t{512} << 10;

// A pass of the buckets has the scan compare its candidates with their
// buckets' heads (steps.hpp) except in the bytes just after a match: where
// the matches come every few dozen bytes, most candidates are matches, and
// the comparison is paid twice: 8 present words of prose, a match every 66
// bytes, ran some 15 % slower with it, where 8 absent patterns ran 1.3
// times faster (128 KiB, AVX2, third Zen generation).
constexpr std::size_t confirm_after = 256;

// Texts of this many bytes or more, but too short for a step, are copied
// into one; shorter ones are the automaton's (a few bytes read cost less
// than a copy and a step).
constexpr std::size_t short_copied = 8;

// What the candidates of the buckets may cost, for a search that has passed
// `passed` bytes: as much as the automaton's reading of those bytes, and
// 1,024 bytes' worth to begin with; past that the automaton searches on. A
// comparison (a word, or a byte of a pattern past its first eight) costs
// about a byte's reading, and a candidate itself (its buckets read, its
// branches mispredicted, the scan entered again) some thirty-two: 5,619
// candidates of 128 KiB of prose took 40 ns each (32 absent patterns, AVX2,
// third Zen generation), where the automaton read a byte in 1.1.
constexpr std::size_t candidate_cost = 32;
constexpr std::size_t check_allowance(std::size_t passed) { return passed + 1024; }

}  // namespace

automaton::automaton(const std::string_view* list, std::size_t n, fold f, match_kind rule)
    : count(n), folding(f), kind(rule) {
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
  buckets.width = first_bytes ? std::clamp<std::size_t>(shortest_size, 1, 3)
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
        }
      }
    }
  }
  first_member[8] = static_cast<std::uint32_t>(members.size());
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

  // The bytes that leave the root, for the skips.
  std::uint64_t leaving[4] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (rows[class_of[b]] == 0) continue;
    leaving[b >> 6] |= std::uint64_t{1} << (b & 63);
    if (commonness(static_cast<unsigned char>(b)) >= commonest) ++common_starts;
  }
  starts = detail::class_of(leaving);
  if (n == 1 && !list[0].empty()) single = std::make_unique<prepared>(list[0], f);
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

pattern_method choose(const automaton& a) noexcept {
  // An empty pattern matches everywhere: nothing to skip to. Up to
  // bucket_patterns patterns, the buckets (a vector step of 64 positions
  // against the automaton's byte at a time: 8 absent patterns of prose ran
  // 0.5 GB/s through the automaton, AVX2, third Zen generation); more than
  // that, a bucket holds so many patterns that its candidates are most
  // positions of a text: the automaton, with skips where every byte does
  // not begin a pattern and the patterns' first bytes are not common ones
  // (two of the commonest: skips of prose would pass fewer bytes than they
  // cost, and a search would read its first kilobyte or so that way before
  // it gives them up; 100 absent patterns of prose in texts of 256 B to 4
  // KiB, 0.32 to 0.42 GB/s with skips, 0.53 to 1.09 without them, in 128
  // KiB 3 % fewer instructions; AVX2, third Zen generation).
  if (a.empty != none) return pattern_method::AUTOMATON;
  if (a.single != nullptr) return pattern_method::SUBSTRING;
  if (a.count <= bucket_patterns) return pattern_method::BUCKETS;
  if (a.starts.how == detail::byte_class::kind::ANY || a.common_starts >= 2) {
    return pattern_method::AUTOMATON;
  }
  return pattern_method::SKIP;
}

way way_for(const automaton& a, std::size_t n) noexcept {
  // The skips scan for the patterns' first bytes: the byte set's way for
  // them (memchr for one byte). The buckets' and the pair's steps are
  // vector steps, which the plain way has none of: a vector way wherever
  // the processor has one, whatever the first bytes, so that a set of
  // words that all begin with one letter is not read by the automaton a
  // byte at a time ({"chat", "chien"} in 128 KiB of prose: 0.6 GB/s so,
  // where {"chat", "dhien"} ran 28 by the pair's steps; fifth Zen
  // generation). A text too short for a step is copied into one: the
  // fastest way, with no choice by size; from memory, the way that reads
  // memory fastest (preferences.hpp). The automaton and a finder's search
  // take no way of this.
  if (a.method == pattern_method::SKIP) return way_for(direction::FORWARD, n, a.starts);
  if (n < short_for_steps) return fastest();
  return read_from_memory(n) ? fastest_from_memory() : fastest();
}

namespace {

std::atomic<pattern_trace*> watch{nullptr};

}  // namespace

watching::watching(pattern_trace& trace) noexcept {
  watch.store(&trace, std::memory_order_relaxed);
}

watching::~watching() { watch.store(nullptr, std::memory_order_relaxed); }

pattern_trace* watched() noexcept { return watch.load(std::memory_order_relaxed); }

namespace {

// The automaton's reading is a chain of dependent loads, one a byte (some
// five cycles each from the first-level cache: 0.5 GB/s on the third Zen
// generation whatever the set), so a long text is read as a.streams
// streams of stream_span bytes (patterns.hpp) side by side, whose chains
// overlap. Each stream but the first starts at the root `longest` bytes
// before its span, so that its state where its span begins is the
// automaton's (a state's text is no longer than the longest pattern). A
// search reads stream_after bytes alone first, so that texts whose matches
// come every few bytes never pay for the streams' start; past that many
// bytes without a match, the streams. With 1,024 bytes alone, a text of 1
// KiB was read by one chain of loads whole: 64 absent patterns of prose
// ran 0.52 GB/s on texts of 1 KiB against 3.4 on 128 KiB, 65 absent 0.66;
// by 128 bytes (and parts of 64 bytes, patterns.hpp) 0.93 and 2.0, with
// 8 and 100 present words within the machine's noise (2 to 3 % slower
// at worst; index_bench, two runs each, fifth Zen generation).
constexpr std::size_t stream_after = 128;
// The text left after the whole windows (and a text shorter than a window)
// is read as one window of a.streams spans of an equal part of it, where a
// part is at least shortest_stream_span (patterns.hpp) and four times the
// longest pattern, so that the streams' starts read again a quarter of it
// at most.

// The window of K spans of `span` bytes (4 * a.longest or more) from `p`
// (all inside the text), from the state `state` at p: where the first
// pattern of the window ends, p and state set to the position after it and
// the state there (true); else p moved past the window and state set to
// the state there (false). `reread` counts the bytes read more than once
// (the streams' starts).
template <std::size_t K, std::size_t Span>
bool in_streams(const automaton& a, const unsigned char* bytes, std::size_t& p,
                std::uint32_t& state, std::size_t& reread, std::size_t any_span) noexcept {
  const std::size_t span = Span != 0 ? Span : any_span;
  const std::uint32_t* rows = a.rows.data();
  const std::uint32_t* class_of = a.class_of;
  const std::uint32_t first_output = a.first_output;
  const unsigned char* t = bytes + p;
  std::uint32_t s[K] = {state};
  const std::size_t warm = a.longest;
  for (std::size_t j = warm; j > 0; --j) {
#pragma GCC unroll 8
    for (std::size_t i = 1; i < K; ++i) s[i] = rows[s[i] + class_of[t[i * span - j]]];
  }
  reread += (K - 1) * warm;
  std::size_t j = 0;
  // (One comparison for all: first_output is a power of two, above every
  // state without an output. The states by value, in registers: a maximum
  // by reference kept them in memory, every step a store and a load.)
  if constexpr (Span != 0 && Span % 8 == 0 && std::endian::native == std::endian::little) {
    // Half the streams take their bytes from a word of eight, read once:
    // their loads of a byte become a shift and a mask, work for the
    // arithmetic units while the others' stay with the load ports (the
    // automaton's 3 loads a byte, 3 a cycle on this processor). 100 absent
    // patterns of prose, 128 KiB: 1.99 GB/s with none so, 2.20 with half
    // (GCC 12, -O2 and -O3), 2.12 with a third, 1.7 to 2.0 with all; clang
    // 14 1.97 and 1.98; 64 MiB 2.02 and 2.18 to 2.23; 1,000 absent 1.34 and
    // 1.36 to 1.38; present words level (a program of its own, best of
    // five, third Zen generation).
    constexpr std::size_t from_words = K / 2;
    std::size_t ends = span;  // the byte of the spans where a pattern first ends
    for (; j < span && ends == span; j += 8) {
      std::uint64_t word[from_words];
#pragma GCC unroll 8
      for (std::size_t i = 0; i < from_words; ++i) std::memcpy(&word[i], t + i * span + j, 8);
#pragma GCC unroll 8
      for (std::size_t q = 0; q < 8; ++q) {
        std::uint32_t any = 0;
#pragma GCC unroll 8
        for (std::size_t i = 0; i < K; ++i) {
          const unsigned byte = i < from_words ? static_cast<unsigned>(word[i] >> (8 * q)) & 0xFFU
                                               : t[i * span + j + q];
          s[i] = rows[s[i] + class_of[byte]];
          any |= s[i];
        }
        if (any >= first_output) {
          ends = j + q;
          break;
        }
      }
    }
    j = ends;
  } else {
    for (; j < span; ++j) {
      std::uint32_t any = 0;
#pragma GCC unroll 8
      for (std::size_t i = 0; i < K; ++i) {
        s[i] = rows[s[i] + class_of[t[i * span + j]]];
        any |= s[i];
      }
      if (any >= first_output) break;
    }
  }
  if (j == span) {
    p += K * span;
    state = s[K - 1];
    return false;
  }
  // A pattern ends in one stream or more at the j-th byte of their spans:
  // the streams before the first of them may have one later in theirs.
  std::size_t first = 0;
  while (s[first] < first_output) ++first;
  assert(first < K);
  // The search goes on from the stream that holds the first: the j + 1
  // bytes that each later stream read are read again after it.
  for (std::size_t i = 0; i < first; ++i) {
    const unsigned char* in = t + i * span;
    std::uint32_t at_i = s[i];
    for (std::size_t at = j + 1; at < span; ++at) {
      at_i = rows[at_i + class_of[in[at]]];
      if (at_i >= first_output) {
        reread += (K - 1 - i) * (j + 1);
        p += i * span + at + 1;
        state = at_i;
        return true;
      }
    }
  }
  reread += (K - 1 - first) * (j + 1);
  p += first * span + j + 1;
  state = s[first];
  return true;
}

// The streams' window of spans of `span` bytes, with the automaton's
// number of streams: six where its rows fit in the second-level cache,
// eight past it, where each load waits longer (the loads of six streams
// keep the first-level cache's ports busy). 100 absent patterns of prose
// (rows of 125 KiB), 96 KiB in cache: four streams 1.86 GB/s, six 2.09,
// eight 1.90; 1,000 (rows of some 2 MiB): 0.86, 1.12 and 1.29 (third Zen
// generation, its second-level cache 512 KiB). Again with the constant
// span and the words below, 128 KiB: six 2.20, eight 1.83 (GCC 12 -O3).
//
// A whole window's span is a constant of the loop, so that every stream's
// byte is addressed from one register and a displacement (t + i * stream_span +
// j). With the span a variable, each stream's offset takes a register, and
// at -O2 GCC 12 kept three of the six on the stack, reloaded at every byte:
// 3.5 loads a byte where the automaton needs 3 (the byte, its class, the
// next row), and this processor issues 3 a cycle. 100 absent patterns of
// prose, 128 KiB, GB/s with the variable and with the constant: GCC -O2
// 1.74 and 2.00, clang 14 -O2 1.80 and 1.93, -O3 1.79 and 1.96; GCC -O3,
// which kept them in registers, 2.00 both (a program of its own, best of
// five, third Zen generation). The last, shorter window keeps the variable.
bool in_streams(const automaton& a, const unsigned char* bytes, std::size_t& p,
                std::uint32_t& state, std::size_t& reread, std::size_t span) noexcept {
  if (span == stream_span) {
    return a.streams == 8 ? in_streams<8, stream_span>(a, bytes, p, state, reread, span)
                          : in_streams<6, stream_span>(a, bytes, p, state, reread, span);
  }
  return a.streams == 8 ? in_streams<8, 0>(a, bytes, p, state, reread, span)
                        : in_streams<6, 0>(a, bytes, p, state, reread, span);
}

// The search, as find() says, from `from` in the automaton's state
// `state` (0, or a resumption's); `end` set to where it stopped reading
// and `skipped` to the bytes the skips passed; on a long text, `alone`
// bytes read alone before the streams. Unless `settle`, the first
// match seen is returned as it is (its pattern and size unsettled). Where
// `next` is given, it is set to where the search for the next match goes
// on.
//
// The resumption. A search that settles a match at s has read on to p,
// past the match's end f; the next search begins at f. The automaton's
// state that a search from f would have at p is the deepest of the
// failure chain of the state at p that begins at f or later, and the match
// it would have seen begin earliest, if it begins in that state's text, is
// the chain's deepest state that a pattern begins (`pending`). A match that
// begins before that one, at a start that the chain no longer holds, would
// be missed: none where that one begins at f itself (a run of one byte
// matched byte by byte while a longer pattern of the run is followed), nor
// where no match lies in the bytes read after f at all (they are the end
// of a state's text, and `near` says it). Then the next search goes on from
// p, having read nothing twice; else it reads again from f.
pattern_match search(const automaton& a, std::string_view text, std::size_t from,
                     std::uint32_t state, pattern_method method, way w, bool settle,
                     std::size_t& end, std::size_t& skipped, std::size_t& reread,
                     detail::pattern_resume* next, std::size_t alone = stream_after) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::uint32_t* rows = a.rows.data();
  const std::uint32_t* class_of = a.class_of;
  const std::size_t k = a.classes;
  const std::uint32_t first_output = a.first_output;
  std::size_t p = from;
  skipped = 0;
  reread = 0;
  // The leftmost start seen to begin a match, and the node that the text
  // from it has reached along the trie (`following` while it goes on).
  std::size_t best = npos;
  std::uint32_t reached = 0;
  bool following = true;
  std::ptrdiff_t credit = next != nullptr ? next->credit : 0;
  if (a.empty != none) {
    best = from;  // the empty pattern matches here, if nothing better does
  } else if (const std::uint32_t earliest = rows[state + k + automaton::pending_at];
             earliest != none) {
    best = from - rows[earliest + k + automaton::depth_at];  // resumed
    reached = earliest;
  } else {
    // (An iteration's skips are given up once for all its searches: the
    // credit goes on from one to the next.)
    bool skipping = method == pattern_method::SKIP && credit >= -give_up_after;
    for (;;) {
      if (state == 0 && skipping) {
        if (p >= n) break;
        const std::size_t at = first_in(text, p, a.starts, w);
        const std::size_t passed = (at == npos ? n : at) - p;
        skipped += passed;
        if (at == npos) {
          p = n;
          break;
        }
        credit += static_cast<std::ptrdiff_t>(passed) - skip_cost;
        if (credit < -give_up_after) skipping = false;
        p = at;
      }
      // The automaton, until a pattern ends or (when skipping) it is back
      // at the root; or, on a long text, for stream_after bytes, then in
      // streams while a window of them is left.
      const std::size_t span_at_least = std::max(shortest_stream_span, 4 * a.longest);
      const bool long_way =
          !skipping && n - p > alone + a.streams * span_at_least && a.longest <= stream_span / 4;
      const std::size_t limit = long_way ? p + alone : n;
      while (p < limit) {
        state = rows[state + class_of[bytes[p++]]];
        if (state >= first_output || (state == 0 && skipping)) break;
      }
      if (state >= first_output) break;
      if (long_way && p == limit) {
        while (n - p >= a.streams * stream_span &&
               !in_streams(a, bytes, p, state, reread, stream_span)) {
        }
        if (state >= first_output) break;
        // Fewer than a window left: one of a.streams equal parts of it.
        if (const std::size_t span = (n - p) / a.streams;
            span >= span_at_least && in_streams(a, bytes, p, state, reread, span)) {
          break;
        }
        continue;  // the rest alone
      }
      if (p >= n) break;
    }
    if (state < first_output) {
      end = p;
      if (next != nullptr) *next = {npos, 0, credit};
      return {};
    }
    // A match that begins where the state's text does, with no pattern
    // going on from it: no start before it is left, nothing longer can
    // follow, so it is settled as it is, and the next search goes on from
    // its end at the root (words of prose, a match every dozen bytes: the
    // settling and the resumption were most of a match's cost).
    if (const std::uint32_t own = rows[state + k + automaton::settled_at]; settle && own != none) {
      end = p;
      if (next != nullptr) *next = {p, 0, credit};
      return {own, p - a.sizes[own], a.sizes[own]};
    }
    reached = rows[state + k + automaton::output_at];
    best = p - rows[reached + k + automaton::depth_at];
  }
  if (!settle) {
    end = p;
    return {0, best, 0};
  }
  // Settling `best`: until the automaton's earliest start is past it.
  std::uint32_t last = state;  // the last state whose text begins at best or earlier
  bool stopped = false;
  while (p < n) {
    const std::uint32_t c = class_of[bytes[p++]];
    if (following) {
      const std::uint32_t t = rows[reached + c];
      if (rows[t + k] == rows[reached + k] + 1) {
        reached = t;
      } else {
        following = false;
      }
    }
    last = state;
    state = rows[state + c];
    if (state >= first_output) {
      const std::uint32_t o = rows[state + k + automaton::output_at];
      const std::size_t start = p - rows[o + k + automaton::depth_at];
      if (start < best) {  // a match that begins earlier
        best = start;
        reached = o;
        following = true;
      }
    }
    if (p - rows[state + k + automaton::depth_at] > best) {
      stopped = true;
      break;
    }
  }
  if (!stopped) last = state;
  end = p;
  const std::uint32_t winner = rows[reached + k + automaton::winner_at];
  const pattern_match found{winner, best, a.sizes[winner]};
  if (next != nullptr) {
    const std::size_t f = best + (found.size == 0 ? 1 : found.size);
    // The bytes read after f, but the one the search stopped at: the end of
    // `last`'s text.
    if (a.empty != none || f >= p) {
      *next = {f, 0, credit};
    } else {
      while (p - rows[state + k + automaton::depth_at] < f) {
        state = rows[state + k + automaton::fail_at];
      }
      const std::size_t inside = stopped ? p - 1 : p;
      const std::uint32_t near = rows[last + k + automaton::near_at];
      const std::uint32_t earliest = rows[state + k + automaton::pending_at];
      const bool matches_at_f =
          earliest != none && p - rows[earliest + k + automaton::depth_at] == f;
      *next = matches_at_f || near == none || near > inside - f
                  ? detail::pattern_resume{p, state, credit}
                  : detail::pattern_resume{f, 0, credit};
    }
  }
  return found;
}

}  // namespace

namespace {

// The best match the buckets' candidates have shown so far: the leftmost,
// and at one start the winner by the rule.
struct leftmost {
  std::size_t at = npos;
  std::uint32_t pattern = automaton::none;
  std::size_t size = 0;
};

// The patterns of the buckets `bits` whose fingerprint may stand at `c`:
// each that begins at `from` or later, would win over `best` by the rule
// and matches, kept in `best`; `checked` counts the comparisons
// (check_allowance).
void see(const automaton& a, const unsigned char* text, std::size_t n, std::size_t from,
         std::size_t c, unsigned bits, leftmost& best, std::size_t& checked) noexcept {
  const loose_table& loose = loose_of(a.folding);
  const bool first = a.kind == match_kind::leftmost_first;
  for (; bits != 0; bits &= bits - 1) {
    const auto b = static_cast<std::size_t>(std::countr_zero(bits));
    const automaton::member* const end = a.members.data() + a.first_member[b + 1];
    for (const automaton::member* m = a.members.data() + a.first_member[b]; m != end; ++m) {
      if (m->offset > c - from) continue;  // it would begin before `from`
      const std::size_t at = c - m->offset;
      const std::uint32_t i = m->index;
      const std::size_t size = m->size;
      if (size > n - at || at > best.at) continue;
      if (at == best.at) {
        if (first ? i > best.pattern
                  : size < best.size || (size == best.size && i > best.pattern)) {
          continue;
        }
      }
      std::size_t same_to = 0;  // the bytes before it are equal
      if (n - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + at, 8);
        if (a.folding != fold::none) word |= loose_word(word, a.folding == fold::latin1);
        ++checked;
        if ((word & m->mask) != m->head) continue;
        same_to = std::min<std::size_t>(size, 8);
      }
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(a.lowered.data()) + a.lowered_at[i];
      checked += size - same_to;
      bool same = true;
      if (a.folding == fold::none) {
        same = std::memcmp(text + at + same_to, p + same_to, size - same_to) == 0;
      } else {
        for (std::size_t j = same_to; j < size && same; ++j) {
          same = lower(text[at + j], loose) == p[j];
        }
      }
      if (same) best = {at, i, size};
    }
  }
}

// Every match from `from` by the automaton alone, each handed to `found`
// while it returns true: one search after another, each going on where the
// last stopped reading (`next`, as find() takes and sets it). Where no skip
// is taken, each search first reads up to stream_after bytes here, and a
// match that nothing can change (settled_at) is handed at once and the
// next read on from the root, with no call and no settling: 100 words of
// prose in 128 KiB, a match every dozen bytes, 86 % of them so, ran 0.27
// to 0.29 GB/s, against 0.16 by a search a match and 0.37 by this loop
// with no settling at all (third Zen generation). So is a pattern that
// longer ones go on from where the next byte goes on with none of them
// (search() was called for 1,640 of their 11,462 matches, now for 650),
// and the others are settled by search(), which takes the state at their
// end as a resumption's. A template on the sink, as bucket_each, so that
// count() makes no call a match: with both, the 100 words ran 0.32 GB/s
// where they had run 0.24 to 0.28 (five runs each, one after the other).
// One chain of loads a byte (0.48 GB/s alone)
// is what is left: a second chain that starts half a window on, its
// matches kept until the first meets its state, gained nothing, its work
// lost at each match that only search() settles (one every 80 bytes).
template <class Found>
void automaton_each(const automaton& a, std::string_view text, std::size_t from,
                    pattern_method method, way w, detail::pattern_resume& next, Found& found,
                    pattern_trace* record) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::uint32_t* rows = a.rows.data();
  const std::uint32_t* class_of = a.class_of;
  const std::size_t k = a.classes;
  const std::uint32_t first_output = a.first_output;
  if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(method);
  for (;;) {
    std::size_t at = from;
    std::uint32_t state = 0;
    if (next.at != npos && next.at >= from) {
      at = next.at;
      state = next.state;
    }
    const bool skipping = method == pattern_method::SKIP && next.credit >= -give_up_after;
    std::size_t alone = stream_after;
    if (!skipping && a.empty == none && rows[state + k + automaton::pending_at] == none) {
      std::size_t p = at;
      for (;;) {
        const std::size_t limit = n - p > stream_after ? p + stream_after : n;
        while (p < limit) {
          state = rows[state + class_of[bytes[p++]]];
          if (state >= first_output) break;
        }
        if (state < first_output) break;
        std::uint32_t own = rows[state + k + automaton::settled_at];
        if (own == none) {
          // A pattern that others go on from, whose text the state's is
          // (no earlier start left), and that the next byte does not go
          // on with: settled here too, at no cost but that byte's row.
          const std::uint32_t depth = rows[state + k + automaton::depth_at];
          if (rows[state + k + automaton::output_at] != state ||
              (p < n &&
               rows[rows[state + class_of[bytes[p]]] + k + automaton::depth_at] == depth + 1)) {
            break;
          }
          own = rows[state + k + automaton::winner_at];
          // (No shorter pattern of the state's text can win: it would have
          // ended in this reading, an output the loop stops at.)
          assert(a.sizes[own] == depth);
        }
        if (!found({own, p - a.sizes[own], a.sizes[own]})) {
          if (record != nullptr) record->read += p - at;
          next = {p, 0, next.credit};
          return;
        }
        state = 0;
      }
      if (record != nullptr) record->read += p - at;
      if (state < first_output && p == n) {
        next = {npos, 0, next.credit};
        return;
      }
      // A match to settle, the state at its end; or none within
      // stream_after bytes: the search from here, its streams at once.
      alone = state < first_output ? 0 : stream_after;
      at = p;
    }
    std::size_t end = at;
    std::size_t skipped = 0;
    std::size_t reread = 0;
    const pattern_match m =
        search(a, text, at, state, method, w, true, end, skipped, reread, &next, alone);
    if (record != nullptr) {
      record->read += end - at - skipped + reread;
      record->reread += reread;
      record->skipped += skipped;
    }
    if (!m || !found(m)) return;
    from = m.offset + (m.size == 0 ? 1 : m.size);
    if (from > n) return;
  }
}

// Every match from `from` by the buckets, each handed to `found` while it
// returns true: the way's vector steps, each candidate checked, and the
// automaton for the rest. A match found at s is settled once the
// candidates up to s + reach are seen (a fingerprint further in a pattern
// may show one that begins before); the next search goes on from its end,
// in the same step where the match ends in it. The candidates' allowance is
// the whole search's, from `from`: where they pass it the automaton
// searches on from the first start whose fingerprints were not all seen.
// (A template on the sink, so that a search for the first match alone,
// an iteration's, makes no call for it: 8 present words through all() ran
// 12 % slower with the pass's sink.)
template <class Found>
void bucket_each(const automaton& a, std::string_view text, std::size_t from, way w, Found& found,
                 pattern_trace* record) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t start = from;
  std::size_t checked = 0;
  std::size_t skipped = 0;
  if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(pattern_method::BUCKETS);
  leftmost best;
  unsigned char bits[step_width];  // a step's bucket bits, from the scan
  const auto flush = [&] {
    if (record != nullptr) {
      record->checked += checked;
      record->skipped += skipped;
    }
  };
  // Whether no candidate at `c` or after can change `best`.
  const auto settled = [&](std::size_t c) { return best.at != npos && c > best.at + a.reach; };
  // Whether a match has been handed over: the scan compares its candidates
  // with their heads (bucket_tables) until then, and after it once the
  // search is confirm_after bytes past its end.
  bool handed = false;
  // `best` handed over, the next search from its end; whether to go on.
  const auto hand = [&] {
    const pattern_match m{best.pattern, best.at, best.size};
    skipped += best.at - from;
    from = best.at + best.size;  // (no empty pattern here)
    best = {};
    handed = true;
    return found(m);
  };
  // The automaton from the first start that may have a fingerprint at `c`,
  // for the rest of the text.
  const auto on = [&](std::size_t c) {
    const std::size_t at = c - from > a.reach ? c - a.reach : from;
    skipped += at - from;
    flush();
    detail::pattern_resume next{npos, 0, 0};
    automaton_each(a, text, at, pattern_method::AUTOMATON, w, next, found, record);
  };
  // The candidates `mask` of the step of 64 positions from `at`, position
  // j's bucket bits bits_at(j): each seen, and where one settles the best
  // match, the match handed over and the step's candidates from its end
  // seen again for the next. Where to look for candidates next: the step's
  // end, or the end of a match handed over that is not inside the step (the
  // candidates from it looked for again); npos where the search is over
  // (the sink stopped, or the automaton took the rest).
  const auto in_step = [&](std::size_t at, std::uint64_t mask, auto bits_at) -> std::size_t {
    std::uint64_t m = mask;
    for (;;) {
      for (; m != 0; m &= m - 1) {
        const auto j = static_cast<std::size_t>(std::countr_zero(m));
        const std::size_t c = at + j;
        if (settled(c)) break;
        checked += candidate_cost;
        see(a, bytes, n, from, c, bits_at(j), best, checked);
        if (checked > check_allowance(c - start)) {
          on(c);
          return npos;
        }
      }
      if (!settled(m != 0 ? at + static_cast<std::size_t>(std::countr_zero(m)) : at + step_width)) {
        return at + step_width;
      }
      if (!hand()) {
        flush();
        return npos;
      }
      if (from < at || from - at >= step_width) return from;
      m = mask & (~std::uint64_t{0} << (from - at));
    }
  };
  const auto bits_of_step = [&](std::size_t j) -> unsigned { return bits[j]; };
  const auto done = [&] {
    skipped += n - from;
    flush();
  };
  // Two patterns: their filters' steps over every position where the
  // shorter fits, the text's end included, where the text has a step.
  const implementation& entries = implementation_of(w);
  const pair_scan_function pair = a.paired ? entries.pair_scan : nullptr;
  if (pair != nullptr && n + 1 >= std::min(a.sizes[0], a.sizes[1]) + step_width) {
    const std::size_t last = n - std::min(a.sizes[0], a.sizes[1]);
    for (std::size_t q = from;;) {
      const hit h = q <= last ? pair(bytes, n, q, last, a.pair) : hit{q, 0, q};
      if (h.mask == 0) {
        // Every position seen: the best match is settled by the text's end.
        if (best.at == npos) return done();
        if (!hand()) return flush();
        q = from;
        continue;
      }
      q = in_step(h.at, h.mask,
                  [&](std::size_t j) -> unsigned { return a.buckets.bits(bytes + h.at + j); });
      if (q == npos) return;
    }
  }
  const bucket_scan_function scan = entries.bucket_scan;
  const bucket_scan_function confirming =
      a.buckets.confirm ? entries.confirming_bucket_scan : entries.bucket_scan;
  for (std::size_t p = from;;) {
    if (scan != nullptr) {
      for (;;) {
        const hit h = (!handed || p - from >= confirm_after ? confirming : scan)(bytes, n, p,
                                                                                 a.buckets, bits);
        if (h.mask == 0) {
          p = h.at;
          break;
        }
        p = in_step(h.at, h.mask, bits_of_step);
        if (p == npos) return;
      }
    }
    // Fewer bytes than a step from p, or a way without steps.
    if (settled(p)) {
      if (!hand()) return flush();
      p = from;
      continue;
    }
    // A few bytes, or a way without steps: the automaton, which reads a
    // byte in the time of a position's buckets looked up one by one (64
    // absent patterns of 8 in texts of 64 bytes: 173 ns a text, against 345
    // by the positions one by one).
    if (scan == nullptr || n - p < short_copied) return on(p);
    // The bytes from p to the end, too few for a step (but short_copied
    // or more): copied into one, the positions past the end turned down (8
    // absent patterns in texts of 64 bytes took 166 ns a text through the
    // automaton, 34 so; the last bytes of texts of 256, 248 ns through the
    // automaton). Past 64 positions, the last one or two are the
    // automaton's.
    unsigned char step[short_for_steps + 16] = {};
    const std::size_t positions = n - p;
    std::memcpy(step, bytes + p, positions);
    // (By the scan that hands every candidate over: the comparisons made
    // texts of 16 bytes 3 to 10 % slower.)
    const hit h = scan(step, sizeof step, 0, a.buckets, bits);
    std::uint64_t mask = h.at == 0 ? h.mask : 0;
    if (positions < 64) mask &= (std::uint64_t{1} << positions) - 1;
    const std::size_t q = in_step(p, mask, bits_of_step);
    if (q == npos) return;
    if (q != p + step_width) {
      p = q;
      continue;
    }
    if (positions > step_width) return on(q);
    if (best.at == npos) return done();
    if (!hand()) return flush();
    p = from;
  }
}

}  // namespace

pattern_match find(const automaton& a, std::string_view text, std::size_t from,
                   pattern_method method, way w, pattern_trace* record,
                   detail::pattern_resume* next) noexcept {
  // The pass of every match, stopped at the first: one search, and a match
  // that nothing can change read as the pass reads it.
  detail::pattern_resume own{npos, 0, 0};
  pattern_match first;
  auto kept = [&](pattern_match m) {
    first = m;
    return false;
  };
  if (method == pattern_method::BUCKETS && a.empty == none) {
    if (next != nullptr) *next = {npos, 0};  // nothing read after the match
    if (record != nullptr) record->ways |= 1U << static_cast<unsigned>(w);
    bucket_each(a, text, from, w, kept, record);
    return first;
  }
  find_each(a, text, from, method, w, next != nullptr ? *next : own, kept, record);
  return first;
}

namespace {

template <class Found>
void each_match(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
                way w, detail::pattern_resume& next, Found& found, pattern_trace* record) noexcept {
  if (method == pattern_method::BUCKETS && a.empty != none) method = pattern_method::AUTOMATON;
  if (method == pattern_method::SUBSTRING && a.single == nullptr)
    method = pattern_method::AUTOMATON;
  if (record != nullptr) record->ways |= 1U << static_cast<unsigned>(w);
  if (method == pattern_method::SUBSTRING) {
    if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(method);
    // (A finder's search an occurrence: the sets of one pattern are the
    // finder's to search.)
    next = {npos, 0};
    for (std::size_t at = from; at + a.sizes[0] <= text.size();) {
      const std::size_t match = internal::find(*a.single, text.substr(at));
      if (match == npos || !found({0, at + match, a.sizes[0]})) return;
      at += match + a.sizes[0];
    }
    return;
  }
  if (method == pattern_method::BUCKETS) {
    next = {npos, 0};  // nothing read after the last match
    bucket_each(a, text, from, w, found, record);
    return;
  }
  automaton_each(a, text, from, method, w, next, found, record);
}

}  // namespace

void find_each(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
               way w, detail::pattern_resume& next, match_sink found,
               pattern_trace* record) noexcept {
  each_match(a, text, from, method, w, next, found, record);
}

bool occurs(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
            way w, pattern_trace* record) noexcept {
  if (method == pattern_method::SUBSTRING ||
      (method == pattern_method::BUCKETS && a.empty == none)) {
    return static_cast<bool>(find(a, text, from, method, w, record));
  }
  std::size_t end = 0;
  std::size_t skipped = 0;
  std::size_t reread = 0;
  const bool found =
      static_cast<bool>(search(a, text, from, 0, method, w, false, end, skipped, reread, nullptr));
  if (record != nullptr) {
    record->methods |= 1U << static_cast<unsigned>(method);
    record->ways |= 1U << static_cast<unsigned>(w);
    record->read += end - from - skipped + reread;
    record->skipped += skipped;
  }
  return found;
}

}  // namespace trouve::internal

namespace trouve {

namespace {

// The way of the set's searches over `text` from `from`.
internal::way way_of(const internal::automaton& a, std::string_view text, std::size_t from) {
  return internal::way_for(a, text.size() - from);
}

}  // namespace

struct detail::pattern_builder::list {
  std::string bytes;
  std::vector<std::size_t> ends;
};

detail::pattern_builder::~pattern_builder() { delete list_; }

void detail::pattern_builder::add(std::string_view pattern) {
  if (list_ == nullptr) list_ = new list;
  list_->bytes.append(pattern);
  list_->ends.push_back(list_->bytes.size());
}

detail::shared<internal::automaton> detail::pattern_builder::make(fold f, match_kind kind) {
  std::vector<std::string_view> views;
  if (list_ != nullptr) {
    views.reserve(list_->ends.size());
    std::size_t start = 0;
    for (const std::size_t end : list_->ends) {
      views.emplace_back(list_->bytes.data() + start, end - start);
      start = end;
    }
  }
  return shared<internal::automaton>(new internal::automaton(views.data(), views.size(), f, kind));
}

patterns::patterns(const std::string_view* first, const std::string_view* last, fold f,
                   match_kind kind)
    : state_(new internal::automaton(first, static_cast<std::size_t>(last - first), f, kind)) {}

std::size_t patterns::size() const noexcept {
  return state_.get() == nullptr ? 0 : state_.get()->count;
}

std::size_t patterns::longest() const noexcept {
  return state_.get() == nullptr ? 0 : state_.get()->longest;
}

fold patterns::folding() const noexcept {
  return state_.get() == nullptr ? fold::none : state_.get()->folding;
}

match_kind patterns::kind() const noexcept {
  return state_.get() == nullptr ? match_kind::leftmost_first : state_.get()->kind;
}

pattern_match patterns::find(std::string_view text, std::size_t from) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr || from > text.size()) return {};
  return internal::find(*a, text, from, a->method, way_of(*a, text, from), internal::watched());
}

bool patterns::contains(std::string_view text) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr) return false;
  return internal::occurs(*a, text, 0, a->method, way_of(*a, text, 0), internal::watched());
}

// (The matches of all() in one search, without a range: a range's copy of
// the shared state, an atomic count up and down, was a third of a count's
// time on a text of 16 bytes.)
std::size_t patterns::count(std::string_view text) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr) return 0;
  std::size_t found = 0;
  auto counted = [&](pattern_match) { return ++found, true; };
  detail::pattern_resume resume;
  internal::each_match(*a, text, 0, a->method, way_of(*a, text, 0), resume, counted,
                       internal::watched());
  return found;
}

std::size_t patterns::find_many(std::string_view text, std::size_t from,
                                detail::pattern_resume& resume, pattern_match* out,
                                std::size_t most) const noexcept {
  const internal::automaton* a = state_.get();
  if (a == nullptr || most == 0 || from > text.size()) return 0;
  std::size_t found = 0;
  auto kept = [&](pattern_match m) {
    out[found++] = m;
    return found < most;
  };
  internal::find_each(*a, text, from, a->method, way_of(*a, text, from), resume, kept,
                      internal::watched());
  return found;
}

pattern_matches patterns::all(std::string_view text) const noexcept { return {state_, text}; }

pattern_matches::pattern_matches(detail::shared<internal::automaton> state,
                                 std::string_view text) noexcept
    : state_(std::move(state)), text_(text) {
  const internal::automaton* a = state_.get();
  if (a != nullptr) {
    first_ = internal::find(*a, text_, 0, a->method, way_of(*a, text_, 0), internal::watched(),
                            &resume_);
  }
}

// The iterator of all() takes the matches after the one it is asked for
// from one pass over an internal::look_ahead window, its reach the longest
// pattern l. A match that begins within l bytes of the window's end might
// be another in the whole text (a longer pattern going on past it, or one
// earlier in the list), so the matches taken are those that end l bytes or
// more before it, and no match of the whole text begins before that unless
// the window has it; the next window begins there. 8 present words in 128
// KiB of prose (a match every 66 bytes) ran 1.2 GB/s by a search a match,
// 2.1 by count's one pass (third Zen generation).
void pattern_matches::next(iterator& it) noexcept {
  const internal::automaton* a = it.state_;
  const std::string_view text = it.text_;
  const pattern_match last = it.match_;
  std::size_t from = last.offset + (last.size == 0 ? 1 : last.size);
  if (a == nullptr || from > text.size()) {
    it.match_ = {};
    return;
  }
  from = std::max(from, it.base_);
  const std::size_t l = a->longest;
  for (internal::look_ahead window(l);; window.grow()) {
    const std::size_t limit = window.end(from, text.size());
    const std::string_view cut = text.substr(0, limit);
    pattern_match found[1 + iterator::ahead_most];
    std::size_t k = 0;
    bool near_the_cut = false;  // a match found that the cut may have changed
    auto kept = [&](pattern_match m) {
      if (limit != text.size() && limit - m.offset < l) {
        near_the_cut = true;
        return false;
      }
      found[k++] = m;
      return k < 1 + iterator::ahead_most;
    };
    detail::pattern_resume resume = it.resume_;
    internal::find_each(*a, cut, from, a->method, way_of(*a, cut, from), resume, kept,
                        internal::watched());
    // Where the window ended the search, the search after goes on from
    // where no match can have been cut, with none of its states.
    const bool cut_off = limit != text.size() && (near_the_cut || k < 1 + iterator::ahead_most);
    if (k != 0) {
      it.match_ = found[0];
      std::copy(found + 1, found + k, it.ahead_);
      it.next_ = 0;
      it.last_ = static_cast<unsigned char>(k - 1);
      it.base_ = cut_off ? limit - l + 1 : 0;
      it.resume_ = cut_off ? detail::pattern_resume{npos, 0, resume.credit} : resume;
      return;
    }
    if (limit == text.size()) {
      it.match_ = {};
      return;
    }
    from = limit - l + 1;
    it.resume_ = {npos, 0, resume.credit};
  }
}

}  // namespace trouve
