// The search for several patterns at once (trouve.hpp's patterns): an
// automaton of the patterns' trie with its failure links made into a table
// of transitions (Aho and Corasick), over classes of bytes, and the leftmost
// rules on top of it; where the patterns' first bytes are rare in a text,
// the vector scan of a byte set skips to them. (One pattern, or two, are
// searched by finders: set_choice.cpp.)
//
// The leftmost match. The automaton's state after the byte at p - 1 is the
// longest suffix of the text read (from the search's start) that begins
// some pattern: every start s at which a pattern may still match lies at
// p - depth or later, so once p - depth passes a start, nothing can begin
// there any more. The search keeps the leftmost start seen to begin a match
// (the longest pattern that ends at p is the leftmost that ends there: each
// state knows it) and follows, along the trie alone, how far the text from
// that start goes on in it; the start is settled once the automaton's
// earliest start is past it, and its winner is the best of the patterns that
// are prefixes of the deepest node it reached (the longest, or the first of
// the list: each node knows it). Patterns that can never win under
// leftmost_first (a pattern that an earlier one is a prefix of, duplicates
// among them) are left out of the trie.
//
// Cost. The automaton reads each byte once, in one load from the table (two
// while a start is being settled). A search that settles a match at s has
// read up to s + l bytes (l the longest pattern), and the next search starts
// where the match ends; it goes on where the last one stopped reading (in
// the state it would have had there) unless a match lies in the bytes read
// after the end of the last, and only then reads them again: at most l - 1
// for each match reported. A search is O(n + l) and a whole iteration
// O(n + (number of matches) * l) at worst (a trace counts it for the tests).
// Memory: at most one state a byte of the patterns plus the root, each
// state a row of (classes + 7) 32-bit words, the classes being the distinct
// bytes of the patterns (letters of both cases one class under a folding)
// and one for every other byte; the rows of the states with an output
// begin at a power of two, so at most twice that.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/strategy/search.hpp"
#include "trouve/internal/strategy/way.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

// How a search of several patterns finds its candidates, for tests and
// benchmarks to force; the library chooses by the patterns (choose()).
enum class pattern_method {
  AUTOMATON,  // the automaton on every byte
  SKIP,       // at the root, the byte set of the patterns' first bytes first
  BUCKETS,    // the vector tables of the fingerprints by buckets of patterns, each
              // candidate checked against its buckets' patterns; the automaton
              // where the candidates stop paying
  SUBSTRING,  // one pattern, not empty: the substring search of a finder
  PAIR,       // two patterns, neither empty: each by a finder's search, a window of
              // the text at a time; the buckets' pass (the pair's filters) on short
              // texts and where matches crowd
  UTF8,       // under fold::utf8: each pattern's folding by its own search, a window
              // of the text at a time (set_utf8.hpp)
};

struct automaton {
  // Made from the patterns of `list` (`count` of them); throws
  // std::bad_alloc when memory runs out.
  automaton(const std::string_view* list, std::size_t count, fold f, match_kind kind);
  automaton(const automaton&) = delete;
  automaton& operator=(const automaton&) = delete;
  automaton(automaton&&) = delete;
  automaton& operator=(automaton&&) = delete;
  ~automaton();

  static constexpr std::uint32_t none = 0xFFFFFFFF;

  // A state is a row of `stride` words: first the transitions by class (the
  // next state's row, as its offset in `rows`), then these:
  static constexpr std::size_t depth_at = 0;    // the node's depth in the trie
  static constexpr std::size_t output_at = 1;   // the state of the longest pattern that is
                                                // a suffix of this one, or none
  static constexpr std::size_t winner_at = 2;   // the pattern that wins among those that
                                                // are prefixes of this state, or none
  static constexpr std::size_t fail_at = 3;     // the failure: the longest proper suffix
                                                // that is a state
  static constexpr std::size_t pending_at = 4;  // the deepest state of the failure chain
                                                // (itself included) with a winner, or none
  static constexpr std::size_t near_at = 5;     // how many bytes back from the end of this
                                                // state's text the last match inside it
                                                // begins, or none
  static constexpr std::size_t settled_at = 6;  // the pattern that this state's text is,
                                                // where no pattern goes on from it: the
                                                // match that nothing can change, or none
  static constexpr std::uint32_t info_words = 7;

