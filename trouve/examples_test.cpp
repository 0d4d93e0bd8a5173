// The examples of the header and of the README, compiled as they stand
// there: this file quotes them (the README's program is readme_example.cpp,
// whose output CTest checks), and the last test checks that every example
// of the two is quoted here character for character, so that an example
// that does not compile, or does not hold, fails here.
//
// The header's examples are the comment lines indented by three blanks
// after the `//` that follow a line of prose (not a "// - " item), such as
//   find("voiture", "tu") == 3;  find("voiture", "tu", 4) == npos
// where each statement is a declaration or a comparison that holds; the
// README's are its cpp blocks, each a body of statements or a program.
#undef NDEBUG  // the README's examples check themselves by assert
#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "trouve/replace.hpp"
#include "trouve/trouve.hpp"

namespace {

// clang-format off
TEST(Examples, OfTheHeader) {
  using namespace trouve;  // NOLINT(google-build-using-namespace): as the examples read
  {
    EXPECT_TRUE(trouve::find("voiture", "tu") == 3);
    const trouve::finder word("tu");
    EXPECT_TRUE(std::ranges::distance(word.all("tutu")) == 2);
    EXPECT_TRUE(trouve::find_first_of("nom;ville", ",;") == 3);
    constexpr trouve::byte_set blanks(" \t");
    EXPECT_TRUE(blanks.find_first_not_of("  mot") == 2);
    // The literal is cut after \xC9 and \xE9 because a hex escape takes in every hex digit that
    // follows, and both C and c are hex digits.
    EXPECT_TRUE(trouve::find("L'\xC9" "COLE", "\xE9" "cole", trouve::fold::latin1) == 2);
  }
  {
    // Read as Latin-1, E3 and C3 are the two cases of one letter, so the pair matches at 0 inside
    // what is a single three-byte UTF-8 character. The ASCII fold leaves bytes above 7F as they
    // are, hence npos on the next line.
    EXPECT_TRUE(find("\xE3\xA9\x80", "\xC3\xA9", fold::latin1) == 0);
    EXPECT_TRUE(find("\xE3\xA9\x80", "\xC3\xA9", fold::ascii) == npos);
  }
  {
    EXPECT_TRUE(find("L'\xC3\x89" "COLE", "\xC3\xA9" "cole", fold::utf8) == 2);
    // The sharp s folds to two letters, so a pattern of one spelling finds the other. The line
    // after shows the limit: a lone s does not match half of that expansion.
    EXPECT_TRUE(find("STRASSE", "stra\xC3\x9F" "e", fold::utf8) == 0);
    EXPECT_TRUE(find("\xC3\x9F", "s", fold::utf8) == npos);
  }
  {
    EXPECT_TRUE(find("voiture", "tu") == 3);
    // The third argument is where the search starts: the occurrence at 3 lies before 4, so nothing
    // is left.
    EXPECT_TRUE(find("voiture", "tu", 4) == npos);
  }
  {
    EXPECT_TRUE(rfind("abcabc", "bc") == 4);
    // For rfind the third argument is the last offset at which a match may begin: of the
    // occurrences at 1 and 4, the bound 3 leaves 1.
    EXPECT_TRUE(rfind("abcabc", "bc", 3) == 1);
  }
  {
    // Two separators in a row give an empty piece between them: "a", "" and "b" make 3.
    EXPECT_TRUE(std::ranges::distance(trouve::split("a,,b", trouve::byte_set(","))) == 3);
    EXPECT_TRUE(*trouve::split("nom--ville", trouve::finder("--")).begin() == "nom");
  }
  {
    const std::vector<std::string_view> words = {"chat", "chien"};
    const trouve::patterns animals(words);
    // The result names the pattern by its index in the list. "chien" comes first in the text, so
    // the index is 1 although "chat" is listed first.
    EXPECT_TRUE(animals.find("un chien, un chat").pattern == 1);
    EXPECT_TRUE(animals.count("chat chien chat") == 3);
    // At one offset both "<" and "<=" match. The longest is asked for here, so the order of the
    // list does not decide and the size is 2.
    const trouve::patterns tokens({"<", "<=", "="}, fold::none, match_kind::leftmost_longest);
    EXPECT_TRUE(tokens.find("a <= b").size == 2);
  }
  {
    const trouve::patterns pets({"chat", "chien"});
    // Replacements pair with patterns by index; the next line gives one string for every pattern
    // instead.
    EXPECT_TRUE(replace_all(pets, "un chat, un chien", {"cat", "dog"}) == "un cat, un dog");
    EXPECT_TRUE(replace_all(trouve::patterns({"Dupont", "Durand"}), "Dupont, Durand", "[X]") == "[X], [X]");
  }
  {
    const trouve::patterns words({"chat", "chien", "Chat"}, trouve::fold::ascii);
    // Under the ASCII fold "Chat" (index 2) equals "chat" (index 0), and the lowest equal index is
    // the answer.
    EXPECT_TRUE(words.first_equal(2) == 0);
  }
  {
    // The fields are pattern, offset and size. "ab" begins at 1 and "b" at 2, so the leftmost
    // match wins over the order of the list.
    EXPECT_TRUE((trouve::patterns({"b", "ab"}).find("xab") == trouve::pattern_match{1, 1, 2}));
    EXPECT_TRUE(std::ranges::distance(trouve::patterns({"a", "b"}).all("abba")) == 4);
  }
  {
    std::vector<std::size_t> found;
    const auto on_match = [&](std::size_t offset) { found.push_back(offset); };
    trouve::block_finder f(trouve::finder("ab"));
    // The blocks join as "xabab": the first "ab" straddles the cut, and offsets count from the
    // start of the whole text, not of the block, which gives 1 and 3.
    f.feed("xa", on_match);  f.feed("bab", on_match);  f.finish(on_match);
    EXPECT_EQ(found, (std::vector<std::size_t>{1, 3}));
  }
  {
    std::vector<trouve::pattern_match> found;
    const auto on_match = [&](trouve::pattern_match m) { found.push_back(m); };
    trouve::block_pattern_finder f(trouve::patterns({"ab", "b"}));
    f.feed("xa", on_match);  f.feed("bb", on_match);  f.finish(on_match);
    // The text is "xabb": "ab" at 1 takes the first b, so the pattern "b" is reported just for the
    // byte at 3.
    EXPECT_EQ(found, (std::vector<trouve::pattern_match>{{0, 1, 2}, {1, 3, 1}}));
  }
  {
    std::string out;  const auto into = [&](std::string_view piece) { out += piece; };
    trouve::block_replacer r(trouve::finder("ab"), "X");
    r.feed("xa", into);  r.feed("bab", into);  r.finish(into);
    EXPECT_TRUE(out == "xXX");
  }
  {
    std::string out;  const auto into = [&](std::string_view piece) { out += piece; };
    trouve::block_pattern_replacer r(trouve::patterns({"chat", "chien"}), {"cat", "dog"});
    // "ch" could still become either word when the first block ends; the second block settles it
    // as "chien", and the output holds one whole replacement.
    r.feed("un ch", into);  r.feed("ien", into);  r.finish(into);
    EXPECT_TRUE(out == "un dog");
  }
  {
    EXPECT_TRUE(replace_all("voiture", "tu", "TU") == "voiTUre");
    // Matches do not overlap: after the one at 0 the scan resumes at 2, so four letters give two
    // replacements.
    EXPECT_TRUE(replace_all("aaaa", "aa", "b") == "bb");
    // An empty pattern matches before each byte and once more at the end.
    EXPECT_TRUE(replace_all("ab", "", "-") == "-a-b-");
    EXPECT_TRUE(replace_all("Voir et revoir", "VOIR", "lire", fold::ascii) == "lire et relire");
    EXPECT_TRUE(replace_all(trouve::finder("tu"), "tutu", "x") == "xx");
  }
  {
    EXPECT_TRUE(contains("voiture", "tu") == true);
    EXPECT_TRUE(contains("voiture", "TU") == false);
    EXPECT_TRUE(contains("voiture", "TU", fold::ascii) == true);
    EXPECT_TRUE(trouve::finder("aa").count("aaaaa") == 2);
    EXPECT_TRUE(trouve::byte_set(",;").count("a,b;c,") == 3);
  }
  {
    EXPECT_TRUE(find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::latin1) == 2);
    EXPECT_TRUE(find("L'\xC9" "COLE est l\xE0", "\xE9" "cole", fold::ascii) == npos);
    EXPECT_TRUE(rfind("Voir et revoir", "VOIR", fold::ascii) == 10);
  }
  {
    const trouve::finder tu("tu");
    EXPECT_TRUE(tu.find("voiture") == 3);
    EXPECT_TRUE(tu.rfind("tutu") == 2);
    const std::string_view text = "la tortue";
    // The finder is passed as a standard searcher, the callable that std::search accepts in place
    // of a second range.
    EXPECT_TRUE(std::search(text.begin(), text.end(), tu) == text.begin() + 6);
  }
  {
    const trouve::finder ecole("\xC9" "cole", trouve::fold::latin1);
    EXPECT_TRUE(ecole.find("l'\xE9" "cole") == 2);
  }
  {
    const trouve::finder fin("FIN", trouve::fold::utf8);
    EXPECT_TRUE(fin.find("la \xEF\xAC\x81n") == 3);
    // A match can differ in length from its pattern: the ligature takes three bytes and the n one,
    // so "FIN" covers 4 bytes here. Use match_size, not the pattern's length, to step past a
    // match.
    EXPECT_TRUE(fin.match_size("la \xEF\xAC\x81n", 3) == 4);
    EXPECT_TRUE(trouve::finder("k", trouve::fold::utf8).match_size("\xE2\x84\xAA", 0) == 3);
  }
  {
    EXPECT_TRUE(trouve::finder("FIN", trouve::fold::utf8).find_match("la \xEF\xAC\x81n").size == 4);
  }
  {
    EXPECT_TRUE(std::ranges::distance(trouve::finder("ab").all("abababa")) == 3);
  }
  {
    constexpr trouve::byte_set separators(",;\n");
    EXPECT_TRUE(separators.find_first_of("nom;ville") == 3);
  }
  {
    EXPECT_TRUE(*trouve::byte_set(",\n").all("a,b\nc").begin() == 1);
  }
  {
    EXPECT_TRUE(find_first_of("nom;ville", ",;") == 3);
  }
  {
    EXPECT_TRUE(find_first_not_of(" \t mot", " \t") == 3);
  }
}

