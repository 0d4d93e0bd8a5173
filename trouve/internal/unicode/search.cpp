#include "trouve/internal/unicode/search.hpp"

#include <array>

#include "trouve/internal/unicode/folding.hpp"

namespace trouve::internal::unicode {

namespace {

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::size_t boundary_from(std::string_view text, std::size_t at) noexcept {
  const unsigned char* p = bytes_of(text);
  const std::size_t n = text.size();
  if (at == 0 || at >= n || (p[at] & 0xC0U) != 0x80) return at;
  // A continuation byte: inside the character of a lead byte up to three
  // bytes before, if that one is well formed and reaches it (a lead byte
  // always begins a unit: no unit holds one past its first byte).
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::size_t lead = at - back;
    if ((p[lead] & 0xC0U) == 0x80) continue;
    const unit u = unit_at(p + lead, n - lead);
    return u.size > back ? lead + u.size : at;
  }
  return at;
}

folded_pattern::folded_pattern(std::string_view pattern) {
  const unsigned char* p = bytes_of(pattern);
  for (std::size_t at = 0; at < pattern.size();) {
    const unit u = unit_at(p + at, pattern.size() - at);
    const folding f = fold(u.code);
    folded_.insert(folded_.end(), f.code, f.code + f.size);
    at += u.size;
  }
  border_.assign(folded_.size(), 0);
  for (std::size_t i = 1, k = 0; i < folded_.size(); ++i) {
    while (k > 0 && folded_[i] != folded_[k]) k = border_[k - 1];
    if (folded_[i] == folded_[k]) ++k;
    border_[i] = k;
  }
}

span folded_pattern::find(std::string_view text, std::size_t from) const {
  const std::size_t n = text.size();
  if (from > n) return {no_offset, 0};
  from = boundary_from(text, from);
  const std::size_t m = folded_.size();
  if (m == 0) return {from, 0};
  const unsigned char* p = bytes_of(text);
  // The offset of the unit that each of the last m + 1 positions of the
  // stream begins, or no_offset where it begins none.
  std::vector<std::size_t> heap_offsets;
  std::array<std::size_t, kept_positions + 1> stack_offsets{};
  std::size_t* offsets = stack_offsets.data();
  if (m + 1 > stack_offsets.size()) {
    heap_offsets.resize(m + 1);
    offsets = heap_offsets.data();
  }
  std::size_t position = 0;  // of the stream
  std::size_t k = 0;         // the pattern's code points matched
  for (std::size_t at = from; at < n;) {
    const unit u = unit_at(p + at, n - at);
    const folding f = fold(u.code);
    for (std::size_t j = 0; j < f.size; ++j, ++position) {
      offsets[position % (m + 1)] = j == 0 ? at : no_offset;
      const char32_t c = f.code[j];
      while (k > 0 && c != folded_[k]) k = border_[k - 1];
      if (c == folded_[k]) ++k;
      if (k == m) {
        const std::size_t first = position + 1 - m;
        // An occurrence that ends with this unit and begins with one.
        const std::size_t begin = offsets[first % (m + 1)];
        if (j + 1 == f.size && begin != no_offset) return {begin, at + u.size - begin};
        k = border_[k - 1];
      }
    }
    at += u.size;
  }
  return {no_offset, 0};
}

}  // namespace trouve::internal::unicode
