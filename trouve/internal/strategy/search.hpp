// The search behind trouve.hpp: a plan (the filter, the way of scanning, the
// linear searches made ready), built for one call or taken from a prepared
// pattern, and one search a direction over it. The ways can be forced, so
// that the project's tests, fuzzers and benchmarks drive each of them on any
// processor that has it, and count its work. Internal: not installed, and no
// part of the library's interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/filter.hpp"
#include "trouve/internal/algorithms/fold.hpp"
#include "trouve/internal/algorithms/scan.hpp"
#include "trouve/internal/algorithms/two_way.hpp"
#include "trouve/internal/strategy/way.hpp"

namespace trouve::internal {

namespace unicode {
class folded_pattern;  // unicode/search.hpp
}

// What searches did, so that tests can check their bound on the work. One
// record may follow many searches (a whole iteration): the totals add up
// over all of them, the rest is of the filter or search last in use.
struct trace {
  std::size_t candidates = 0;         // positions that passed the filter in use, and
  std::size_t charged = 0;            // the work charged for them (see search.cpp), since
                                      // that filter took over
  std::size_t fell_back_at = npos;    // where the last linear search took over, if one did:
                                      // forwards the first position left to it, backwards
                                      // the position above the last one left to it
  std::size_t refiltered_at = npos;   // where the last second filter took over, if one did:
                                      // forwards its first position, backwards the
                                      // position above its first
  std::size_t revisits = 0;           // candidates compared again, or out of order
  std::size_t charged_in_all = 0;     // the work charged, every filter of every search
  std::size_t refilters = 0;          // how many times a second filter took over
  std::size_t compared_linearly = 0;  // text bytes compared by the two-way searches
  std::size_t one_steps = 0;          // short texts whose every occurrence one vector
                                      // step found (find_each)
};

// The bound on a filter's work (search.cpp): each candidate is charged
// m + candidate_cost (its comparison and its handling), each stop of memchr
// that the other bytes turn down candidate_cost; a filter gives up at the
// first charge that takes its charges past allowance(passed, m), for the
// positions passed since it took over.
inline constexpr std::size_t candidate_cost = 32;
inline constexpr std::size_t work_factor = 4;

[[nodiscard]] constexpr std::size_t allowance(std::size_t passed, std::size_t m) noexcept {
  return work_factor * passed + m + step_width * candidate_cost;
}

// The most a filter's charges reach: its allowance and the one candidate
// that went over it.
[[nodiscard]] constexpr std::size_t charged_at_most(std::size_t passed, std::size_t m) noexcept {
  return allowance(passed, m) + m + candidate_cost;
}

// How a folded search compares (fold.hpp): the folding's loose bits, and,
// for a prepared pattern, the pattern in lower case with each byte's loose
// bit, to compare candidates eight bytes a word.
struct folding {
  const loose_table* loose = nullptr;
  const unsigned char* lowered = nullptr;
  const unsigned char* bits = nullptr;
};

// The kind of search a pattern needs, by the pattern alone: the one chooser,
// called once when a pattern is prepared (a finder keeps its answer) and on
// each one-shot call. The empty pattern is found where a search starts (the
// public entries settle it); one byte is memchr's (or, folded, a word loop's
// on either case of a letter), with nothing to plan; any longer pattern is
// filtered, with the direct scan (patterns of up to direct_longest bytes,
// with vectors) or the two-way search behind the filters. Under the UTF-8
// folding, whatever the pattern, the search of its folding (UTF8: see
// unicode/search.hpp), which a prepared pattern alone has.
enum class search_kind : unsigned char { EMPTY, ONE_BYTE, FILTERED, UTF8 };

[[nodiscard]] constexpr search_kind kind_of(std::string_view pattern) noexcept {
  return pattern.empty()       ? search_kind::EMPTY
         : pattern.size() == 1 ? search_kind::ONE_BYTE
                               : search_kind::FILTERED;
}

// A pattern made ready once for many searches: what a trouve::finder holds.
// Neither copied nor moved, since its searches refer to its own copy of the
// pattern.
struct prepared {
  // `pattern` must not be empty; searched for under the folding `f`.
  explicit prepared(std::string_view pattern, fold f = fold::none);
  // The same under loose bits of the caller's, which must outlive it: a
  // byte x of the text matches the pattern's p where (x | t[p]) equals
  // (p | t[p]), t[p | t[p]] holding t[p]'s bits (the UTF-8 folding's
  // filter, whose letters' cases differ in other bits than 0x20 too).
  prepared(std::string_view pattern, const loose_table& t);
  // Any pattern, the empty one included, under fold::utf8: its folding
  // alone (utf8 below), searched by unicode/search.hpp; the byte searches'
  // members stay empty.
  struct utf8_folding {};
  prepared(std::string_view pattern, utf8_folding);
  prepared(const prepared&) = delete;
  prepared& operator=(const prepared&) = delete;
  prepared(prepared&&) = delete;
  prepared& operator=(prepared&&) = delete;
  ~prepared();

