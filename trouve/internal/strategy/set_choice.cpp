// The one place where a set of patterns' searcher is chosen, once, when
// the set is made: its method (patterns.hpp's pattern_method), and the way
// its scans take over a text of a given size, with what each choice rests
// on.
#include <cstddef>
#include <cstdint>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/patterns.hpp"
#include "trouve/internal/strategy/way.hpp"

namespace trouve::internal {

namespace {

constexpr std::uint32_t none = automaton::none;

// The sets searched by buckets: eight buckets of eight patterns at most.
constexpr std::size_t bucket_patterns = 64;

}  // namespace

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
  // Two patterns: each by its finder, whose filter gives way to its other
  // searches where candidates stop paying, where the pair's two filters in
  // one step have no such way out: two absent patterns of prose (words with
  // one letter changed, common bytes) in 128 KiB ran 28 GB/s by the pair's
  // steps and 37 by a loop of two finders (fifth Zen generation). The
  // finders read a window of the text each in turn, so that a long text is
  // read from memory once (set_passes.hpp's finders_each says the rest).
  if (a.each[0] != nullptr) return pattern_method::PAIR;
  // The buckets, unless their tables pass so many positions of ordinary
  // text (their expected share, candidate_rate) that the automaton reads it
  // as fast, and a short text faster: the buckets' allowance of candidates
  // is spent before they give way. Absent patterns of prose, the share
  // expected, then GB/s by the buckets and by the automaton: 16 patterns
  // 0.2 %, 13.6 and 2.6 in 128 KiB; 32 patterns 4.1 %, 2.7 and 2.75; 64
  // patterns 15 %, 2.7 and 2.7, and in texts of 1 KiB 0.76 and 1.48 (fifth
  // Zen generation).
  //
  // Where the fastest way looks the buckets up in whole tables (VBMI) and
  // they pass at most half what the halves pass, their share: words of
  // prose's commonest letters, whose halves cross into other letters, 64 of
  // them 5 % by the halves and 2 % by the whole tables, in 128 KiB 4.0 GB/s
  // by the automaton and 10 by the whole tables' buckets, 32 of them 9 to
  // 16 GB/s by the halves' buckets and 25 by the whole tables' (fifth Zen
  // generation). Sets cut from prose gain nothing so: 64 absent patterns of
  // prose pass 22 % by the halves and 11 % by the whole tables, the four
  // offsets of a fingerprint crossing one another's patterns in a bucket
  // as much as the halves of a byte do.
  constexpr double crowded = 0.03;
  const bool whole = has_whole_tables(fastest()) && a.buckets.whole;
  const double rate = whole ? a.exact_candidate_rate : a.candidate_rate;
  if (a.count <= bucket_patterns && rate < crowded) return pattern_method::BUCKETS;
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
  // fastest way, with no choice by size. From memory, the pair's filters
  // take the way that reads memory fastest for a filter (preferences.hpp:
  // their loads at a filter's offsets span two lines of the cache), and the
  // buckets the fastest way still, their loads at their fingerprint's
  // offsets being few: 64 MiB of prose, AVX-512 then AVX2, 2 absent
  // patterns by the pair's steps 7.3 to 8.1 GB/s and 18.5 to 18.8; 8 absent
  // by the buckets 10.2 to 10.9 and 7.4 to 8.1; 16 absent 6.8 to 6.9 and
  // 5.0 (fifth Zen generation). The automaton and a finder's search take no
  // way of this.
  if (a.method == pattern_method::SKIP) return way_for(direction::FORWARD, n, a.starts);
  if (n < short_for_steps) return fastest();
  return a.paired && read_from_memory(n) ? fastest_from_memory() : fastest();
}

}  // namespace trouve::internal
