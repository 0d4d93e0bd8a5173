// What the fuzz targets share: a check that stops the run on a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

// Prints `what` and aborts, so that the fuzzer keeps the input that did it.
#define FUZZ_CHECK(condition, what)                                                \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, what); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)
