// A project of someone else's: it knows trouve only by its installed header
// and library, and checks its answers against std::string_view on hard
// cases. Exit status 0 when every answer agrees.
#include <trouve/replace.hpp>
#include <trouve/trouve.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Only check() changes the two counters; main() turns this one into the exit status.
int failed = 0;
int passed = 0;

void check(bool ok, const char* what, std::string_view pattern) {
  if (ok) {
    ++passed;
    return;
  }
  ++failed;
  // The length stands for the pattern, which may hold NUL bytes, run to hundreds of bytes, or be a
  // view with no terminator for printf to stop at.
  std::printf("differs: %s, pattern of %zu bytes\n", what, pattern.size());
}

void agrees(std::string_view text, std::string_view pattern) {
  const trouve::finder prepared(pattern);
  // At most eight starts spread over the text, whatever its size. The bound lets short texts be
  // asked past their end: 7 bytes give 0, 2, 4, 6 and 8, and an empty text gives 0 and 1.
  for (std::size_t at = 0; at <= text.size() + 1; at += 1 + text.size() / 7) {
    check(trouve::find(text, pattern, at) == text.find(pattern, at), "find", pattern);
    check(trouve::rfind(text, pattern, at) == text.rfind(pattern, at), "rfind", pattern);
    check(prepared.find(text, at) == text.find(pattern, at), "finder::find", pattern);
    check(prepared.rfind(text, at) == text.rfind(pattern, at), "finder::rfind", pattern);
  }
  std::vector<std::size_t> expected;
  // Occurrences do not overlap: the next search starts after the whole match. An empty pattern
  // still moves by one byte, or the loop would never end; in "voiture" it matches at 0 to 7, and
  // the search from 8 gives npos.
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + std::max<std::size_t>(pattern.size(), 1))) {
    expected.push_back(at);
  }
  std::vector<std::size_t> found;
  for (const std::size_t at : trouve::finder(pattern).all(text)) found.push_back(at);
  check(found == expected, "all", pattern);
  check(prepared.count(text) == expected.size(), "finder::count", pattern);
  check(trouve::contains(text, pattern) == !expected.empty(), "contains", pattern);
  // Every occurrence replaced, as a loop of find and append would.
  std::string replaced;
  // The first byte of the text not yet copied to the result.
  std::size_t from = 0;
  for (const std::size_t match : expected) {
    replaced.append(text.substr(from, match - from)).append("<>");
    from = match + pattern.size();
    // An empty match consumes nothing, so the byte after it is copied by hand and `from` steps
    // over it: "ab" becomes "<>a<>b<>".
    if (pattern.empty() && match < text.size()) replaced += text[match];
    if (pattern.empty()) from = match + 1;
  }
  // After an empty match at the end, `from` is one past the size, where substr would throw.
  if (from < text.size()) replaced.append(text.substr(from));
  check(trouve::replace_all(text, pattern, "<>") == replaced, "replace_all", pattern);
  check(trouve::replace_all(prepared, text, "<>") == replaced, "replace_all with a finder",
        pattern);
  // The same text fed in blocks of 5 bytes.
  trouve::block_finder pieces(prepared);
  trouve::block_replacer replacer(prepared, "<>");
  std::vector<std::size_t> in_blocks;
  std::string replaced_in_blocks;
  // A pattern of 6 bytes or more cannot fit in one block, so "jardin" is found only if the state
  // carries bytes from one feed to the next. Offsets are compared with those of the whole text,
  // not of the block.
  for (std::size_t at = 0; at < text.size(); at += 5) {
    pieces.feed(text.substr(at, 5), [&](std::size_t offset) { in_blocks.push_back(offset); });
    replacer.feed(text.substr(at, 5), [&](std::string_view piece) { replaced_in_blocks += piece; });
  }
  // An empty text is never fed, so finish alone has to report the empty pattern's match at 0.
  pieces.finish([&](std::size_t offset) { in_blocks.push_back(offset); });
  replacer.finish([&](std::string_view piece) { replaced_in_blocks += piece; });
  check(in_blocks == expected, "block_finder", pattern);
  check(replaced_in_blocks == replaced, "block_replacer", pattern);
  // The finder serves as the searcher of std::search. Both calls must give the same iterator: the
  // end when nothing matches, the beginning for an empty pattern.
  const auto at = std::search(text.begin(), text.end(), prepared);
  check(at == std::search(text.begin(), text.end(), pattern.begin(), pattern.end()), "std::search",
        pattern);
}