  std::string pattern;
  search_kind kind;                                     // kind_of(pattern), never EMPTY; or UTF8
  std::unique_ptr<const unicode::folded_pattern> utf8;  // under fold::utf8 alone
  // The finders and ranges that hold it (trouve.hpp's shared_pattern).
  mutable std::atomic<std::size_t> references{1};
  // Under a folding, where the pattern has a letter: its loose bits, and the
  // pattern in lower case with each byte's loose bit (for the comparison of
  // candidates, eight bytes a word); the linear searches run on `lowered`.
  // Null and empty for the exact search, which is also that of a pattern
  // without letters.
  const loose_table* loose = nullptr;
  std::string lowered;
  std::string bits;
  folding folded;                      // over `loose`, `lowered` and `bits`
  const folding* as_folded = nullptr;  // &folded under a folding, as a plan takes it
  filter chosen;                       // by rarity, whatever the text's size
  // The linear searches, for patterns of two bytes or more (one byte needs
  // none: its filter is exact).
  std::optional<two_way> forward;
  std::optional<two_way_backward> backward;

 private:
  prepared(std::string_view pattern, const loose_table* t);
};

// How a search runs: on `pattern` (not empty), from the filter `first`,
// scanning the way `by`, with the linear searches made ready, or null where
// the search makes its own if the filter gives up.
// Under a folding, `fold` says how the search compares; null for the exact
// search.
struct plan {
  std::string_view pattern;
  filter first;
  way by;
  const two_way* forward = nullptr;
  const two_way_backward* backward = nullptr;
  const folding* fold = nullptr;
};

// Whether `pattern` has a letter under the loose bits `t`: without one, a
// folded search is the exact search.
[[nodiscard]] inline bool has_letters(std::string_view pattern, const loose_table& t) noexcept {
  unsigned char any = 0;
  for (const char c : pattern) any |= t[static_cast<unsigned char>(c)];
  return any != 0;
}

// The plan of a search in direction `d` of `text`: for a one-shot search,
// whose filter is chosen by rarity but on short texts, where choosing costs
// more than it saves, exactly or under the folding `f`; or for a prepared
// pattern.
[[nodiscard]] plan plan_for(direction d, std::string_view text, std::string_view pattern) noexcept;
[[nodiscard]] plan plan_for(direction d, std::string_view text, std::string_view pattern,
                            fold f) noexcept;
[[nodiscard]] plan plan_for(direction d, const prepared& ready, std::string_view text) noexcept;

// The offset (from 0) where the first occurrence of the plan's pattern in
// `text` begins, or npos; the plan's way must be available. Linear in
// text.size() + pattern.size() on every input.
[[nodiscard]] std::size_t find(const plan& p, std::string_view text,
                               trace* record = nullptr) noexcept;

// The offset where the last occurrence begins, or npos, under the same
// conditions and bound.
[[nodiscard]] std::size_t rfind(const plan& p, std::string_view text,
                                trace* record = nullptr) noexcept;

// Where the searches for every occurrence hand each one: a callable, kept
// by reference, that takes the occurrence (an offset for find_each, a
// pattern_match for a set's) and returns whether to go on.
template <class Occurrence>
class sink {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cv_t<F>, sink>) sink(F& f)
  noexcept  // NOLINT(google-explicit-constructor): a callable's view
      : call_(&call<F>), context_(&f) {}
  bool operator()(Occurrence at) const { return call_(context_, at); }

 private:
  template <class F>
  static bool call(void* context, Occurrence at) {
    return (*static_cast<F*>(context))(at);
  }
  bool (*call_)(void*, Occurrence);
  void* context_;
};
using found_sink = sink<std::size_t>;

// Every occurrence of the plan's pattern in `text`, left to right and not
// overlapping (each looked for from the end of the one before), handed to
// `found` until it returns false: the answers of find() from 0 and from each
// occurrence's end, in one search over one plan and one account of work,
// so linear in text.size() + pattern.size() on every input.
void find_each(const plan& p, std::string_view text, found_sink found,
               trace* record = nullptr) noexcept;