// The bodies from here on quote README blocks, which the last test looks for as unbroken runs of
// lines, so a line or comment put inside a quoted block makes that test fail. In this one the
// separators stand at 3, 10 and 16; after 16, from becomes 17, the size of the line, and the loop
// ends with three fields. The npos branch serves a last line without its newline.
TEST(Examples, TheFieldsOfACsvLine) {
constexpr trouve::byte_set separators(",\n");
const std::string_view line = "nom,pr\xE9nom,ville\n";
std::vector<std::string_view> fields;
for (std::size_t from = 0, to; from < line.size(); from = to + 1) {
  to = separators.find_first_of(line, from);  // 3, 10, 16
  if (to == trouve::npos) to = line.size();
  fields.push_back(line.substr(from, to - from));
}
assert((fields == std::vector<std::string_view>{"nom", "pr\xE9nom", "ville"}));
assert(trouve::find_first_not_of(" \t mot", " \t") == 3);
}

// The first block is 17 bytes long and the second "voisin" begins at 26 in its block, so it is
// reported at 17 + 26 = 43. The first begins at 14, in the bytes held back from the first block.
TEST(Examples, ATextThatArrivesInBlocks) {
trouve::block_finder voisins(trouve::finder("voisin"));
std::vector<std::size_t> offsets;
const auto found = [&](std::size_t offset) { offsets.push_back(offset); };
voisins.feed("la voiture du voi", found);  // "voi" may begin an occurrence: kept
voisins.feed("sin est dans le jardin du voisin", found);
voisins.finish(found);
assert((offsets == std::vector<std::size_t>{14, 43}));

std::string out;  // or a file, a socket: any callable taking a std::string_view
const auto write = [&](std::string_view piece) { out += piece; };
trouve::block_pattern_replacer redact(trouve::patterns({"Dupont", "Durand"}), "[X]");
redact.feed("M. Dup", write);
redact.feed("ont et Mme Durand", write);
redact.finish(write);
assert(out == "M. [X] et Mme [X]");
}