// The bytes of `set` in `text`: the four free functions and a byte_set.
void sets_agree(std::string_view text, std::string_view set) {
  const trouve::byte_set prepared(set);
  for (std::size_t at = 0; at <= text.size() + 1; at += 1 + text.size() / 7) {
    check(trouve::find_first_of(text, set, at) == text.find_first_of(set, at), "find_first_of",
          set);
    check(trouve::find_last_of(text, set, at) == text.find_last_of(set, at), "find_last_of", set);
    check(trouve::find_first_not_of(text, set, at) == text.find_first_not_of(set, at),
          "find_first_not_of", set);
    check(trouve::find_last_not_of(text, set, at) == text.find_last_not_of(set, at),
          "find_last_not_of", set);
    check(prepared.find_first_of(text, at) == text.find_first_of(set, at),
          "byte_set::find_first_of", set);
    check(prepared.find_last_of(text, at) == text.find_last_of(set, at), "byte_set::find_last_of",
          set);
    check(prepared.find_first_not_of(text, at) == text.find_first_not_of(set, at),
          "byte_set::find_first_not_of", set);
    check(prepared.find_last_not_of(text, at) == text.find_last_not_of(set, at),
          "byte_set::find_last_not_of", set);
  }
  std::vector<std::size_t> expected;
  // Each byte of the set is a match by itself, so the search moves by one and neighbours are all
  // counted.
  for (std::size_t at = text.find_first_of(set); at != std::string_view::npos;
       at = text.find_first_of(set, at + 1)) {
    expected.push_back(at);
  }
  std::vector<std::size_t> found;
  for (const std::size_t at : prepared.all(text)) found.push_back(at);
  check(found == expected, "byte_set::all", set);
  check(prepared.count(text) == expected.size(), "byte_set::count", set);
}

// A byte in lower case under `f`, as the header says.
char lower(char c, trouve::fold f) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range tests below.
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 0x20);
  // Latin-1 capitals lie 0x20 below their small letters: 0xC9 gives 0xE9. The range leaves out the
  // multiplication sign 0xD7, and stops before sharp s, 0xDF, which would otherwise become y
  // diaeresis, 0xFF.
  if (f == trouve::fold::latin1 && b >= 0xC0 && b <= 0xDE && b != 0xD7) {
    return static_cast<char>(b + 0x20);
  }
  return c;
}

// The folded entries against the standard on both texts in lower case.
void folded_agree(std::string_view text, std::string_view pattern, trouve::fold f) {
  std::string low_text(text);
  std::string low_pattern(pattern);
  // One byte becomes one byte, so an offset in the lowered text is also the offset in the
  // original, and the two searches can be compared directly.
  for (char& c : low_text) c = lower(c, f);
  for (char& c : low_pattern) c = lower(c, f);
  const std::string_view oracle = low_text;
  // The folding is fixed here, so the finder's own searches below take none, while the free
  // functions are given it at each call.
  const trouve::finder prepared(pattern, f);
  check(prepared.folding() == f, "finder::folding", pattern);
  for (std::size_t at = 0; at <= text.size() + 1; at += 1 + text.size() / 7) {
    check(trouve::find(text, pattern, at, f) == oracle.find(low_pattern, at), "folded find",
          pattern);
    check(trouve::rfind(text, pattern, at, f) == oracle.rfind(low_pattern, at), "folded rfind",
          pattern);
    check(prepared.find(text, at) == oracle.find(low_pattern, at), "folded finder::find", pattern);
    check(prepared.rfind(text, at) == oracle.rfind(low_pattern, at), "folded finder::rfind",
          pattern);
  }
  std::vector<std::size_t> expected;
  for (std::size_t at = oracle.find(low_pattern); at != std::string_view::npos;
       at = oracle.find(low_pattern, at + std::max<std::size_t>(pattern.size(), 1))) {
    expected.push_back(at);
  }
  std::vector<std::size_t> found;
  for (const std::size_t at : prepared.all(text)) found.push_back(at);
  check(found == expected, "folded all", pattern);
}

}  // namespace