// The window of a text over which the iterators of all() (a finder's, a
// set's) look for the occurrences after the one they are asked for: the
// starts in its first `size` bytes from where it begins, a search over it
// reading `reach` bytes more (the pattern's length, a set's longest
// pattern), so that its last `reach` bytes are read again by the next
// search. first_size bytes, or eight times the reach, and doubled each time
// a window holds none, so that a loop that stops early has read for nothing
// at most about what it read before and one window.
struct look_ahead {
  static constexpr std::size_t first_size = 4096;

  explicit look_ahead(std::size_t bytes_reached) noexcept
      : reach(bytes_reached),
        size(reach > npos / 16 ? npos / 2 : (8 * reach > first_size ? 8 * reach : first_size)) {}

  // Where the window from `from` ends, in a text of n bytes (from <= n).
  [[nodiscard]] std::size_t end(std::size_t from, std::size_t n) const noexcept {
    const std::size_t span = size > npos - reach ? npos : size + reach;
    return n - from > span ? from + span : n;
  }
  void grow() noexcept { size = size > npos / 4 ? size : 2 * size; }

  std::size_t reach;
  std::size_t size;
};

// The occurrences of `pattern` (two bytes or more) in `text`, as find_each
// gives them, by memchr on the pattern's byte at `seek` where that byte is
// rare in ordinary text (detail::rare), as find() looks for one inline:
// handed to `found` until it returns false (then npos), or until the places
// of the byte that are no occurrences cost more than the scan would have:
// then the offset from which find_each is to go on. Each such place is
// charged m + rare_stop_cost (`record`: in candidates and charged_in_all),
// and the charges stay within the bytes passed and four places' charges:
// linear in text.size() + m. (Where the byte's places come every k bytes
// of 128 KiB of prose, counting an absent 'Zurich' ran, by find_each alone
// and so: k = 1024, 55 and 54 GB/s (charged 1024 a place, 48: the stops
// went on); 2048, 53 and 65; 16384, 54 and 92; no such byte, 54 and 101,
// memchr's speed. From memory, 64 MiB: level up to k = 2048, then 14 to 18
// GB/s at 4096 and 16 to 22 at 16384. Third Zen generation, AVX2.)
inline constexpr std::size_t rare_stop_cost = 2048;
[[nodiscard]] std::size_t each_by_rare_byte(std::string_view text, std::string_view pattern,
                                            std::size_t seek, found_sink found,
                                            trace* record = nullptr) noexcept;

// The library's searches, one-shot or for a prepared pattern: what needs no
// scan (one byte, no room, a text too short for a step) settled at once, as
// any plan would cost more than the whole search; the rest over the plan
// made for it.
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern) noexcept;
[[nodiscard]] std::size_t find(const prepared& ready, std::string_view text) noexcept;
[[nodiscard]] std::size_t rfind(std::string_view text, std::string_view pattern) noexcept;
[[nodiscard]] std::size_t rfind(const prepared& ready, std::string_view text) noexcept;
// One-shot under the folding `f` (not fold::none).
[[nodiscard]] std::size_t find(std::string_view text, std::string_view pattern, fold f) noexcept;
[[nodiscard]] std::size_t rfind(std::string_view text, std::string_view pattern, fold f) noexcept;

// The same searches with a forced way (for tests and benchmarks).
[[nodiscard]] inline std::size_t find(std::string_view text, std::string_view pattern, way w,
                                      trace* record = nullptr, fold f = fold::none) noexcept {
  plan p = plan_for(direction::FORWARD, text, pattern, f);
  p.by = w;
  return find(p, text, record);
}
[[nodiscard]] inline std::size_t rfind(std::string_view text, std::string_view pattern, way w,
                                       trace* record = nullptr, fold f = fold::none) noexcept {
  plan p = plan_for(direction::BACKWARD, text, pattern, f);
  p.by = w;
  return rfind(p, text, record);
}
[[nodiscard]] inline std::size_t find(const prepared& ready, std::string_view text, way w,
                                      trace* record = nullptr) noexcept {
  plan p = plan_for(direction::FORWARD, ready, text);
  p.by = w;
  return find(p, text, record);
}
[[nodiscard]] inline std::size_t rfind(const prepared& ready, std::string_view text, way w,
                                       trace* record = nullptr) noexcept {
  plan p = plan_for(direction::BACKWARD, ready, text);
  p.by = w;
  return rfind(p, text, record);
}

}  // namespace trouve::internal