  std::size_t count;  // how many patterns the list had
  fold folding;
  match_kind kind;
  std::vector<std::size_t> sizes;  // each pattern's length, by its index
  // The first pattern equal to each under the folding, by its index (i for
  // the first of its kind); empty where no pattern repeats another.
  std::vector<std::uint32_t> equal_to;
  std::uint32_t class_of[256] = {};
  std::uint32_t classes = 1;              // the number of classes
  std::uint32_t stride = 1 + info_words;  // classes + info_words
  std::vector<std::uint32_t> rows;
  // The states with an output are numbered last, from a power of two
  // (the rows between unused): a state at or past this row has one.
  std::uint32_t first_output = 0;
  // How many streams a long text is read in (patterns.cpp): 6, or 8 where
  // the rows are larger than the second-level cache of a core.
  std::size_t streams = 6;
  std::size_t longest = 0;  // the longest pattern's length
  // The empty pattern's index, or none: then the root is a match.
  std::uint32_t empty = none;
  // The buckets: their tables, the patterns of bucket b (by index) from
  // members[first_member[b]] to members[first_member[b + 1]], each with its
  // first bytes as a word (a candidate's comparison is a load, a mask and a
  // compare) and where its fingerprint lies in it, and every pattern in
  // lower case, end to end, pattern i from lowered_at[i]. A pattern's
  // fingerprint is its first buckets.width bytes in a set of eight patterns
  // or fewer whose first bytes differ (or a pair, searched by its own
  // filters); in any other set, the window of buckets.width bytes (its whole,
  // where it is shorter) that ordinary text holds least often, among those
  // that begin in its first max_offset bytes; `reach` is the furthest any
  // begins.
  bucket_tables buckets{};
  // The share of the positions of ordinary text that the tables pass
  // (set_build.cpp's expected_candidates): what the buckets' choice rests on.
  double candidate_rate = 0;
  // The same share by the whole tables (bucket_tables::exact), for the ways
  // that read them.
  double exact_candidate_rate = 0;
  struct member {
    std::uint64_t head;  // the first eight bytes in lower case (fewer where it is
                         // shorter), as a word in memory's order
    std::uint64_t mask;  // the mask of those bytes
    std::uint32_t index;
    std::uint32_t size;    // the pattern's length, if under 2^32 (else the automaton)
    std::uint32_t offset;  // where its fingerprint begins in it
  };
  static constexpr std::size_t max_offset = 64;
  std::size_t reach = 0;
  std::vector<member> members;
  std::uint32_t first_member[9] = {};
  std::string lowered;
  std::vector<std::size_t> lowered_at;
  // A set of one pattern, not empty: that pattern prepared as a finder's.
  std::unique_ptr<prepared> single;
  // A set of two patterns, neither empty: each prepared as a finder's.
  std::unique_ptr<prepared> each[2];
  // Under fold::utf8, each pattern's folding, by its index (the byte
  // searches' members above stay empty), and the most bytes a match of any
  // of them spans with the 4 after it whose units a cut may change
  // (set_utf8.hpp): what the iterator's windows keep.
  std::vector<std::unique_ptr<unicode::folded_pattern>> utf8;
  std::size_t utf8_reach = 0;
  // A set of two patterns of two bytes or more, exactly: each pattern's
  // filter (filter.hpp), its offsets under the shorter one's length, for
  // the buckets' search of texts of a step or more: two filters' steps
  // cost half the buckets' lookups (two absent patterns in 128 KiB of prose
  // ran 13 GB/s by the buckets, 24 so, where a loop of one finder a pattern
  // runs 23; from memory 10 to 12 GB/s both, AVX2, third Zen generation).
  bool paired = false;
  filter pair[2]{};
  // The bytes that leave the root (either case, folded), how many of them
  // are among the commonest of ordinary text (choose()), and the method.
  detail::byte_class starts{};
  std::uint32_t common_starts = 0;
  pattern_method method = pattern_method::AUTOMATON;
  // The sets and ranges that hold it (trouve.hpp's detail::shared).
  mutable std::atomic<std::size_t> references{1};
};

// Texts shorter than this from where a search begins have no whole vector
// step of the buckets (64 positions and the three bytes after the last).
inline constexpr std::size_t short_for_steps = 64 + 3;

// The automaton reads a long text as six or eight streams side by side
// (patterns.cpp), over windows of as many spans of this many bytes: 4 KiB
// and a line of the cache more, so that the streams' bytes of one step lie
// in different sets of the first-level cache, not all in one (addresses
// 4 KiB apart share a set) with the table's rows crowded out of it: 100
// absent patterns of prose, 64 MiB, 2.05 GB/s by spans of 4,096 bytes and
// 2.10 by these; 1,000 absent 1.25 and 1.31; 128 KiB 2.00 and 2.05
// (index_bench, two runs each, third Zen generation).
inline constexpr std::size_t stream_span = 4096 + 64;

