// The public entries: the edges that std::string_view defines (empty
// patterns, positions past the end) settled here, the search itself in
// internal/search.cpp.
#include "trouve/trouve.hpp"

#include <algorithm>

#include "trouve/internal/search.hpp"
#include "trouve/internal/short_text.hpp"

namespace trouve {

namespace {

// The first occurrence at `from` or later, for a non-empty pattern: the
// search runs on the text from `from`.
template <class Search>
std::size_t from_offset(std::string_view text, std::size_t from, Search search) {
  if (from > text.size()) return npos;
  const std::size_t found = search(text.substr(from));
  return found == npos ? npos : from + found;
}

// The last occurrence at `pos` or before, for a non-empty pattern of `m`
// bytes: the search runs on the text up to the end of a match at `pos`.
template <class Search>
std::size_t up_to(std::string_view text, std::size_t m, std::size_t pos, Search search) {
  if (m > text.size()) return npos;
  return search(text.substr(0, std::min(pos, text.size() - m) + m));
}

// A prepared pattern in `text`, a short text and a first look inline.
std::size_t prepared_find(const internal::prepared& ready, std::string_view text) {
  const std::string_view pattern = ready.pattern;
  if (pattern.size() < 2 || pattern.size() > text.size()) return internal::find(ready, text);
  return internal::first_of(text, pattern, {ready.chosen.offset[0], ready.chosen.offset[1]},
                            [&](std::string_view rest) { return internal::find(ready, rest); });
}

}  // namespace

// The bytes that detail::rare() calls rare are those the search ranks so.
static_assert([] {
  for (unsigned b = 0; b < 256; ++b) {
    const bool rare = internal::commonness_ranks[b] < internal::commonness_ranks['E'];
    if (detail::rare(static_cast<char>(b)) != rare) return false;
  }
  return true;
}());

std::size_t detail::find(std::string_view text, std::string_view pattern,
                         std::size_t from) noexcept {
  if (pattern.empty()) return from <= text.size() ? from : npos;
  if (from > text.size()) return npos;
  const std::string_view rest = text.substr(from);
  if (pattern.size() > rest.size()) return npos;
  // A short text and a rare byte straight to memchr, inline: no call stands
  // between the caller and memchr.
  const std::size_t found =
      pattern.size() > 1
          ? internal::first_of(rest, pattern, internal::rarer_end(pattern),
                               [&](std::string_view tail) { return internal::find(tail, pattern); })
          : internal::find(rest, pattern);
  return found == npos ? npos : from + found;
}

std::size_t rfind(std::string_view text, std::string_view pattern, std::size_t pos) noexcept {
  if (pattern.empty()) return std::min(pos, text.size());
  return up_to(text, pattern.size(), pos,
               [&](std::string_view head) { return internal::rfind(head, pattern); });
}

finder::finder(std::string_view pattern)
    : ready_(pattern.empty() ? nullptr : std::make_shared<const internal::prepared>(pattern)),
      pattern_(ready_ == nullptr ? std::string_view() : std::string_view(ready_->pattern)) {}

std::size_t finder::find_from(std::string_view text, std::size_t from) const noexcept {
  if (ready_ == nullptr) return from <= text.size() ? from : npos;
  return from_offset(text, from,
                     [&](std::string_view rest) { return prepared_find(*ready_, rest); });
}

std::size_t finder::rfind(std::string_view text, std::size_t pos) const noexcept {
  if (ready_ == nullptr) return std::min(pos, text.size());
  return up_to(text, ready_->pattern.size(), pos,
               [&](std::string_view head) { return internal::rfind(*ready_, head); });
}

matches finder::all(std::string_view text) const noexcept { return {ready_, text}; }

matches::matches(std::shared_ptr<const internal::prepared> ready, std::string_view text) noexcept
    : ready_(std::move(ready)), text_(text) {
  first_ = ready_ == nullptr ? 0 : from_offset(text_, 0, [&](std::string_view rest) {
    return prepared_find(*ready_, rest);
  });
}

std::size_t matches::next(const internal::prepared* ready, std::string_view text,
                          std::size_t at) noexcept {
  // An empty pattern matches at every offset; a match of m bytes ends m on.
  if (ready == nullptr) return at < text.size() ? at + 1 : npos;
  return from_offset(text, at + ready->pattern.size(),
                     [&](std::string_view rest) { return prepared_find(*ready, rest); });
}

}  // namespace trouve
