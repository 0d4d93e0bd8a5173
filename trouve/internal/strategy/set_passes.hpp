// The passes of a set's search over a text, which patterns.cpp's find()
// and find_each() run: the automaton's, which reads every byte (its
// reading, search(), and the streams of a long text are set_search.cpp's),
// and the buckets', whose vector steps find the candidates that see()
// confirms (here: where a candidate is confirmed), the automaton taking
// over the rest of a text where they stop paying. The passes are templates
// on their sink, so that count() makes no call a match.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/sets.hpp"

namespace trouve::internal::several {

inline constexpr std::uint32_t none = automaton::none;

// What a skip to the next first byte costs against the automaton's reading
// of the bytes it passes, in bytes: the call and the restart of the loop, a
// few dozen cycles, where the automaton reads a byte in about one (one load
// of the table, a dependent chain). A search whose skips pass fewer bytes
// than that, by more than give_up_after bytes in all, goes on without them:
// the text is full of the patterns' first bytes.
constexpr std::ptrdiff_t skip_cost = 16;
constexpr std::ptrdiff_t give_up_after = 1024;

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
// 32 candidates' worth to begin with; past that the automaton searches
// on. A comparison (a word, or a byte of a pattern past its first eight)
// costs about a byte's reading, and a candidate itself (its buckets read,
// its branches mispredicted, the scan entered again) some 128. Measured
// over distinct texts in turn, where the branch predictors do not learn
// one text's candidates: the bench's 28 absent patterns cut from prose,
// four texts of 128 KiB, ran 2.3 GB/s by the buckets charged 64 a
// candidate, at the edge of their allowance (0.84 charged a byte), where
// the automaton reads 4.4: what they cost was some 0.5 ns a unit charged,
// where the automaton reads a byte in 0.23. Charged 96 they ran 4.25, and
// 128 4.3 (24 patterns, 4.2, 4.4 and 4.6); every set that stays the
// buckets' level, and a text whose candidates the scan turns down by their
// heads too; in texts of 1 KiB, 22 to 28 of them level with the automaton
// either way (fifth Zen generation). (Measured on one text searched again,
// 18 to 23 ns a candidate had said 64; charged 32, as the automaton's
// reading had cost before its streams, they had kept the buckets at 1.3
// to 2.0 GB/s.) A candidate that gives a match is not charged: the
// automaton pays for a match too (8 present words of prose, a match every
// 66 bytes, run 3.5 GB/s by the buckets and 0.6 by the automaton).
constexpr std::size_t candidate_cost = 128;
constexpr std::size_t first_allowance = 32 * candidate_cost;
constexpr std::size_t check_allowance(std::size_t passed) { return passed + first_allowance; }
// From memory a candidate costs half as much again: its mispredicted
// branch waits on a line still arriving. 24 absent patterns cut from
// prose over 64 MiB ran 2.5 GB/s by the buckets charged 128 a candidate,
// 3.7 charged 192 and 3.6 charged 256, where the automaton reads 4.0 (28
// of them 3.85, 4.0 and 3.7); 8 and 16 absent, 8 tokens of a log and 4 and
// 8 present words level (fifth Zen generation).
constexpr std::size_t candidate_cost_from_memory = candidate_cost * 3 / 2;
constexpr std::size_t candidate_charge(std::size_t n) {
  return read_from_memory(n) ? candidate_cost_from_memory : candidate_cost;
}

// The automaton's search for the leftmost match from `from` (set_search.cpp
// says how it reads and how it resumes).
pattern_match search(const automaton& a, std::string_view text, std::size_t from,
                     std::uint32_t state, pattern_method method, way w, bool settle,
                     std::size_t& end, std::size_t& skipped, std::size_t& reread,
                     detail::pattern_resume* next, std::size_t alone = stream_after) noexcept;

// Where the matches come every few dozen bytes, the search for each in
// turn is one chain of loads a byte with a match's settling in it (100
// words of prose, a match every 11 bytes: 0.43 GB/s), and the streams do
// not shorten it: each search stops at its first match, the other streams'
// work lost. A pass of every match reads such a text as the automaton's
// plain reading instead, from the root, in windows of dense_streams spans
// side by side, each stream keeping the states with an output where it
// meets them (window_outputs); the matches are then told from those
// states alone, by the rule (dense_each). The same words ran 1.05 GB/s so
// with 4 streams of 512 bytes, 0.81 to 1.07 with 6 or 8 (the telling of
// the matches, not the reading, is most of the cost), 1.11 with spans of
// 1,024: the outputs of a window are on the stack, 16 KiB (a program of
// its own, best of three, fifth Zen generation). Where matches are rarer
// than one in dense_gap bytes, the search for each in turn is faster: its
// streams keep no outputs (a match every 67 bytes: 1.72 GB/s that way and
// 1.64 so).
//
// A pass that takes a few dozen matches (replace_all's batches) would read
// a whole window for them: the first window of a pass has spans of
// dense_first_span bytes (or twice the longest pattern), and each whole
// window doubles them, up to dense_span.
inline constexpr std::size_t dense_streams = 4;
inline constexpr std::size_t dense_span = 512;
inline constexpr std::size_t dense_first_span = 64;
inline constexpr std::size_t dense_gap = 48;

// What the caller of a pass knows of the matches it takes: at most `most`
// of them (all()'s iterator takes a batch at a time), and whether those
// before `from` came every dense_gap bytes or closer, so that the windows
// take over at once. A window that would hold many more matches than are
// still wanted is read for nothing past them: the windows after the first
// are sized to what is left (100 present words through all(), batches of
// 64 matches: a window of 1,024 bytes read for 2 to 10 of them in one
// batch in three, where 256 would do).
// `whole`: the size of the text that the one given is the start of (the
// iterator's windows), where it is read from memory or not (0: the text
// given).
struct batch {
  std::size_t most = npos;
  bool crowded = false;
  std::size_t whole = 0;
};

// The automaton's reading of the dense_streams * span bytes from `t`, from
// the root, in dense_streams streams of `span` bytes: each state with an
// output and the position after its byte (from t) as (position << 32 |
// state), in the text's order, their number returned; `last` the state at
// the window's end. For spans of a.longest to dense_span bytes.
std::size_t window_outputs(const automaton& a, const unsigned char* t, std::size_t span,
                           std::uint64_t* outputs, std::uint32_t& last) noexcept;

// Every match from `from`, the automaton at the root there, handed to
// `found` while it returns true, a window at a time while one is left and
// the last held a match in 2 * dense_gap bytes or more (twice the gap it
// is entered at, so that it does not leave and come back at every window).
// True, with `from` where the search goes on at the root; false where
// found() stopped it, with `from` after that match.
//
// The matches told from the outputs: the search from f finds the leftmost
// start at or after f where a pattern occurs, and there the winner by the
// rule among the patterns that occur: the winner of the deepest node that
// occurs there (winner_at). Each output's state is the longest suffix of
// the text read that is a node of the trie; its output chain (output_at,
// then each one's failure's) holds every pattern that ends there, the
// longest first, so the first of them that begins at f or later is its
// earliest start. The earliest start seen, `best`, is settled at the first
// output whose state's text begins after it (nothing read later can begin
// at best or before: its text so far would be a longer suffix), or at its
// own output where that is a pattern that nothing goes on from
// (settled_at), or at the window's end where the last state's text begins
// after it. Else the next window begins where the last state's text
// begins (at best or before it): no pattern begins between f and there.
//
// `wanted`: the most matches found() takes (batch), and `told` counts
// those handed.
template <class Found>
bool dense_each(const automaton& a, std::string_view text, std::size_t& from, Found& found,
                pattern_trace* record, std::size_t wanted, std::size_t& told) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::uint32_t* rows = a.rows.data();
  const std::size_t k = a.classes;
  std::uint64_t outputs[dense_streams * dense_span];
  const auto depth = [&](std::uint32_t state) -> std::size_t {
    return rows[state + k + automaton::depth_at];
  };
  const std::size_t first_span = std::max(dense_first_span, std::bit_ceil(2 * a.longest));
  std::size_t span = first_span;
  std::size_t window = from;
  while (n - window >= dense_streams * span) {
    const std::size_t size = dense_streams * span;
    const std::size_t read = size + (dense_streams - 1) * a.longest;
    std::uint32_t last = 0;
    const std::size_t m = window_outputs(a, bytes + window, span, outputs, last);
    std::size_t f = 0;      // where the search goes on, from the window's start
    std::size_t first = 0;  // the first output after f
    std::size_t matches = 0;
    std::size_t next = 0;  // where the next window begins, or after the match found() stopped at
    bool stopped = false;
    for (;;) {
      while (first < m && outputs[first] >> 32U <= f) ++first;
      std::size_t best = npos;
      std::uint32_t node = 0;
      bool settled = false;
      for (std::size_t q = first; q < m; ++q) {
        const std::size_t p = outputs[q] >> 32U;
        const auto state = static_cast<std::uint32_t>(outputs[q]);
        const std::size_t begins = p - depth(state);
        if (best != npos && begins > best) {
          settled = true;
          break;
        }
        for (std::uint32_t o = rows[state + k + automaton::output_at]; o != none;
             o = rows[rows[o + k + automaton::fail_at] + k + automaton::output_at]) {
          if (const std::size_t start = p - depth(o); start >= f) {
            if (start <= best) {
              best = start;
              node = o;
            }
            break;
          }
        }
        if (best == begins && rows[state + k + automaton::settled_at] != none) {
          settled = true;
          break;
        }
      }
      const std::size_t unread = size - depth(last);  // where the last state's text begins
      if (!settled && (best == npos || best >= unread)) {
        next = std::max(f, unread);
        break;
      }
      const std::uint32_t winner = rows[node + k + automaton::winner_at];
      const std::size_t length = a.sizes[winner];
      ++matches;
      if (!found(pattern_match{winner, window + best, length})) {
        next = best + length;
        stopped = true;
        break;
      }
      f = best + length;
    }
    if (record != nullptr) {
      record->read += read;
      record->reread += read - next;
      record->dense += size;
    }
    window += next;
    told += matches;
    if (stopped) {
      from = window;
      return false;
    }
    if (matches * 2 * dense_gap < size) break;
    span = std::min(2 * span, dense_span);
    if (wanted != npos) {
      // The bytes the matches still wanted would take, at this window's rate.
      wanted -= matches;
      const std::size_t needed = wanted * size / matches;
      span = std::clamp(std::bit_ceil(needed / dense_streams + 1), first_span, span);
    }
  }
  from = window;
  return true;
}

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
inline void see(const automaton& a, const unsigned char* text, std::size_t n, std::size_t from,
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
        // (No call for the patterns of 8 bytes or fewer, compared whole by
        // their heads: two present words in texts of 1 KiB, a match every
        // 175 bytes, called memcmp for 0 bytes at each.)
        same =
            same_to == size || std::memcmp(text + at + same_to, p + same_to, size - same_to) == 0;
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
// was what was left: a second chain that starts half a window on, its
// matches kept until the first meets its state, gained nothing, its work
// lost at each match that only search() settles (one every 80 bytes).
// Where eight matches or more have come every dense_gap bytes or closer,
// the windows of outputs take over (dense_each): the same words 0.93 to
// 1.05 GB/s, where this loop ran 0.37 to 0.56. `taken`: what the caller
// knows of the matches it takes (all()'s batches).
template <class Found>
void automaton_each(const automaton& a, std::string_view text, std::size_t from,
                    pattern_method method, way w, detail::pattern_resume& next, Found& found,
                    pattern_trace* record, batch taken = {}) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::uint32_t* rows = a.rows.data();
  const std::uint32_t* class_of = a.class_of;
  const std::size_t k = a.classes;
  const std::uint32_t first_output = a.first_output;
  if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(method);
  // The matches handed since `run_from`: where eight or more have come
  // every dense_gap bytes or closer, the windows of every match take over
  // from the root at the end of the last (dense_each).
  const bool by_outputs = a.empty == none && 4 * a.longest <= dense_span;
  std::size_t run_from = from;
  std::size_t run = taken.crowded ? 8 : 0;
  std::size_t handed = 0;  // every match handed, for taken.most
  const auto dense = [&](std::size_t& p) {
    return dense_each(a, text, p, found, record, taken.most == npos ? npos : taken.most - handed,
                      handed);
  };
  const auto crowded = [&](std::size_t p) {
    return by_outputs && run >= 8 && p - run_from <= run * dense_gap &&
           n - p >= dense_streams * dense_first_span;
  };
  for (;;) {
    std::size_t at = from;
    std::uint32_t state = 0;
    if (next.at != npos && next.at >= from) {
      at = next.at;
      state = next.state;
    }
    const bool skipping = method == pattern_method::SKIP && next.credit >= -give_up_after;
    if (!skipping && crowded(from)) {
      // (A resumption's state is given up: the windows read its bytes again.)
      std::size_t p = from;
      const bool on = dense(p);
      next = {p, 0, next.credit};
      if (!on) return;
      from = p;
      run_from = p;
      run = 0;
      continue;
    }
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
        ++run;
        ++handed;
        if (crowded(p)) {
          if (record != nullptr) record->read += p - at;
          const bool on = dense(p);
          at = p;
          if (!on) {
            next = {p, 0, next.credit};
            return;
          }
          run_from = p;
          run = 0;
        }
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
    ++run;
    ++handed;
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
  const std::size_t cost = candidate_charge(n);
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
    checked -= std::min(checked, cost);  // its candidate's charge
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
        checked += cost;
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

// Two patterns, neither empty (pattern_method::PAIR): each searched by its
// finder, over a window of the text at a time, the leftmost of the two
// reported (on one start, the first of the list, or under leftmost_longest
// the longer). Each pattern keeps the first start it found, or how far it
// has none (its frontier); the one whose frontier is behind searches its
// next window, so each byte is given to each finder once, but for the
// m - 1 bytes after a window and, after each match, the bytes of an
// occurrence it overlapped, and those after it that a search for several
// starts read (one window at most, and the search after it looks for one):
// O(n + k * l) for k matches. The windows fit in
// the second-level cache, where the second finder reads what the first
// read from the third level.
//
// A text read from memory is the pair's steps' too, in one pass (their
// third byte tested in every step, without a branch), where the finders
// would read each window as a text in the caches, their third byte only
// where the first two pass, a branch that mispredicts on the memory's
// latency: two absent patterns in 64 MiB, 19 GB/s by the pair's steps, 9.4
// by the finders' windows of 64 KiB, 14.4 by a loop of two finders over
// the whole text (fifth Zen generation).
inline constexpr std::size_t finders_window = std::size_t{64} << 10;
// Texts shorter than this, the pair's steps in the buckets' pass: their
// one pass costs less than two finders' calls there. Two absent patterns of
// prose, GB/s by the pair's steps, then by the finders: 2 KiB 23 and 18 to
// 19 (a loop of two); 4 KiB 25 and 25 to 27; 8 KiB 23 to 26 and 31 to 33;
// 32 KiB 27 and 36 to 37 (fifth Zen generation, distinct texts in turn).
inline constexpr std::size_t finders_from = 4096;
// Where the matches come this close or closer on average since the search
// began, after the first few, the buckets' pass takes the rest of the
// text: a finder's call a match costs more than the pass's settling.
inline constexpr std::size_t finders_sparsest = 64;
inline constexpr std::size_t finders_first_matches = 16;
inline constexpr std::size_t finders_queue = 15;

// `taken` (batch): a search hands no more starts than the batch still
// takes, so that a batch that ends reads little past its last match, and
// a batch's first searches hand several (two present words through
// all(), batches of 64: 142 searches from one start each time, 76 so,
// where count() makes 54); whether the text is read from memory, by the
// whole text's size.
template <class Found>
void finders_each(const automaton& a, std::string_view text, std::size_t from, way w, Found& found,
                  pattern_trace* record, batch taken = {}) noexcept {
  const std::size_t n = text.size();
  const std::size_t most = taken.most;
  if (n - from < finders_from || read_from_memory(std::max(n, taken.whole) - from)) {
    bucket_each(a, text, from, w, found, record);
    return;
  }
  if (record != nullptr) record->methods |= 1U << static_cast<unsigned>(pattern_method::PAIR);
  const bool first_rule = a.kind == match_kind::leftmost_first;
  constexpr std::size_t past = npos;  // a frontier past the pattern's last start
  // A finder's search hands its starts a few at a time (up to 1 +
  // finders_queue): a call a match was most of a match's cost where
  // matches come every few hundred bytes. It reads up to the last start it
  // hands, or to its window's end, and a start that a match of the other
  // pattern overlaps drops those after it: one start a search after such a
  // drop, twice as many after each search whose starts were all used.
  struct side {
    std::size_t next;      // the first start found at the match's end or later, or npos
    std::size_t frontier;  // where next is npos: no start from the match's end to here
    // The starts found after next, not overlapping (each at or past the
    // end of the one before), from queue[head] to queue[count - 1]; and
    // where the search goes on once they are used: past the last of them,
    // or where a search that found fewer ended (past: the text's).
    std::size_t queue[finders_queue];
    std::size_t head;
    std::size_t count;
    std::size_t after;
    std::size_t wanted;  // how many starts the next search hands at most
  };
  // (A batch's search begins where the one before left its starts: at
  // half the queue, not one.)
  const std::size_t first_wanted = most == npos ? 1 : 1 + finders_queue / 2;
  side s[2] = {{npos, from, {}, 0, 0, from, first_wanted},
               {npos, from, {}, 0, 0, from, first_wanted}};
  std::size_t at = from;  // where the next match may begin
  std::size_t matches = 0;
  for (;;) {
    // A start that the last match overlapped is no start any more: the
    // next in the queue is the first at or after `at` where the start
    // before it ends at `at` or earlier (none begins between); else the
    // search goes on from `at`.
    for (std::size_t i = 0; i < 2; ++i) {
      side& x = s[i];
      while (x.next != npos && x.next < at) {
        const bool overlapped = x.next + a.sizes[i] > at;
        if (overlapped || x.head == x.count) {
          x.frontier = overlapped ? at : x.after;
          x.wanted = overlapped ? 1 : std::min(2 * x.wanted, 1 + finders_queue);
          x.next = npos;
          x.head = x.count = 0;
          break;
        }
        x.next = x.queue[x.head++];
      }
      if (x.next == npos && x.frontier < at) x.frontier = at;
    }
    constexpr std::size_t neither = 2;
    std::size_t best = neither;  // the pattern of the leftmost start found
    for (std::size_t i = 0; i < 2; ++i) {
      if (s[i].next == npos) continue;
      if (best == neither || s[i].next < s[best].next ||
          (s[i].next == s[best].next && !first_rule && a.sizes[i] > a.sizes[best])) {
        best = i;
      }
    }
    std::size_t behind = neither;  // the pattern with no start found, the furthest behind
    for (std::size_t i = 0; i < 2; ++i) {
      if (s[i].next == npos && s[i].frontier != past &&
          (behind == neither || s[i].frontier < s[behind].frontier)) {
        behind = i;
      }
    }
    if (best != neither && (behind == neither || s[best].next < s[behind].frontier)) {
      const pattern_match m{best, s[best].next, a.sizes[best]};
      if (!found(m)) return;
      at = m.offset + m.size;
      if (++matches > finders_first_matches && (at - from) / matches <= finders_sparsest) {
        bucket_each(a, text, at, w, found, record);
        return;
      }
      continue;
    }
    if (behind == neither) return;  // neither has a start left
    // The next window of the pattern behind: its starts from its frontier.
    side& x = s[behind];
    const std::size_t m = a.sizes[behind];
    if (n - x.frontier < m) {
      x.frontier = past;
      continue;
    }
    const std::size_t starts = n - m + 1 - x.frontier;
    const std::size_t window = std::min(starts, finders_window);
    std::size_t seen[1 + finders_queue];
    std::size_t k = 0;
    const std::size_t wanted =
        most == npos ? x.wanted : std::min(x.wanted, std::max<std::size_t>(most - matches, 1));
    auto kept = [&](std::size_t start) {
      seen[k++] = start;
      return k < wanted;
    };
    const std::string_view part = text.substr(x.frontier, window + m - 1);
    if (wanted == 1) {
      // (One start: the finder's own search, which an absent pattern's
      // window runs through some 4 % faster than the search of each.)
      if (const std::size_t first = internal::find(*a.each[behind], part); first != npos) {
        kept(first);
      }
    } else {
      internal::find_each(plan_for(direction::FORWARD, *a.each[behind], part), part, kept);
    }
    // (A finder reads up to the last occurrence it hands.)
    const bool full = k == wanted;
    if (record != nullptr) {
      record->searched += full ? seen[k - 1] + m : window + m - 1;
      ++record->searches;
    }
    const std::size_t end = window == starts ? past : x.frontier + window;
    if (k != 0) {
      x.next = x.frontier + seen[0];
      for (std::size_t j = 1; j < k; ++j) x.queue[j - 1] = x.frontier + seen[j];
      x.head = 0;
      x.count = k - 1;
      x.after = full ? x.frontier + seen[k - 1] + m : end;
    } else {
      x.frontier = end;
    }
  }
}

}  // namespace trouve::internal::several
