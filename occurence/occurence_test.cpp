/*
 * Checks the search, the replacement, the error names and the framed menu against literal expected
 * texts. The search and replacement tests call the functions directly and compare results or
 * errors. The menu test needs a console, so it writes to an in-memory device and compares
 * everything that arrived there. Both Menu tests share the constant `frame`: one compares it with
 * the real output, the other measures its lines.
 */
#include "occurence/occurence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/testing/memory_device.hpp"

namespace {

using common::testing::memory_device;

TEST(IndiceDe, TextFirstPatternSecond) {
  EXPECT_EQ(occurence::indice_de("voiture", "tu"), 4U);
  EXPECT_EQ(occurence::indice_de("bazooka", "tu"), 0U);
  // Swapped arguments would find "tu" inside "voiture" and give 4, so the 0 proves the order.
  EXPECT_EQ(occurence::indice_de("tu", "voiture"), 0U) << "the arguments are not swapped";
  EXPECT_THROW((void)occurence::indice_de("voiture", ""), common::pattern_error);
}

struct replacement_case {
  const char* label;
  std::string_view chaine, motif, par;
  std::string_view expected;
};

TEST(Remplacement, ReplacesOrRefuses) {
  // In "longer par inside", "oi" is found at position 2 and the three bytes of "xyz" cover "oit",
  // which leaves "v" + "xyz" + "ure".
  const replacement_case cases[] = {
      {"same length", "voiture", "tu", "bi", "voibire"},
      {"at the start", "malheur", "mal", "bon", "bonheur"},
      {"only the first occurrence", "bazooka", "o", "u", "bazuoka"},
      {"motif as long as chaine is replaced", "voiture", "voiture", "bicycle", "bicycle"},
      {"shorter par keeps the rest", "voiture", "tu", "b", "voibure"},
      {"longer par runs past the end", "voiture", "re", "xyz", "voituxyz"},
      {"longer par inside", "voiture", "oi", "xyz", "vxyzure"},
      {"empty par leaves chaine as it is", "voiture", "tu", "", "voiture"},
      {"absent motif is refused", "bazooka", "tu", "bi", "remplacement impossible"},
      {"motif longer than chaine", "tu", "voiture", "x", "remplacement impossible"},
      {"empty chaine", "", "a", "b", "remplacement impossible"},
      {"absent motif of chaine's length", "voiture", "bazooka", "x", "remplacement impossible"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(occurence::remplacement(c.chaine, c.motif, c.par), c.expected) << c.label;
  }
  EXPECT_EQ(occurence::refus.size(), 23U);
}

TEST(Remplacement, EmptyMotifIsAnError) {
  EXPECT_THROW((void)occurence::remplacement("voiture", "", "x"), common::pattern_error);
  // An empty motif is an error even when chaine is empty too; it does not end in the refusal text.
  EXPECT_THROW((void)occurence::remplacement("", "", ""), common::pattern_error);
}

TEST(Errors, FullNames) {
  EXPECT_STREQ(occurence::taille_max_error().what(), "OCCURENCE.TAILLE_MAX_ERROR");
  EXPECT_STREQ(occurence::file_open_error().what(), "OCCURENCE.FILE_OPEN_ERROR");
  EXPECT_STREQ(occurence::file_read_error().what(), "OCCURENCE.FILE_READ_ERROR");
  EXPECT_STREQ(occurence::file_write_error().what(), "OCCURENCE.FILE_WRITE_ERROR");
  EXPECT_THROW(throw occurence::file_read_error(), common::error);
}

// Spelled out by hand, so a mistake in the way menu builds its alternating rows cannot repeat
// itself here.
const std::string frame =
    "              *-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*\n"
    "              |                   Partiel d'ixo                 |\n"
    "              *-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*\n"
    "              |   1. Recherche d'une occurence                  |\n"
    "              *   2. remplacement d'une occurence               *\n"
    "              |*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*-*|\n"
    "\n";

TEST(Menu, FrameThenNumberAndText) {
  const struct {
    int numero;
    std::string_view texte;
    std::string_view last_line;
  } cases[] = {
      {2, "test", "          2test"},           {-2, "x", "         -2x"},
      {-2147483647 - 1, "", "-2147483648"},     {1234567890, " mot", " 1234567890 mot"},
      {0, "\xE9t\xE9", "          0\xE9t\xE9"},
  };
  for (const auto& c : cases) {
    memory_device dev;
    common::console con(dev);
    occurence::menu(con, c.numero, c.texte);
    // menu leaves its last line open; the "\n" added to the expected text below is the line end
    // that finish supplies.
    con.finish();
    EXPECT_EQ(dev.output, frame + std::string(c.last_line) + "\n") << c.numero;
  }
}

TEST(Menu, FrameLinesAre65Bytes) {
  std::size_t from = 0;
  for (int line = 0; line < 6; ++line) {
    const std::size_t end = frame.find('\n', from);
    EXPECT_EQ(end - from, 65U) << "line " << line + 1;
    // Steps over the line end, so the next length counts only the bytes of its own line.
    from = end + 1;
  }
}

}  // namespace
