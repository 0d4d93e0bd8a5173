// No entry allocates but the finder's constructor: every allocation of this
// program is counted (operator new replaced, and malloc where the C library
// lets a program stand in for it), and each entry runs on inputs that reach
// each path of the search, every way, both directions.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/internal/search.hpp"
#include "trouve/testing/prose.hpp"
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

struct row {
  const char* label;  // the path it reaches
  std::string text;
  std::string pattern;
};

const std::vector<row>& rows() {
  static const std::vector<row> made = [] {
    const std::string prose = trouve::testing::prose(std::size_t{1} << 18);
    std::string runs;
    while (runs.size() < 70000) runs += std::string(4095, 'a') + 'x';
    return std::vector<row>{
        {"short text", "la voiture", "tu"},
        {"a rare first byte, inline", prose.substr(0, 3000) + "Zurich", "Zurich"},
        {"the first filter", prose, "toujours triste"},
        {"one byte", prose, "\x01"},
        {"the second filter gives up too: 300 bytes of one letter", prose, std::string(300, 'e')},
        {"the second filter alone", times("ab", 4096), times("ab", 100) + "aa"},
        {"the exact scan", times("aaaaaaab", 8192), std::string(8, 'a')},
        {"the two-way searches", runs, std::string(4096, 'a')},
    };
  }();
  return made;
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
        std::size_t sum = 0;
        const std::size_t count = allocated_by([&] {
          sum += trouve::find(text, pattern, 0, f) + trouve::rfind(text, pattern, trouve::npos, f);
          sum +=
              trouve::find(text, pattern, 7, f) + trouve::rfind(text, pattern, text.size() / 2, f);
          sum += made.find(text) + made.rfind(text) + made.find(text, 5) + made.rfind(text, 5);
          const trouve::finder copy = made;  // NOLINT(performance-unnecessary-copy-initialization)
          trouve::finder moved = std::move(const_cast<trouve::finder&>(copy));  // NOLINT
          sum += moved.find(text);
          const trouve::matches again = made.all(text);
          // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
          const trouve::matches copied = range;
          for (const std::size_t at : copied) sum += at;
          // The iterator's own operations, as a caller may write them.
          // NOLINTNEXTLINE(modernize-loop-convert)
          for (auto it = again.begin(); it != again.end(); ++it) sum += *it;
          for (const trouve::internal::way w : trouve::internal::all_ways) {
            if (!trouve::internal::available(w)) continue;
            sum += trouve::internal::find(text, pattern, w, nullptr, f) +
                   trouve::internal::rfind(text, pattern, w, nullptr, f);
          }
        });
        EXPECT_EQ(count, 0U) << r.label << ", folding " << static_cast<int>(f) << " (sum " << sum
                             << ")";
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
    });
    EXPECT_EQ(count, 0U) << r.label << " (sum " << sum << ")";
  }
}

}  // namespace
