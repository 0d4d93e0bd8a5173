// The public entries: the edges that std::string_view defines (empty
// patterns, positions past the end) settled here, the search itself in
// internal/search.cpp, over a plan made for the call or from a finder's
// prepared pattern.
#include "trouve/trouve.hpp"

#include <algorithm>

#include "trouve/internal/filter.hpp"
#include "trouve/internal/search.hpp"

namespace trouve {

namespace {

using internal::direction;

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

// A prepared pattern in `text`.
std::size_t prepared_find(const internal::prepared& state, std::string_view text) {
  return internal::find(internal::plan_for(direction::FORWARD, state, text), text);
}

}  // namespace

// The bytes that detail::rare() calls rare are those the search ranks so.
static_assert([] {
  for (unsigned b = 0; b < 256; ++b) {
    const bool rare = internal::commonness(static_cast<unsigned char>(b)) < internal::rare_below;
    if (detail::rare(static_cast<char>(b)) != rare) return false;
  }
  return true;
}());

std::size_t detail::find(std::string_view text, std::string_view pattern,
                         std::size_t from) noexcept {
  if (pattern.empty()) return from <= text.size() ? from : npos;
  return from_offset(text, from,
                     [&](std::string_view rest) { return internal::find(rest, pattern); });
}

std::size_t rfind(std::string_view text, std::string_view pattern, std::size_t pos) noexcept {
  if (pattern.empty()) return std::min(pos, text.size());
  return up_to(text, pattern.size(), pos,
               [&](std::string_view head) { return internal::rfind(head, pattern); });
}

finder::finder(std::string_view pattern)
    : state_(pattern.empty() ? nullptr : std::make_shared<const internal::prepared>(pattern)),
      pattern_(state_ == nullptr ? std::string_view() : std::string_view(state_->pattern)) {}

std::size_t finder::find_from(std::string_view text, std::size_t from) const noexcept {
  if (state_ == nullptr) return from <= text.size() ? from : npos;
  return from_offset(text, from,
                     [&](std::string_view rest) { return prepared_find(*state_, rest); });
}

std::size_t finder::rfind(std::string_view text, std::size_t pos) const noexcept {
  if (state_ == nullptr) return std::min(pos, text.size());
  return up_to(text, state_->pattern.size(), pos, [&](std::string_view head) {
    return internal::rfind(internal::plan_for(direction::BACKWARD, *state_, head), head);
  });
}

matches finder::all(std::string_view text) const noexcept { return {state_, text}; }

matches::matches(std::shared_ptr<const internal::prepared> state, std::string_view text) noexcept
    : state_(std::move(state)), text_(text) {
  first_ = state_ == nullptr ? 0 : from_offset(text_, 0, [&](std::string_view rest) {
    return prepared_find(*state_, rest);
  });
}

std::size_t matches::next(const internal::prepared* state, std::string_view text,
                          std::size_t at) noexcept {
  // An empty pattern matches at every offset; a match of m bytes ends m on.
  if (state == nullptr) return at < text.size() ? at + 1 : npos;
  return from_offset(text, at + state->pattern.size(),
                     [&](std::string_view rest) { return prepared_find(*state, rest); });
}

}  // namespace trouve
