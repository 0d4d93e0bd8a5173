// The ways of scanning as the tests walk them, in one place: every way this
// build and processor can run, and a fixture for tests written once a way,
// whose unavailable ways GoogleTest counts as skipped, by name, so that the
// run's summary says which instruction sets were tested here.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "trouve/internal/strategy/way.hpp"

namespace trouve::internal {

// A way by its name in GoogleTest's messages.
// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
inline void PrintTo(way w, std::ostream* out) { *out << name(w); }

}  // namespace trouve::internal

namespace trouve::testing {

// Why a way does not run here, for the skip's message.
[[nodiscard]] inline std::string why_not(internal::way w) {
  return std::string(internal::name(w)) +
         ": not run, this build or processor lacks it (its code was not tested here)";
}

// Every way available here, in the order of internal::all_ways. The first
// call says on standard error which ways it leaves out.
[[nodiscard]] inline const std::vector<internal::way>& usable_ways() {
  static const std::vector<internal::way> usable = [] {
    std::vector<internal::way> ways;
    for (const internal::way w : internal::all_ways) {
      if (internal::available(w)) {
        ways.push_back(w);
      } else {
        std::fprintf(stderr, "[ way      ] %s\n", why_not(w).c_str());
      }
    }
    return ways;
  }();
  return usable;
}

// A test written once for a way: TEST_P(Suite, Name) with `using Suite =
// each_way` (or a class derived from it), and TROUVE_EVERY_WAY(Suite) after
// them. Its cases are named Every/Suite.Name/avx2 and so on; a way that is
// not available is skipped with why_not() as the message.
class each_way : public ::testing::TestWithParam<internal::way> {
 protected:
  void SetUp() override {
    if (!internal::available(GetParam())) GTEST_SKIP() << why_not(GetParam());
  }
  [[nodiscard]] static internal::way this_way() { return GetParam(); }
};

[[nodiscard]] inline std::string way_name(const ::testing::TestParamInfo<internal::way>& info) {
  return internal::name(info.param);
}

}  // namespace trouve::testing

#define TROUVE_EVERY_WAY(suite)                                                           \
  INSTANTIATE_TEST_SUITE_P(Every, suite, ::testing::ValuesIn(trouve::internal::all_ways), \
                           trouve::testing::way_name)
