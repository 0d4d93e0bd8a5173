// The searches for a class of bytes (trouve.hpp's detail::byte_class): the
// scan of a way driven over the text, and each step's candidates checked
// against the class where its tables are not precise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trouve/internal/strategy/way.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

// The work of a search, for the tests: the calls of the way's scan, and the
// candidates checked against the class's bits (where its tables are not
// precise). Each scan returns the first step with a candidate, so a search
// that goes on past each step once makes at most n / 64 + 2 calls and
// checks each position at most once.
struct set_work {
  std::size_t scans = 0;
  std::size_t checked = 0;
};

// The first member of `c` in `text` at `from` or later (from < text.size()),
// or npos, by the way `w`, which must be available. Where `pending` is given,
// the members after the one found among the 64 bytes from `*base`, as bit j
// for offset *base + j (0 where the way gives no steps).
[[nodiscard]] std::size_t first_in(std::string_view text, std::size_t from,
                                   const detail::byte_class& c, way w,
                                   std::uint64_t* pending = nullptr, std::size_t* base = nullptr,
                                   set_work* work = nullptr) noexcept;

// The last member of `c` in `text` at `high` or before (high < text.size()),
// or npos, by the way `w`, which must be available.
[[nodiscard]] std::size_t last_in(std::string_view text, std::size_t high,
                                  const detail::byte_class& c, way w,
                                  set_work* work = nullptr) noexcept;

}  // namespace trouve::internal
