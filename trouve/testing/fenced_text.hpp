// Test helpers for the search: texts with nothing readable past their end,
// the plain scan that every way of searching must agree with, and every
// occurrence by the standard.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#define TROUVE_TESTING_GUARD_PAGE 1
#else
#define TROUVE_TESTING_GUARD_PAGE 0
#endif

namespace trouve::testing {

// Which end of a fenced_text is guarded.
enum class guarded { END, START };

// A copy of a text that ends where readable memory ends (or, `start`,
// begins where it begins): on POSIX systems it fills the end (or the start)
// of its pages and an inaccessible page follows (or precedes), so that a
// read even one byte past that edge faults, with or without a sanitizer;
// elsewhere it is a heap block of exactly its size, which the address
// sanitizer guards.
class fenced_text {
 public:
  explicit fenced_text(std::string_view bytes, guarded edge = guarded::END) : size_(bytes.size()) {
#if TROUVE_TESTING_GUARD_PAGE
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t used = (bytes.size() + page - 1) / page * page;
    mapped_ = used + page;
    void* base =
        ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(base);
    if (edge == guarded::END) {
      ::mprotect(base_ + used, page, PROT_NONE);
      data_ = base_ + used - bytes.size();
    } else {
      ::mprotect(base_, page, PROT_NONE);
      data_ = base_ + page;
    }
#else
    static_cast<void>(edge);
    heap_ = std::make_unique<char[]>(bytes.size());
    data_ = heap_.get();
#endif
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  fenced_text(const fenced_text&) = delete;
  fenced_text& operator=(const fenced_text&) = delete;
  ~fenced_text() {
#if TROUVE_TESTING_GUARD_PAGE
    ::munmap(base_, mapped_);
#endif
  }

  [[nodiscard]] std::string_view view() const { return {data_, size_}; }

 private:
#if TROUVE_TESTING_GUARD_PAGE
  char* base_ = nullptr;
  std::size_t mapped_ = 0;
#else
  std::unique_ptr<char[]> heap_;
#endif
  char* data_ = nullptr;
  std::size_t size_;
};

// The offset of the first occurrence, every position tried in turn; npos
// when there is none.
inline std::size_t plain_scan(std::string_view text, std::string_view pattern) {
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (text.substr(at, pattern.size()) == pattern) return at;
  }
  return std::string_view::npos;
}

// Every occurrence, non-overlapping, by std::string_view: each search from
// where the last match ends; an empty pattern at every offset.
inline std::vector<std::size_t> every_occurrence(std::string_view text, std::string_view pattern) {
  std::vector<std::size_t> found;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + std::max<std::size_t>(pattern.size(), 1))) {
    found.push_back(at);
  }
  return found;
}

}  // namespace trouve::testing