int main() {
  std::string runs;
  while (runs.size() < 100000) runs += std::string(255, 'a') + 'x';
  std::string prose;
  while (prose.size() < 70000) prose += "la voiture du voisin est dans le jardin de la maison. ";
  agrees("voiture", "tu");
  agrees("voiture", "");
  agrees("", "tu");
  agrees(runs, std::string(256, 'a'));
  agrees(runs, std::string(255, 'a') + 'x');
  agrees(prose, "jardin");
  agrees(prose, "Jardin");
  agrees(prose, "maison. la");
  // The null view, as a default view or an empty vector's data() gives it.
  agrees(std::string_view{}, "tu");
  agrees(std::string_view{}, "t");
  agrees(std::string_view{}, std::string_view{});
  agrees("voiture", std::string_view{});
  // Sets: a few bytes, NUL and the bytes above 0x7F, a set whose bytes the
  // nibble tables cannot tell apart, every byte but two.
  std::string csv;
  while (csv.size() < 70000) csv += "nom,pr\xE9nom,\"ville\"\n12,\xC9lise,Z\xFCrich\n";
  std::string nul_and_high(5000, '\0');
  nul_and_high += "\x7F\x80\xFF";
  std::string diagonal;
  for (int h = 0; h < 16; ++h) diagonal.push_back(static_cast<char>(h * 17));
  std::string all_but_two;
  for (int b = 0; b < 256; ++b) {
    if (b != ',' && b != '\n') all_but_two.push_back(static_cast<char>(b));
  }
  for (const std::string_view text :
       {std::string_view(csv), std::string_view(nul_and_high), std::string_view(prose),
        std::string_view(""), std::string_view{}}) {
    sets_agree(text, ",\n");
    sets_agree(text, std::string_view{});
    sets_agree(text, "\"");
    sets_agree(text, std::string_view("\0\x7F\x80\xFF", 4));
    sets_agree(text, diagonal);
    sets_agree(text, all_but_two);
    sets_agree(text, "");
  }
  // Folded: capitals, accented capitals, runs of both cases, and the bytes
  // that must not match (sharp s and y diaeresis, @ and `).
  std::string mixed;
  while (mixed.size() < 70000) mixed += std::string(63, 'a') + std::string(63, 'A') + "\xDF@";
  for (const trouve::fold f : {trouve::fold::ascii, trouve::fold::latin1}) {
    for (const std::string_view text : {std::string_view(prose), std::string_view(csv),
                                        std::string_view(mixed), std::string_view("")}) {
      folded_agree(text, "JARDIN", f);
      folded_agree(text, "Maison. LA", f);
      folded_agree(text, "\xE9LISE", f);
      folded_agree(text, "\xC9lise,z\xDCRICH", f);
      folded_agree(text, std::string(64, 'A'), f);
      folded_agree(text, std::string(40, 'a') + "\xFF`", f);
      folded_agree(text, "", f);
    }
  }
  // UTF-8 folded fully: an accented capital, sharp s against SS, the
  // ligature fi against FI (a match longer than its pattern), Cyrillic, a
  // long text, a block state, and the null views.
  {
    const trouve::fold utf8 = trouve::fold::utf8;
    std::string sign;
    while (sign.size() < 70000)
      sign +=
          "L'\xC3\x89"
          "COLE de la STRASSE, \xEF\xAC\x81n \xD0\x9A\xD0\x98\xD0\x87\xD0\x92. ";
    const std::size_t line = sign.find('.') + 2;  // one sign's bytes
    const trouve::finder ecole(
        "\xC3\xA9"
        "cole",
        utf8);
    const trouve::finder strasse(
        "stra\xC3\x9F"
        "e",
        utf8);
    const trouve::finder fin("FIN", utf8);
    const trouve::finder kyiv("\xD0\xBA\xD0\xB8\xD1\x97\xD0\xB2", utf8);
    check(ecole.find(sign) == 2 && ecole.match_size(sign, 2) == 6, "fold::utf8 find", "ecole");
    check(strasse.find(sign) == 15 && strasse.match_size(sign, 15) == 7, "fold::utf8 find",
          "strasse");
    check(fin.find(sign) == 24 && fin.match_size(sign, 24) == 4, "fold::utf8 find", "fin");
    check(kyiv.rfind(sign) == sign.size() - 10 && kyiv.match_size(sign, sign.size() - 10) == 8,
          "fold::utf8 rfind", "kyiv");
    const std::size_t signs = sign.size() / line;
    check(ecole.count(sign) == signs && fin.count(sign) == signs, "fold::utf8 count", "ecole");
    check(trouve::find(sign, "s", 14, utf8) == 15, "fold::utf8 free find", "s");
    check(trouve::replace_all(fin, sign.substr(0, line), "FIN") ==
              "L'\xC3\x89"
              "COLE de la STRASSE, FIN \xD0\x9A\xD0\x98\xD0\x87\xD0\x92. ",
          "fold::utf8 replace_all", "fin");
    std::size_t fed = 0;
    trouve::block_finder blocks(kyiv);
    for (std::size_t at = 0; at < sign.size(); at += 5) {
      blocks.feed(std::string_view(sign).substr(at, 5), [&](std::size_t) { ++fed; });
    }
    blocks.finish([&](std::size_t) { ++fed; });
    check(fed == signs, "fold::utf8 block_finder", "kyiv");
    check(trouve::find(std::string_view{}, std::string_view{}, utf8) == 0 &&
              trouve::finder(std::string_view{}, utf8).count("\xC3\xA9") == 2,
          "fold::utf8 null views", "");
  }
  // Several patterns: a few (the buckets), one, two dozen of one prefix
  // (sixteen buckets), and a hundred (the automaton), in capitals under a
  // folding, against a loop of find over each pattern (the leftmost, the
  // first of the list where two begin at one place), with replace_all.
  std::vector<std::string> hundred = {"JARDIN", "voisin", "maison. la", "du"};
  for (int i = 0; hundred.size() < 100; ++i) hundred.push_back("mot" + std::to_string(i));
  for (const std::size_t k : {std::size_t{1}, std::size_t{4}, std::size_t{24}, std::size_t{100}}) {
    const std::vector<std::string> list(hundred.begin(), hundred.begin() + static_cast<long>(k));
    const trouve::patterns set(list, trouve::fold::ascii);
    std::string lowered(prose);
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::size_t expected = 0;
    std::string replaced;
    for (std::size_t from = 0;;) {
      std::size_t best = std::string::npos;
      std::size_t winner = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        std::string low = list[i];
        for (char& c : low) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const std::size_t at = lowered.find(low, from);
        if (at < best) best = at, winner = i;
      }
      if (best == std::string::npos) {
        replaced += prose.substr(from);
        break;
      }
      ++expected;
      replaced += prose.substr(from, best - from) + "<" + std::to_string(winner) + ">";
      from = best + list[winner].size();
    }
    check(set.count(prose) == expected, "patterns::count", list[0]);
    check(set.contains(prose) == (expected != 0), "patterns::contains", list[0]);
    std::vector<std::string> replacements;
    for (std::size_t i = 0; i < k; ++i) replacements.push_back("<" + std::to_string(i) + ">");
    check(trouve::replace_all(set, prose, replacements) == replaced, "patterns' replace_all",
          list[0]);
    // The same text fed in blocks of 7 bytes, to a set's block states.
    trouve::block_pattern_finder pieces(set);
    trouve::block_pattern_replacer replacer(set, replacements);
    std::size_t in_blocks = 0;
    std::string replaced_in_blocks;
    const auto seen = [&](trouve::pattern_match) { ++in_blocks; };
    const auto into = [&](std::string_view piece) { replaced_in_blocks += piece; };
    for (std::size_t at = 0; at < prose.size(); at += 7) {
      pieces.feed(std::string_view(prose).substr(at, 7), seen);
      replacer.feed(std::string_view(prose).substr(at, 7), into);
    }
    pieces.finish(seen);
    replacer.finish(into);
    check(in_blocks == expected, "block_pattern_finder", list[0]);
    check(replaced_in_blocks == replaced, "block_pattern_replacer", list[0]);
    // finish() ended the text: the same states take the next one.
    in_blocks = 0;
    replaced_in_blocks.clear();
    pieces.feed(prose, seen);
    replacer.feed(prose, into);
    pieces.finish(seen);
    replacer.finish(into);
    check(in_blocks == expected && replaced_in_blocks == replaced, "block states, a second text",
          list[0]);
    check(!set.find(std::string_view{}), "patterns on the null view", list[0]);
  }
  // What a redactor and a word counter write: one replacement for every
  // pattern, counts read through first_equal for a word listed twice, in
  // capitals under a folding; a field iterator kept past its range.
  {
    const trouve::patterns names({"DUPONT", "Durand", "dupont"}, trouve::fold::ascii);
    check(trouve::replace_all(names, "Dupont, DURAND", "[X]") == "[X], [X]",
          "one replacement for every pattern", "DUPONT");
    trouve::block_pattern_replacer redact(names, "[X]");
    std::string out;
    const auto into = [&](std::string_view piece) { out += piece; };
    redact.feed("dup", into);
    redact.feed("ont.", into);
    redact.finish(into);
    check(out == "[X].", "a block replacer with one replacement", "DUPONT");
    check(names.first_equal(2) == 0 && names.first_equal(1) == 1, "first_equal", "dupont");
    const std::string line = "nom,pr\xE9nom,ville";
    const auto third = std::ranges::next(trouve::split(line, trouve::byte_set(",")).begin(), 2);
    check(*third == "ville", "a split iterator past its range", ",");
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
