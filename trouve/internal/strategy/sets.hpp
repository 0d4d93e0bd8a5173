// The searches for a class of bytes (trouve.hpp's detail::byte_class): one
// scan of a way over the text, or a loop over its bytes where the way has
// no scan for the class or the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trouve/internal/strategy/way.hpp"
#include "trouve/trouve.hpp"

namespace trouve::internal {

// The first member of `c` in `text` at `from` or later (from < text.size()),
// or npos, by the way `w`, which must be available. Where `pending` is given,
// the members after the one found among the 64 bytes from `*base`, as bit j
// for offset *base + j (0 where the way gives no steps).
[[nodiscard]] std::size_t first_in(std::string_view text, std::size_t from,
                                   const detail::byte_class& c, way w,
                                   std::uint64_t* pending = nullptr,
                                   std::size_t* base = nullptr) noexcept;

// The last member of `c` in `text` at `high` or before (high < text.size()),
// or npos, by the way `w`, which must be available.
[[nodiscard]] std::size_t last_in(std::string_view text, std::size_t high,
                                  const detail::byte_class& c, way w) noexcept;

// The number of members of `c` in `text`, by the way `w`, which must be
// available.
[[nodiscard]] std::size_t count_in(std::string_view text, const detail::byte_class& c,
                                   way w) noexcept;

// The number of bytes of `text` that equal `byte` once their bit `bit` is
// set (0, or a loose bit: fold.hpp), by the way `w`.
[[nodiscard]] std::size_t count_of(std::string_view text, unsigned char byte, unsigned char bit,
                                   way w) noexcept;

}  // namespace trouve::internal
