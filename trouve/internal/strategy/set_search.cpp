// The automaton's reading of a text for several patterns: one chain of
// loads a byte, or streams side by side over a long text, and the search
// for the leftmost match that settles it by the rule (set_passes.hpp's
// passes run it).
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/set_passes.hpp"
#include "trouve/internal/strategy/sets.hpp"

namespace trouve::internal::several {

namespace {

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

}  // namespace

std::size_t window_outputs(const automaton& a, const unsigned char* t, std::size_t span,
                           std::uint64_t* outputs, std::uint32_t& last) noexcept {
  constexpr std::size_t streams = dense_streams;
  const std::uint32_t* rows = a.rows.data();
  const std::uint32_t* class_of = a.class_of;
  const std::uint32_t first_output = a.first_output;
  assert(a.longest <= span && span <= dense_span);
  std::uint32_t s[streams] = {};
  for (std::size_t j = a.longest; j > 0; --j) {
#pragma GCC unroll 8
    for (std::size_t i = 1; i < streams; ++i) s[i] = rows[s[i] + class_of[t[i * span - j]]];
  }
  // Each stream writes its state at every byte where the next is written
  // and moves on past it only where the state has an output: a store a
  // byte in place of a branch that matches every dozen bytes would
  // mispredict.
  std::size_t kept[streams];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < streams; ++i) kept[i] = i * span;
  for (std::size_t j = 0; j < span; ++j) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < streams; ++i) {
      s[i] = rows[s[i] + class_of[t[i * span + j]]];
      outputs[kept[i]] = static_cast<std::uint64_t>(i * span + j + 1) << 32U | s[i];
      kept[i] += s[i] >= first_output ? 1 : 0;
    }
  }
  last = s[streams - 1];
  std::size_t m = kept[0];
  for (std::size_t i = 1; i < streams; ++i) {
    std::memmove(outputs + m, outputs + i * span, (kept[i] - i * span) * sizeof *outputs);
    m += kept[i] - i * span;
  }
  return m;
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
                     detail::pattern_resume* next, std::size_t alone) noexcept {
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

}  // namespace trouve::internal::several
