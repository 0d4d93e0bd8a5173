// No entry allocates but the finder's constructor: every allocation of this
// program is counted (operator new replaced, and malloc where the C library
// lets a program stand in for it), and each entry runs on inputs that reach
// each path of the search, every way, both directions; each row checks from
// the search's trace that it reaches the path its label names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/strategy/search.hpp"
#include "trouve/replace.hpp"
#include "trouve/testing/prose.hpp"
#include "trouve/testing/ways.hpp"
#include "trouve/trouve.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// Every form of operator new goes through these two (the aligned ones, the
// nothrow ones and the array ones call them by default).
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }

// malloc too, on the GNU C library, where a program may define it in front
// of the library's own (not under the sanitizers, which define it
// themselves).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TROUVE_TEST_NO_MALLOC 1
#endif
#endif
#if !defined(TROUVE_TEST_NO_MALLOC)
#define TROUVE_TEST_COUNTS_MALLOC 1
// The C library's own entries, under the names it gives them.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
#endif
#endif

namespace {

std::string times(std::string_view block, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += block;
  return out;
}

// The path of the search that a row is there to reach, checked from the
// trace of a forced search on every way (the first two rows from the
// conditions that send them there without a scan).
enum class path {
  SETTLED,        // no scan: a text too short for a step, or one byte by memchr
  INLINE,         // the header's inline look, by memchr on a rare first byte
  FIRST_FILTER,   // the first filter alone, with candidates
  SECOND_FILTER,  // the second filter after the first gave up (vector ways)
  LINEAR,         // both filters gave up: the direct scan or the two-way search
};

struct row {
  const char* label;  // the path it reaches
  std::string text;
  std::string pattern;
  path reaches;
};

const std::vector<row>& rows() {
  static const std::vector<row> made = [] {
    const std::string prose = trouve::testing::prose(std::size_t{1} << 18);
    std::string runs;
    while (runs.size() < 70000) runs += std::string(4095, 'a') + 'x';
    return std::vector<row>{
        {"short text", "la voiture", "tu", path::SETTLED},
        {"a rare first byte, inline", prose.substr(0, 3000) + "Zurich", "Zurich", path::INLINE},
        {"the first filter", prose, "toujours triste", path::FIRST_FILTER},
        {"one byte", prose, "\x01", path::SETTLED},
        {"both filters give up, then the two-way search: runs of one letter",
         times(std::string(299, 'e') + 'x', 300), std::string(300, 'e'), path::LINEAR},
        {"the second filter alone", times("ab", 4096), times("ab", 100) + "aa",
         path::SECOND_FILTER},
        {"both filters give up, then the direct scan (the two-way search on the plain way)",
         times("aaaaaaab", 8192), std::string(8, 'a'), path::LINEAR},
        {"the two-way searches, a pattern of 4 KiB", runs, std::string(4096, 'a'), path::LINEAR},
    };
  }();
  return made;
}

// Whether the search of `r` under `f`, forced to the way `w`, took the path
// the row names (on the plain way, memchr's stops on the common second byte
// make the first filter give up on the row of the second filter: that row
// is checked on the vector ways).
void reaches_its_path(const row& r, std::string_view pattern, trouve::fold f,
                      trouve::internal::way w) {
  using trouve::internal::npos;
  trouve::internal::trace record;
  const std::size_t found = trouve::internal::find(r.text, pattern, w, &record, f);
  const std::string where = std::string(r.label) + ", " + trouve::internal::name(w) + ", folding " +
                            std::to_string(static_cast<int>(f));
  switch (r.reaches) {
    case path::SETTLED:
      EXPECT_EQ(record.candidates + record.charged_in_all + record.refilters, 0U) << where;
      break;
    case path::INLINE: {
      // The header's look settles it: a rare byte, passed fewer times than
      // the look stops before the match.
      ASSERT_TRUE(trouve::detail::rare(pattern[0])) << where;
      ASSERT_NE(found, npos) << where;
      const auto passed = std::count(
          r.text.begin(), r.text.begin() + static_cast<std::ptrdiff_t>(found), pattern[0]);
      EXPECT_LT(passed, trouve::detail::first_look_stops) << where;
      break;
    }
    case path::FIRST_FILTER:
      EXPECT_GT(record.candidates, 0U) << where;
      EXPECT_EQ(record.refilters, 0U) << where;
      EXPECT_EQ(record.fell_back_at, npos) << where;
      break;
    case path::SECOND_FILTER:
      if (w == trouve::internal::way::PLAIN) break;
      EXPECT_EQ(record.refilters, 1U) << where;
      EXPECT_EQ(record.fell_back_at, npos) << where;
      break;
    case path::LINEAR:
      EXPECT_EQ(record.refilters, 1U) << where;
      EXPECT_NE(record.fell_back_at, npos) << where;
      // the direct scan compares nothing linearly; the two-way search does.
      const bool direct_scan =
          w != trouve::internal::way::PLAIN && pattern.size() <= trouve::internal::direct_longest;
      EXPECT_EQ(record.compared_linearly > 0, !direct_scan) << where;
      break;
  }
}

// The allocations that `run` makes.
template <class Run>
std::size_t allocated_by(const Run& run) {
  const std::size_t before = allocations.load();
  run();
  return allocations.load() - before;
}

// Where the allocations go, so that no compiler may leave them out.
void* volatile escaped = nullptr;

TEST(Allocations, TheCounterSeesThem) {
  EXPECT_GE(allocated_by([] {
              escaped = new int(1);
              delete static_cast<int*>(escaped);
            }),
            1U);
#if defined(TROUVE_TEST_COUNTS_MALLOC)
  EXPECT_GE(allocated_by([] {
              escaped = std::malloc(24);
              std::free(escaped);
            }),
            1U);
#endif
}

// Every folding, and every path of each (the rows in capitals too).
TEST(Allocations, NoneOnceAFinderIsMade) {
  static_cast<void>(trouve::testing::usable_ways());  // made once, before the count
  for (const trouve::fold f : {trouve::fold::none, trouve::fold::ascii, trouve::fold::latin1})
    for (const bool capitals : {false, true})
      for (const row& r : rows()) {
        if (capitals && f == trouve::fold::none) continue;
        std::string upper = r.pattern;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string_view text = r.text;
        const std::string_view pattern = capitals ? std::string_view(upper) : r.pattern;
        // Made outside the count, with a range over the text.
        const trouve::finder made(pattern, f);
        const trouve::matches range = made.all(text);
        std::string replaced;
        replaced.reserve(2 * text.size() + 2);
        std::size_t sum = 0;
        const std::size_t count = allocated_by([&] {
          sum += trouve::find(text, pattern, 0, f) + trouve::rfind(text, pattern, trouve::npos, f);
          sum +=
              trouve::find(text, pattern, 7, f) + trouve::rfind(text, pattern, text.size() / 2, f);
          sum += made.find(text) + made.rfind(text) + made.find(text, 5) + made.rfind(text, 5);
          const trouve::finder copy = made;  // NOLINT(performance-unnecessary-copy-initialization)
          trouve::finder moved = std::move(const_cast<trouve::finder&>(copy));  // NOLINT
          sum += moved.find(text) + made.count(text);
          // Appended where the string has the room: no allocation either.
          replaced.clear();
          trouve::replace_all(text, pattern, "", replaced, f);
          trouve::replace_all(made, text, "", replaced);
          sum += replaced.size();
          sum += (made.contains(text) ? 1U : 0U) + (trouve::contains(text, pattern, f) ? 1U : 0U);
          const trouve::matches again = made.all(text);
          // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
          const trouve::matches copied = range;
          for (const std::size_t at : copied) sum += at;
          // The iterator's own operations, as a caller may write them.
          // NOLINTNEXTLINE(modernize-loop-convert)
          for (auto it = again.begin(); it != again.end(); ++it) sum += *it;
          for (const trouve::internal::way w : trouve::testing::usable_ways()) {
            sum += trouve::internal::find(text, pattern, w, nullptr, f) +
                   trouve::internal::rfind(text, pattern, w, nullptr, f);
          }
        });
        EXPECT_EQ(count, 0U) << r.label << ", folding " << static_cast<int>(f) << " (sum " << sum
                             << ")";
        // A new string of the replaced text, its replacement no longer than
        // the pattern: sized once.
        // (One allocation, as the counter sees it: operator new and the
        // malloc under it, where malloc is counted too.)
        std::string fresh;
        const std::size_t one = allocated_by([&] { fresh.reserve(text.size() + 100); });
        fresh = std::string();
        EXPECT_LE(allocated_by([&] { fresh = trouve::replace_all(made, text, "x"); }), one)
            << r.label;
        EXPECT_LE(fresh.size(), text.size() + 1) << r.label;
        for (const trouve::internal::way w : trouve::testing::usable_ways()) {
          reaches_its_path(r, pattern, f, w);
        }
      }
}

// Under fold::utf8: the anchor's path and the stream's (a pattern whose
// every code point a folding of two may produce, "ss", has no anchor; runs
// that the anchor meets every few bytes hand the text over to the stream),
// the empty pattern, and a pattern of 255 folded code points, the most
// whose stream keeps its offsets on the stack.
TEST(Allocations, NoneOnceAUtf8FinderIsMade) {
  std::string prose = trouve::testing::prose(std::size_t{1} << 16);
  prose +=
      "L'\xC3\x89"
      "COLE, STRASSE";
  const std::string runs = times("\xC3\xA9", 20000);
  const std::string longest = times("\xC3\xA9", 255);
  struct utf8_row {
    std::string_view text;
    std::string_view pattern;
  };
  const std::string_view ecole =
      "\xC3\xA9"
      "cole";
  const std::string_view strasse =
      "stra\xC3\x9F"
      "e";
  const utf8_row utf8_rows[] = {{prose, ecole}, {prose, strasse},     {prose, "ss"},
                                {prose, ""},    {runs, "\xC3\x89ss"}, {runs, longest}};
  for (const utf8_row& r : utf8_rows) {
    const trouve::finder made(r.pattern, trouve::fold::utf8);
    const std::string_view text = r.text;
    std::string replaced;
    replaced.reserve(4 * text.size() + 16);
    std::size_t sum = 0;
    const std::size_t count = allocated_by([&] {
      sum += made.find(text) + made.rfind(text) + made.find(text, 5) + made.rfind(text, 5);
      sum += made.count(text) + (made.contains(text) ? 1U : 0U);
      for (const std::size_t at : made.all(text)) sum += at + made.match_size(text, at);
      for (const std::string_view field : trouve::split(text, made)) sum += field.size();
      replaced.clear();
      trouve::replace_all(made, text, "", replaced);
      sum += replaced.size();
    });
    EXPECT_EQ(count, 0U) << r.pattern.substr(0, 16) << " (sum " << sum << ")";
    // The block states, which copy the blocks into memory of their own.
    for (const std::size_t block : {std::size_t{7}, std::size_t{5000}}) {
      trouve::block_finder search(made);
      trouve::block_replacer replacer(made, "<>");
      const std::size_t fed = allocated_by([&] {
        for (std::size_t at = 0; at < text.size(); at += block) {
          search.feed(text.substr(at, block), [&](std::size_t offset) { sum += offset; });
          replacer.feed(text.substr(at, block),
                        [&](std::string_view piece) { sum += piece.size(); });
        }
        search.finish([&](std::size_t offset) { sum += offset; });
        replacer.finish([&](std::string_view piece) { sum += piece.size(); });
      });
      EXPECT_EQ(fed, 0U) << r.pattern.substr(0, 16) << ", blocks of " << block;
    }
  }
}

// A text fed in pieces: the states allocate when they are made, never as
// they are fed, in blocks shorter and longer than the pattern.
TEST(Allocations, NoneOnceABlockStateIsMade) {
  for (const row& r : rows()) {
    const std::string_view text = r.text;
    for (const std::size_t block : {std::size_t{7}, std::size_t{4096}}) {
      trouve::block_finder search{trouve::finder(r.pattern)};
      trouve::block_replacer replacer(trouve::finder(r.pattern), "<>");
      trouve::block_pattern_finder several{
          trouve::patterns({std::string_view(r.pattern), "e", "xyz"})};
      trouve::block_pattern_replacer several_replaced(
          trouve::patterns({std::string_view(r.pattern), "e", "xyz"}), {"<>", "", "[xyz]"});
      std::string out;
      out.reserve(2 * text.size() + 2);
      std::string several_out;
      several_out.reserve(2 * text.size() + 2);
      std::size_t sum = 0;
      const std::size_t count = allocated_by([&] {
        for (std::size_t at = 0; at < text.size(); at += block) {
          search.feed(text.substr(at, block), [&](std::size_t offset) { sum += offset; });
          several.feed(text.substr(at, block),
                       [&](trouve::pattern_match m) { sum += m.offset + m.pattern; });
          replacer.feed(text.substr(at, block), [&](std::string_view piece) { out += piece; });
          several_replaced.feed(text.substr(at, block),
                                [&](std::string_view piece) { several_out += piece; });
        }
        search.finish([&](std::size_t offset) { sum += offset; });
        several.finish([&](trouve::pattern_match m) { sum += m.offset; });
        replacer.finish([&](std::string_view piece) { out += piece; });
        several_replaced.finish([&](std::string_view piece) { several_out += piece; });
      });
      EXPECT_EQ(count, 0U) << r.label << ", blocks of " << block << " (sum " << sum << ")";
    }
  }
}

// A set of patterns allocates when it is made, never as it searches: the
// rows' patterns with others, a few (the buckets) and a hundred (the
// automaton), every folding and rule; replace_all appended where the
// string has the room.
TEST(Allocations, NoneOnceASetOfPatternsIsMade) {
  static_cast<void>(trouve::testing::usable_ways());
  for (const row& r : rows()) {
    const std::string_view text = r.text;
    std::vector<std::string> few = {r.pattern, "xyz", r.pattern.substr(1), "e"};
    std::vector<std::string> many = few;
    for (int i = 0; many.size() < 100; ++i) many.push_back("mot" + std::to_string(i));
    for (const auto* list : {&few, &many}) {
      for (const trouve::fold f : {trouve::fold::none, trouve::fold::latin1}) {
        for (const trouve::match_kind k :
             {trouve::match_kind::leftmost_first, trouve::match_kind::leftmost_longest}) {
          const trouve::patterns set(*list, f, k);
          const trouve::pattern_matches range = set.all(text);
          const std::vector<std::string> replacements(list->size(), "<>");
          std::string replaced;
          replaced.reserve(3 * text.size() + 2);
          std::size_t sum = 0;
          const std::size_t count = allocated_by([&] {
            sum += set.find(text).offset + set.find(text, 9).offset + set.count(text);
            sum += set.contains(text) ? 1U : 0U;
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const trouve::patterns copy = set;
            for (const trouve::pattern_match m : copy.all(text)) sum += m.offset;
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const trouve::pattern_matches copied = range;
            // The iterator's own operations, as a caller may write them.
            // NOLINTNEXTLINE(modernize-loop-convert)
            for (auto it = copied.begin(); it != copied.end(); ++it) sum += (*it).pattern;
            replaced.clear();
            trouve::replace_all(set, text, replacements, replaced);
            sum += replaced.size();
          });
          EXPECT_EQ(count, 0U) << r.label << ", " << list->size() << " patterns (sum " << sum
                               << ")";
        }
      }
    }
  }
}

// A set of bytes, the pattern's, never allocates: neither made nor searched.
TEST(Allocations, NoneForSetsOfBytes) {
  for (const row& r : rows()) {
    const std::string_view text = r.text;
    const std::string_view set = r.pattern;
    std::size_t sum = 0;
    const std::size_t count = allocated_by([&] {
      sum += trouve::find_first_of(text, set) + trouve::find_last_of(text, set);
      sum += trouve::find_first_not_of(text, set, 3) + trouve::find_last_not_of(text, set, 9);
      const trouve::byte_set made(set);
      const trouve::byte_set copy = made;  // NOLINT(performance-unnecessary-copy-initialization)
      sum += copy.find_first_of(text) + copy.find_last_of(text) + copy.find_first_not_of(text) +
             copy.find_last_not_of(text);
      for (const std::size_t at : made.all(text)) sum += at;
      sum += made.count(text);
    });
    EXPECT_EQ(count, 0U) << r.label << " (sum " << sum << ")";
  }
}

}  // namespace
