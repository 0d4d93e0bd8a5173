// Differential fuzzing of the library trouve's searches for sets of bytes
// (the pattern's bytes as the set: the free functions, a byte_set, split by
// it, and each way of scanning, the set and its complement, both ways)
// against std::string_view's find_first_of and its kin. The input is read
// as trouve_input.hpp says, the seeds those of fuzz_trouve.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/trouve_input.hpp"
#include "trouve/internal/strategy/sets.hpp"
#include "trouve/trouve.hpp"

namespace {

using trouve_fuzz::npos;

// The bytes of `set` as a set, searched for in `whole` by every entry and
// way; on its first 4 KiB alone, copied to a block of their size, and with
// the set's first 256 bytes, so that the standard's search (each byte of the
// text against each of the set) keeps the runs quick.
void sets_agree(std::string_view whole, std::string_view pattern, std::size_t pos) {
  const std::string_view set = pattern.substr(0, 256);
  const std::size_t n = std::min<std::size_t>(whole.size(), 4096);
  const auto exact = std::make_unique<char[]>(n);
  if (n != 0) std::memcpy(exact.get(), whole.data(), n);
  // An empty text is the null view, as callers often pass it.
  const std::string_view text = n == 0 ? std::string_view() : std::string_view(exact.get(), n);
  FUZZ_CHECK(trouve::find_first_of(text, set, pos) == text.find_first_of(set, pos),
             "find_first_of");
  FUZZ_CHECK(trouve::find_last_of(text, set, pos) == text.find_last_of(set, pos), "find_last_of");
  FUZZ_CHECK(trouve::find_first_not_of(text, set, pos) == text.find_first_not_of(set, pos),
             "find_first_not_of");
  FUZZ_CHECK(trouve::find_last_not_of(text, set, pos) == text.find_last_not_of(set, pos),
             "find_last_not_of");
  const trouve::byte_set prepared(set);
  FUZZ_CHECK(prepared.find_first_of(text, pos) == text.find_first_of(set, pos),
             "byte_set::find_first_of");
  FUZZ_CHECK(prepared.find_last_of(text, pos) == text.find_last_of(set, pos),
             "byte_set::find_last_of");
  FUZZ_CHECK(prepared.find_first_not_of(text, pos) == text.find_first_not_of(set, pos),
             "byte_set::find_first_not_of");
  FUZZ_CHECK(prepared.find_last_not_of(text, pos) == text.find_last_not_of(set, pos),
             "byte_set::find_last_not_of");
  std::vector<std::size_t> every;
  for (std::size_t at = text.find_first_of(set); at != npos; at = text.find_first_of(set, at + 1)) {
    every.push_back(at);
  }
  const trouve::byte_matches all = prepared.all(text);
  FUZZ_CHECK(std::vector<std::size_t>(all.begin(), all.end()) == every, "byte_set::all");
  FUZZ_CHECK(prepared.count(text) == every.size(), "byte_set::count");
  // One field more than there are separators, each between two of them.
  std::size_t fields = 0;
  std::size_t field_start = 0;
  for (const std::string_view field : trouve::split(text, prepared)) {
    FUZZ_CHECK(field.data() == text.data() + field_start, "split by a byte_set");
    field_start += field.size() + 1;
    ++fields;
  }
  FUZZ_CHECK(fields == every.size() + 1, "split by a byte_set, its fields");
  if (text.empty()) return;
  // Each way, for the set and for the other bytes.
  std::uint64_t member[4] = {};
  for (const char c : set) {
    const auto b = static_cast<unsigned char>(c);
    member[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  const auto in = trouve::detail::class_of(member);
  for (std::uint64_t& word : member) word = ~word;
  const auto out = trouve::detail::class_of(member);
  const std::size_t from = pos == npos ? 0 : std::min(pos, text.size() - 1);
  for (const auto w : trouve::internal::all_ways) {
    if (!trouve::internal::available(w)) continue;
    FUZZ_CHECK(trouve::internal::first_in(text, from, in, w) == text.find_first_of(set, from),
               "a way, a set, forwards");
    FUZZ_CHECK(trouve::internal::first_in(text, from, out, w) == text.find_first_not_of(set, from),
               "a way, the other bytes, forwards");
    FUZZ_CHECK(trouve::internal::last_in(text, from, in, w) == text.find_last_of(set, from),
               "a way, a set, backwards");
    FUZZ_CHECK(trouve::internal::last_in(text, from, out, w) == text.find_last_not_of(set, from),
               "a way, the other bytes, backwards");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trouve_fuzz::input in;
  if (!in.read(data, size)) return 0;
  sets_agree(in.text, in.pattern, in.pos);
  return 0;
}
