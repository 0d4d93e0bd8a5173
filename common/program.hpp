// The frame of a program's main: run its body over the console, then turn an
// escaping error into a report on standard error and exit status 1.
#pragma once

#include <exception>
#include <string_view>

#include "common/console.hpp"

namespace common {

// Writes "`program`: <message naming `failure`>" and a line end to standard
// error. The message is French, in Latin-1, and names a common::error by its
// full name.
void report(std::string_view program, const std::exception& failure) noexcept;

// Runs `body()`, then completes and flushes the output; returns the exit
// status: 0 when all of that went through, 1 after reporting the error that
// escaped it. Output lost on the way is such an error. Before a report, what
// output can still be written is flushed, so that it comes first.
template <typename Body>
int run(std::string_view program, console& con, Body&& body) noexcept {
  try {
    body();
    con.finish();
    return 0;
  } catch (const std::exception& failure) {
    try {
      con.finish();
    } catch (const std::exception&) {  // already lost; the report says so or names the first error
    }
    report(program, failure);
    return 1;
  }
}

}  // namespace common
