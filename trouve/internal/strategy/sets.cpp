// The searches for a class of bytes, and the library's entries for them:
// the members of the class as one pass of a way's scan over the text.
#include "trouve/internal/strategy/sets.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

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

// Below this many positions a free function looks each byte up in a table
// of the set made for the call, eight bytes a branch: making a class costs
// more than its scan saves. A search of 255 bytes so takes 85 to 95 ns,
// about what the classes and their scans take for 256 (80 to 145), some 15
// ns and 0.3 a byte: on 64 bytes 26 to 42 ns, where the classes took 54 to
// 364, for sets of 4 to 32 bytes (third Zen generation). A set of three
// bytes or fewer, whose class is made at once, takes the table below 64.
[[nodiscard]] std::size_t classless_below(std::string_view set) noexcept {
  return set.size() <= 3 ? 64 : 256;
}

// A set as a byte a value, 1 for the members (for the call's search).
struct set_table {
  unsigned char in[256];
  set_table(std::string_view set, bool outside) noexcept {
    std::memset(in, outside ? 1 : 0, sizeof in);
    for (const char b : set) in[static_cast<unsigned char>(b)] = outside ? 0 : 1;
  }
  // Bit j for a member at p[j], j < 8.
  [[nodiscard]] unsigned eight(const unsigned char* p) const noexcept {
    const auto member = [&](std::size_t j) -> unsigned { return in[p[j]]; };
    return member(0) | member(1) << 1U | member(2) << 2U | member(3) << 3U | member(4) << 4U |
           member(5) << 5U | member(6) << 6U | member(7) << 7U;
  }
};

// Below this many positions a free function may make its class quickly
// (class_for).
constexpr std::size_t quick_below = 2048;

// Whether the members of `member` stand in eight high halves or fewer, or
// in eight low ones: then class_of's buckets tell them at once.
[[nodiscard]] bool few_halves(const std::uint64_t (&member)[4]) noexcept {
  // A word holds four high halves' rows of 16 bits: each row's bits ORed
  // into its lowest, those four bits counted; the rows ORed, the low halves.
  int highs = 0;
  std::uint64_t lows = 0;
  for (const std::uint64_t word : member) {
    std::uint64_t any = word | word >> 1U;
    any |= any >> 2U;
    any |= any >> 4U;
    any |= any >> 8U;
    highs += detail::ones(any & 0x0001000100010001);
    lows |= word;
  }
  lows |= lows >> 32U;
  lows |= lows >> 16U;
  return highs <= 8 || detail::ones(lows & 0xFFFF) <= 8;
}

// The class of a set for one search of a short text where its members
// stand in many halves: its map alone, the buckets passing every byte, so
// that the map's step tells each member (scan.hpp's MAP), a few dozen
// operations where class_of's buckets cost some two thousand instructions,
// data-driven branches among them (a one-shot search of 64 bytes for 16
// bytes: 220 ns, 350 before class_of filled its map from the members alone;
// third Zen generation). A step of the map is three shuffles more than the
// buckets': up to 2 KiB they cost less than the buckets' making (16
// bytes in 1 KiB: 167 ns so, 251 by class_of; in 2 KiB 272 and 278; in 4
// KiB 464 and 313).
[[nodiscard]] detail::byte_class map_alone(const std::uint64_t (&member)[4]) noexcept {
  detail::byte_class c;
  for (unsigned w = 0; w < 4; ++w) c.member[w] = member[w];
  detail::fill_map(member, c);
  c.how = detail::byte_class::kind::MAP;
  std::memset(c.low, 1, sizeof c.low);
  std::memset(c.high, 1, sizeof c.high);
  return c;
}

// The class for a free function's search of `positions` positions: below
// quick_below, a set of members in many halves (not all but a few bytes)
// as its map alone; any other as class_of makes it. (Sets of 4 and 8 bytes
// in texts of 300 to 1,000 bytes: 60 to 95 ns a search by class_of, 79 to
// 130 by the map alone.)
[[nodiscard]] detail::byte_class class_for(const std::uint64_t (&member)[4],
                                           std::size_t positions) noexcept {
  if (positions >= quick_below || few_halves(member)) return detail::class_of(member);
  int size = 0;
  for (const std::uint64_t word : member) size += detail::ones(word);
  return size >= 253 ? detail::class_of(member) : map_alone(member);
}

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
  if (text.size() - from < classless_below(set)) {
    const set_table t(set, outside);
    const auto* p = internal::bytes_of(text);
    std::size_t at = from;
    for (; text.size() - at >= 8; at += 8) {
      if (const unsigned hits = t.eight(p + at); hits != 0) {
        return at + static_cast<std::size_t>(std::countr_zero(hits));
      }
    }
    for (; at < text.size(); ++at) {
      if (t.in[p[at]] != 0) return at;
    }
    return npos;
  }
  std::uint64_t member[4] = {};
  bits_of(set, outside, member);
  return first_in(text, from, class_for(member, text.size() - from));
}

std::size_t detail::find_last_of(std::string_view text, std::string_view set, std::size_t pos,
                                 bool outside) noexcept {
  if (text.empty()) return npos;
  const std::size_t high = std::min(pos, text.size() - 1);
  if (high < classless_below(set)) {
    const set_table t(set, outside);
    const auto* p = internal::bytes_of(text);
    std::size_t end = high + 1;  // the positions below it are left
    for (; end >= 8; end -= 8) {
      if (const unsigned hits = t.eight(p + end - 8); hits != 0) {
        return end - 8 + static_cast<std::size_t>(31 - std::countl_zero(hits));
      }
    }
    while (end-- > 0) {
      if (t.in[p[end]] != 0) return end;
    }
    return npos;
  }
  std::uint64_t member[4] = {};
  bits_of(set, outside, member);
  return last_in(text, high, class_for(member, high + 1));
}

}  // namespace trouve