TEST(Examples, IgnoringCase) {
const std::string_view text = "L'\xC9" "COLE est l\xE0";  // "L'ÉCOLE est là"
assert(trouve::find(text, "\xE9" "cole", trouve::fold::latin1) == 2);
assert(trouve::find(text, "\xE9" "cole", trouve::fold::ascii) == trouve::npos);  // É is not ASCII
assert(trouve::rfind("Voir et revoir", "VOIR", trouve::fold::ascii) == 10);
const trouve::finder ecole("\xC9" "cole", trouve::fold::latin1);
const std::string_view page = "\xC9" "cole, ecole, \xE9" "cole";
assert(std::ranges::distance(ecole.all(page)) == 2);  // "École" and "école", not "ecole"
}

// Sizes are in bytes of the searched text: the accented capital takes two, so the match at 2 is 2
// + 4 = 6 long, and "STRASSE" begins at 10.
TEST(Examples, IgnoringCaseInUtf8) {
const std::string_view sign = "L'\xC3\x89" "COLE, STRASSE 5";  // "L'ÉCOLE, STRASSE 5"
const trouve::finder ecole("\xC3\xA9" "cole", trouve::fold::utf8);  // "école"
assert(ecole.find(sign) == 2 && ecole.match_size(sign, 2) == 6);
const trouve::finder strasse("stra\xC3\x9F" "e", trouve::fold::utf8);  // "straße"
assert(strasse.find(sign) == 10 && strasse.match_size(sign, 10) == 7);
assert(trouve::find("\xEF\xAC\x81n", "FIN", trouve::fold::utf8) == 0);  // "ﬁn"
assert(trouve::finder("FIN", trouve::fold::utf8).match_size("\xEF\xAC\x81n", 0) == 4);
assert(trouve::replace_all(sign, "STRASSE", "rue", trouve::fold::utf8) == "L'\xC3\x89" "COLE, rue 5");
}

