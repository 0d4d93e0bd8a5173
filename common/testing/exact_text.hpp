// Test helpers for the search: texts in blocks of exactly their size, and the
// plain scan that every way of searching must agree with.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace common::testing {

// A copy of a text in a heap block of exactly its size, so that the address
// sanitizer reports any read past its end, even by one byte.
class exact_text {
 public:
  explicit exact_text(std::string_view bytes)
      : bytes_(std::make_unique<char[]>(bytes.size())), size_(bytes.size()) {
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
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

}  // namespace common::testing