// What is left after the whole windows (a text shorter than a window
// among them) is read as one window of as many equal parts, where a part
// has this many bytes or more (measured with four streams): 100 absent
// patterns ran 0.67 GB/s in 32 KiB of prose and 1.3 in 128 KiB, against
// 1.8 in 2 MiB, the last 16 KiB having been read by one chain of loads;
// parts of 64 bytes, so that texts of a few hundred bytes are read in
// streams too (patterns.cpp's stream_after says what that gained).
// The later streams' starts read some bytes again: at most (streams - 1) *
// longest a window, and a part is four times the longest pattern or more.
inline constexpr std::size_t shortest_stream_span = 64;

// The commonest bytes of ordinary text by their rank (commonness(): the
// space and fifteen lower-case letters; in the tests' French prose 0.7 %
// of its bytes for 'h', 1.5 to 5.5 % for the other letters, 19 % for the
// space): where two of them begin patterns, skips pass some 45 bytes each
// on that prose at best ('h' and 'c'), 10 to 20 for most pairs, and each
// costs skip_cost.
inline constexpr unsigned commonest = 100;

// The method the library takes for the patterns of `a`.
[[nodiscard]] pattern_method choose(const automaton& a) noexcept;

// The way the public entries take for the patterns of `a` over `n` bytes
// from where a search begins: the one its method's scans run fastest on
// (patterns.cpp says what that rests on), never chosen by how many first
// bytes the patterns have but for the skips, which scan for those bytes.
[[nodiscard]] way way_for(const automaton& a, std::size_t n) noexcept;

// What searches did, for tests: the bytes read through the automaton, the
// bytes the skips and the buckets' steps passed over, and the candidates'
// comparisons. A trace may follow many searches: the
// totals add up.
struct pattern_trace {
  std::size_t read = 0;
  std::size_t skipped = 0;
  std::size_t checked = 0;   // the candidates' cost: set_passes.hpp's candidate_cost each, and
                             // their comparisons (a word each, a byte of a pattern past
                             // its first eight)
  std::size_t reread = 0;    // of `read`, the bytes the streams' starts read again
                             // (none but where a long text was read in streams)
  std::size_t searched = 0;  // the bytes the pair's finders were given, a window each
  std::size_t searches = 0;  // the pair's finders' searches
  std::size_t dense = 0;     // of `read`, the bytes that the windows of every match
                             // by its outputs read (set_passes.hpp's dense_each)
  // The methods that the passes ran (bit 1 << method, the buckets' and the
  // skips' handing over to the automaton included) and the ways they were
  // given (bit 1 << way).
  unsigned methods = 0;
  unsigned ways = 0;
};

// The trace that the public entries (patterns' find, contains, count, all
// and the block states through them) add what they do to, or null, as it
// is but in the tests that pin the path each kind of set takes through
// them: one relaxed load a call. The tests install one for the calls of
// their own thread and none at the same time in another.
struct watching {
  explicit watching(pattern_trace& trace) noexcept;
  watching(const watching&) = delete;
  watching& operator=(const watching&) = delete;
  ~watching();
};
[[nodiscard]] pattern_trace* watched() noexcept;

// The leftmost match at `from` or later (from <= text.size()), by the rule
// of `a`, with the method `method` and the way `w` for its scans. Where
// `next` is given, the search goes on from it if it lies at `from` or after
// (what the search before set it to, for a `from` at the end of its match),
// and it is set to where the search for the next match goes on.
[[nodiscard]] pattern_match find(const automaton& a, std::string_view text, std::size_t from,
                                 pattern_method method, way w, pattern_trace* record = nullptr,
                                 detail::pattern_resume* next = nullptr) noexcept;

// Where find_each hands each match.
using match_sink = sink<pattern_match>;

// Every match from `from` (from <= text.size()), left to right and not
// overlapping, handed to `found` until it returns false: the answers of
// find() from `from` and from each match's end (one byte after an empty
// match), by one search that goes on after each match (the buckets' from
// the step where the match ends, the automaton's where it stopped reading)
// and, for the buckets, one allowance of candidates for the whole text.
// `next` as find() takes it, and set as find() sets it after the last match
// handed over.
void find_each(const automaton& a, std::string_view text, std::size_t from, pattern_method method,
               way w, detail::pattern_resume& next, match_sink found,
               pattern_trace* record = nullptr) noexcept;

// Whether any pattern occurs at `from` or later (from <= text.size()): stops
// at the first match the automaton sees, settled or not.
[[nodiscard]] bool occurs(const automaton& a, std::string_view text, std::size_t from,
                          pattern_method method, way w, pattern_trace* record = nullptr) noexcept;

}  // namespace trouve::internal
