// The searches for a class of bytes, and the library's entries for them:
// the members of the class as one pass of a way's scan over the text.
#include "trouve/internal/strategy/sets.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

#include "trouve/internal/algorithms/bytes.hpp"
#include "trouve/internal/algorithms/scan.hpp"

namespace trouve::internal {

namespace {

bool trivial(const detail::byte_class& c) noexcept {
  return c.how == detail::byte_class::kind::NONE || c.how == detail::byte_class::kind::ANY;
}

}  // namespace

std::size_t first_in(std::string_view text, std::size_t from, const detail::byte_class& c, way w,
                     std::uint64_t* pending, std::size_t* base) noexcept {
  assert(from < text.size());
  if (pending != nullptr) *pending = 0;
  if (trivial(c)) return c.how == detail::byte_class::kind::ANY ? from : npos;
  const auto* t = bytes_of(text);
  const std::size_t n = text.size();
  if (n < step_width) {
    if (const class_short_function short_scan = class_short_of(w); short_scan != nullptr) {
      const std::uint64_t found = short_scan(t, n, c) >> from << from;
      if (found == 0) return npos;
      if (pending != nullptr) {
        *pending = found & (found - 1);
        *base = 0;
      }
      return static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  const class_scan_function scan = n >= step_width ? class_scan_of(w, c) : nullptr;
  if (scan == nullptr) {
    if (c.how == detail::byte_class::kind::BYTES && c.count == 1 && !c.negated) {
      const std::size_t found = first_byte(text.substr(from), static_cast<char>(c.bytes[0]));
      return found == npos ? npos : from + found;
    }
    for (std::size_t at = from; at < n; ++at) {
      if (detail::in_class(c, text[at])) return at;
    }
    return npos;
  }
  // The scan's step is the first with a member (scan.hpp), its mask their
  // positions.
  const hit h = scan(t, n, from, c);
  if (h.mask == 0) return npos;
  if (pending != nullptr) {
    *pending = h.mask & (h.mask - 1);
    *base = h.at;
  }
  return h.at + static_cast<std::size_t>(std::countr_zero(h.mask));
}

std::size_t last_in(std::string_view text, std::size_t high, const detail::byte_class& c,
                    way w) noexcept {
  assert(high < text.size());
  if (trivial(c)) return c.how == detail::byte_class::kind::ANY ? high : npos;
  const auto* t = bytes_of(text);
  const std::size_t n = text.size();
  if (n < step_width) {
    if (const class_short_function short_scan = class_short_of(w); short_scan != nullptr) {
      // The positions up to `high` alone (high < 63).
      const std::uint64_t up_to = (std::uint64_t{2} << high) - 1;
      const std::uint64_t found = short_scan(t, n, c) & up_to;
      return found == 0 ? npos : 63 - static_cast<std::size_t>(std::countl_zero(found));
    }
  }
  const class_back_scan_function scan = n >= step_width ? class_back_scan_of(w, c) : nullptr;
  if (scan == nullptr) {
    for (std::size_t at = high + 1; at-- > 0;) {
      if (detail::in_class(c, text[at])) return at;
    }
    return npos;
  }
  const hit h = scan(t, n, high, c);
  return h.mask == 0 ? npos : h.at + 63 - static_cast<std::size_t>(std::countl_zero(h.mask));
}

std::size_t count_in(std::string_view text, const detail::byte_class& c, way w) noexcept {
  if (c.how == detail::byte_class::kind::NONE) return 0;
  if (c.how == detail::byte_class::kind::ANY) return text.size();
  const std::size_t n = text.size();
  if (const class_count_function count = class_count_of(w); count != nullptr && n >= step_width) {
    return count(bytes_of(text), n, c);
  }
  std::size_t found = 0;
  for (const char byte : text) found += detail::in_class(c, byte) ? 1U : 0U;
  return found;
}

std::size_t count_of(std::string_view text, unsigned char byte, unsigned char bit, way w) noexcept {
  const auto* t = bytes_of(text);
  if (const count_function count = internal::count_of(w); count != nullptr) {
    return count(t, text.size(), byte, bit);
  }
  std::size_t found = 0;
  for (std::size_t at = 0; at < text.size(); ++at) found += (t[at] | bit) == byte ? 1U : 0U;
  return found;
}

}  // namespace trouve::internal

namespace trouve {

std::size_t detail::count_in(std::string_view text, const byte_class& c) noexcept {
  return internal::count_in(text, c, internal::fastest());
}

namespace {

// Below this many positions a free function tests each byte against the
// set's bits: making its class costs more than the scan saves.
constexpr std::size_t classless_below = 48;

}  // namespace

std::size_t detail::first_in(std::string_view text, std::size_t from,
                             const byte_class& c) noexcept {
  return internal::first_in(text, from, c,
                            internal::way_for(internal::direction::FORWARD, text.size(), c));
}

std::size_t detail::last_in(std::string_view text, std::size_t high, const byte_class& c) noexcept {
  return internal::last_in(text, high, c,
                           internal::way_for(internal::direction::BACKWARD, text.size(), c));
}

std::size_t detail::next_in(std::string_view text, std::size_t from, const byte_class& c,
                            std::uint64_t& pending, std::size_t& base) noexcept {
  // Vectors even for one byte: each step gives the iterator 64 positions.
  return internal::first_in(text, from, c, internal::fastest(), &pending, &base);
}

std::size_t detail::find_first_of(std::string_view text, std::string_view set, std::size_t from,
                                  bool outside) noexcept {
  if (from >= text.size()) return npos;
  std::uint64_t member[4] = {};
  bits_of(set, outside, member);
  if (text.size() - from < classless_below) {
    for (std::size_t at = from; at < text.size(); ++at) {
      if (in_bits(member, text[at])) return at;
    }
    return npos;
  }
  return first_in(text, from, class_of(member));
}

std::size_t detail::find_last_of(std::string_view text, std::string_view set, std::size_t pos,
                                 bool outside) noexcept {
  if (text.empty()) return npos;
  const std::size_t high = std::min(pos, text.size() - 1);
  std::uint64_t member[4] = {};
  bits_of(set, outside, member);
  if (high < classless_below) {
    for (std::size_t at = high + 1; at-- > 0;) {
      if (in_bits(member, text[at])) return at;
    }
    return npos;
  }
  return last_in(text, high, class_of(member));
}

}  // namespace trouve