// The fold applies to the search alone: "Chat" is found, but its replacement goes in as written,
// "cat". In the last count "<=" is one match, since its bytes are not searched again.
TEST(Examples, SeveralWordsAtOnce) {
const std::vector<std::string_view> words = {"chat", "chien", "souris"};
const trouve::patterns pets(words, trouve::fold::ascii);
const std::vector<std::string_view> english = {"cat", "dog", "mouse"};
const std::string text = trouve::replace_all(pets, "Le Chat, le chien et la souris", english);
assert(text == "Le cat, le dog et la mouse");
assert(pets.find("une souris").pattern == 2);
const trouve::patterns tokens({"<", "<=", "="}, trouve::fold::none,
                              trouve::match_kind::leftmost_longest);
assert(tokens.count("a <= b < c") == 2);  // "<=" and "<"
}
// clang-format on

// The lines of a file, or none where it cannot be read.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The file is read as binary, so a carriage return stays at the end of a CRLF line; dropping
    // it lets sources with either line ending compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Strips leading blanks only: tabs and trailing blanks stay, and a line of blanks becomes empty.
std::string trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(line.substr(first));
}

// The statements of the header's examples, by the rule above.
std::vector<std::string> header_examples(const std::vector<std::string>& header) {
  std::vector<std::string> statements;
  constexpr std::string_view lead = "//   ";
  bool in_item = false;  // the lines go on a "// - " item
  for (const std::string& raw : header) {
    const std::string line = trimmed(raw);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    if (line.rfind("// - ", 0) == 0) {
      in_item = true;
      continue;
    }
    // Exactly three blanks mark an example; a fourth, or nothing after them, rules the line out.
    // Such a line also closes an open item. The size is tested before the index, which keeps
    // line[lead.size()] in range.
    if (line.rfind(lead, 0) != 0 || line.size() == lead.size() || line[lead.size()] == ' ') {
      in_item = false;
      continue;
    }
    // An item's continuation lines have the same three-blank indent as an example, so the flag is
    // what tells them apart.
    if (in_item) continue;
    std::string code = line.substr(lead.size());
    if (code.front() == '#') continue;
    // A trailing remark needs two blanks before its slashes to be cut off; it would otherwise
    // become part of the statement searched for.
    if (const std::size_t comment = code.find("  //"); comment != std::string::npos) {
      code.resize(comment);
    }
    for (std::size_t from = 0; from < code.size();) {
      // Statements on one line are parted by a semicolon and two blanks, so "a == 1;  b == 2"
      // gives two. On the last one end is the size of the code, and end + 3 then ends the loop.
      std::size_t end = code.find(";  ", from);
      if (end == std::string::npos) end = code.size();
      std::string statement = code.substr(from, end - from);
      // The final semicolon has to go because a comparison is quoted inside EXPECT_TRUE( ), where
      // a parenthesis follows it.
      while (!statement.empty() && (statement.back() == ';' || statement.back() == ' ')) {
        statement.pop_back();
      }
      if (!statement.empty()) statements.push_back(statement);
      from = end + 3;
    }
  }
  return statements;
}

