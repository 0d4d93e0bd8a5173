// Error kinds: the one base that every error kind of the system derives from.
//
// An error kind is a tiny default-constructible class; its what() is its full
// name, the module's name and the error's name in upper case joined by a dot
// ("CHAINES.PAS_OCC"). Reports name an error by that full name. Callers catch
// by type, and only the kinds they expect.
#pragma once

#include <exception>

namespace common {

class error : public std::exception {
 public:
  // The full name, for example "COMMON.PATTERN_ERROR".
  [[nodiscard]] const char* what() const noexcept override { return full_name_; }

 protected:
  // `full_name` must be a string literal: the kind keeps the pointer.
  explicit error(const char* full_name) noexcept : full_name_(full_name) {}

 private:
  const char* full_name_;
};

// Declares `kind`, an error kind whose full name is `full_name`.
// `kind` is a class name, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define COMMON_ERROR_KIND(kind, full_name)          \
  class kind : public ::common::error {             \
   public:                                          \
    kind() noexcept : ::common::error(full_name) {} \
  }
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace common
