// Integer reading and skip_line against a reference reading of the same bytes
// held whole in memory, with the console fed a few bytes at a time.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.hpp"
#include "common/testing/memory_device.hpp"
#include "fuzz/check.hpp"

namespace {

constexpr int end = -1;      // the end-of-input error
constexpr int invalid = -2;  // invalid input

struct outcome {
  int kind = 0;  // 0, end or invalid
  int value = 0;
  bool operator==(const outcome&) const = default;
};

// The rules of integer reading and skip_line, over the whole input at once.
class reference {
 public:
  explicit reference(std::string_view input) : input_(input) {}

  outcome read_int() {
    while (pos_ < input_.size() &&
           (input_[pos_] == ' ' || input_[pos_] == '\t' || input_[pos_] == '\n'))
      ++pos_;
    if (pos_ == input_.size()) return {end};
    std::string number;
    if (input_[pos_] == '-' || input_[pos_] == '+') {
      if (input_[pos_] == '-') number += '-';
      ++pos_;
    }
    const std::size_t digits = pos_;
    while (pos_ < input_.size() && input_[pos_] >= '0' && input_[pos_] <= '9') ++pos_;
    if (pos_ == digits) return {invalid};
    number.append(input_.substr(digits, pos_ - digits));
    std::int32_t value = 0;
    const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || last != number.data() + number.size()) return {invalid};
    return {0, value};
  }

  outcome skip_line() {
    if (pos_ == input_.size()) return {end};
    const std::size_t line_end = input_.find('\n', pos_);
    pos_ = line_end == std::string_view::npos ? input_.size() : line_end + 1;
    return {};
  }

 private:
  std::string_view input_;
  std::size_t pos_ = 0;
};

// One console operation, its error turned into an outcome.
outcome attempt(common::console& con, bool read) {
  try {
    if (read) return {0, con.read_int()};
    con.skip_line();
    return {};
  } catch (const common::end_of_input&) {
    return {end};
  } catch (const common::invalid_input&) {
    return {invalid};
  }
}

}  // namespace

// Layout: how many bytes each device read hands out, which operations to run
// (one bit each: read_int or skip_line), then the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = (data[0] & 0x80U) != 0 ? size : 1U + (data[0] & 7U);
  const unsigned ops = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  common::testing::memory_device dev{std::string(input), chunk};
  common::console con(dev);
  reference ref(input);
  int ends = 0;
  for (unsigned step = 0; ends < 2; ++step) {
    const bool read = ((ops >> (step % 8)) & 1U) != 0;
    const outcome expected = read ? ref.read_int() : ref.skip_line();
    const outcome got = attempt(con, read);
    FUZZ_CHECK(got == expected, read ? "read_int differs from the reference" : "skip_line differs");
    if (expected.kind == end) ++ends;
    // An invalid entry leaves its bytes unread: skip its line as menu does,
    // or the same entry would be read again for ever.
    if (expected.kind == invalid) {
      FUZZ_CHECK(attempt(con, false) == ref.skip_line(), "skip_line after invalid input");
    }
  }
  return 0;
}