// The README's cpp blocks, each as its lines.
std::vector<std::vector<std::string>> readme_blocks(const std::vector<std::string>& readme) {
  std::vector<std::vector<std::string>> blocks;
  bool inside = false;
  for (const std::string& line : readme) {
    // A fence counts only when it is the whole line, without indent or trailing blanks. A block
    // left open runs to the end of the file.
    if (!inside && line == "```cpp") {
      inside = true;
      blocks.emplace_back();
    } else if (inside && line == "```") {
      inside = false;
    } else if (inside) {
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

// Whether `block` stands in `lines` line after line, blanks before each line
// aside (this file indents nothing, but a quote may).
bool quoted(const std::vector<std::string>& block, const std::vector<std::string>& lines) {
  // An empty block counts as quoted; one longer than the file cannot be.
  if (block.empty() || block.size() > lines.size()) return block.empty();
  for (std::size_t at = 0; at + block.size() <= lines.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < block.size() && same; ++i) {
      same = trimmed(block[i]) == trimmed(lines[at + i]);
    }
    if (same) return true;
  }
  return false;
}

TEST(Examples, EveryExampleOfTheHeaderAndTheReadmeIsQuotedHere) {
  const std::string here = TROUVE_TEST_SOURCE_DIR "/examples_test.cpp";
  const std::vector<std::string> this_file = lines_of(here);
  std::vector<std::string> header = lines_of(TROUVE_TEST_SOURCE_DIR "/trouve.hpp");
  const std::vector<std::string> replacing = lines_of(TROUVE_TEST_SOURCE_DIR "/replace.hpp");
  // Both headers are needed: if the second cannot be read, the first is dropped too, so that the
  // test is skipped below and does not check half of the examples.
  if (replacing.empty()) header.clear();
  header.insert(header.end(), replacing.begin(), replacing.end());
  const std::vector<std::string> program = lines_of(TROUVE_TEST_SOURCE_DIR "/readme_example.cpp");
  const std::vector<std::string> readme = lines_of(TROUVE_TEST_README);
  if (this_file.empty() || header.empty() || readme.empty() || program.empty()) {
    GTEST_SKIP() << "the sources are not readable from here (" << here << ")";
  }
  std::string text;
  for (const std::string& line : this_file) text += line + '\n';

  const std::vector<std::string> statements = header_examples(header);
  // Without a minimum, a change of comment layout that made the rule find nothing would let the
  // loop below pass with nothing checked.
  EXPECT_GE(statements.size(), 25U) << "the rule finds the header's examples";
  for (const std::string& statement : statements) {
    // This is a plain substring search over the joined lines, so spacing inside a statement must
    // agree exactly, and a quote must stay on one line.
    EXPECT_NE(text.find(statement), std::string::npos)
        << "an example of trouve.hpp or replace.hpp is not quoted in examples_test.cpp: "
        << statement;
  }

  const auto blocks = readme_blocks(readme);
  EXPECT_GE(blocks.size(), 3U);
  for (const auto& block : blocks) {
    const bool is_program = std::ranges::any_of(
        block, [](const std::string& line) { return line.rfind("int main(", 0) == 0; });
    // A block with a line starting with int main( must equal the program file line for line,
    // indentation included; other blocks may differ in indentation.
    EXPECT_TRUE(is_program ? block == program : quoted(block, this_file))
        << "a cpp block of the README is not quoted "
        << (is_program ? "as readme_example.cpp" : "in examples_test.cpp") << ", the one of "
        << (block.empty() ? std::string() : block.front());
  }
}

}  // namespace
