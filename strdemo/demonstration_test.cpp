#include "strdemo/demonstration.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/memory_device.hpp"

namespace {

using common::testing::memory_device;

// Runs the whole loop over `input`; returns its output with "|" at each pause.
std::string dialogue(const std::string& input, bool& ended_by_input) {
  memory_device dev(input);
  common::console con(dev);
  ended_by_input = false;
  try {
    strdemo::demonstration(con);
  } catch (const common::end_of_input&) {
    ended_by_input = true;
  }
  con.flush();
  return dev.output_with_pauses();
}

// The screens the loop writes, as they stand.
const std::string banner =
    std::string(64, '*') + "\n*" + std::string(62, ' ') + "*\n" +
    "* Programme qui permet de manipuler des chaines de caract\xE8res  *\n*" +
    std::string(62, ' ') + "*\n" + std::string(64, '*') + "\n";
const std::string menu =
    "\n    ******* Quelle operation desirez vous effectuer *******\n\n"
    "       RECHERCHER  -------------------------------  1\n"
    "       REMPLACER_1 -------------------------------  2\n"
    "       REMPLACER_2 -------------------------------  3\n"
    "       QUITTER     -------------------------------  4\n\n"
    "    " + std::string(56, '*') + "\n\n Saisir votre Choix : ";
const std::string chosen = "\n\n";
const std::string search =
    "recherche de 'tu' dans 'voiture'\n"
    "Cette occurence est \xE0 la position  4\n\n\n|"
    "recherche de 'tu' dans 'bazooka'\n"
    "Pas d'occurence \n|";
const std::string replace_1 =
    "remplacement de 'tu' dans 'voiture' par 'bi'\n|"
    "voibire\n\n\n|"
    "remplacement de 'tu' dans 'voiture' par 'ci l'heu'\n|"
    "Remplacement impossible : les chaines sont de tailles diff\xE9rentes\n";
const std::string replace_2 =
    "remplacement de 'mal' dans 'malheur' par 'bon'\n|"
    "bonheur\n\n\n|"
    "remplacement de 'tu' dans 'bazooka' par 'bi'\n|"
    "Remplacement impossible : la chaine 'De' n'est pas pr\xE9sente dans la chaine 'Dans'\n";

TEST(Demonstration, EachEntryWritesItsLinesWithItsPauses) {
  bool ended = true;
  EXPECT_EQ(dialogue("1\nanything\n4\n", ended), banner + menu + chosen + search + menu + chosen);
  EXPECT_FALSE(ended);
  EXPECT_EQ(dialogue("2\n4\n", ended), banner + menu + chosen + replace_1 + menu + chosen);
  EXPECT_EQ(dialogue("3\n4\n", ended), banner + menu + chosen + replace_2 + menu + chosen);
  EXPECT_EQ(dialogue("4\n", ended), banner + menu + chosen) << "nothing after the choice";
  EXPECT_FALSE(ended);
}

TEST(Demonstration, ATypicalSessionShowsTheBannerOnceAndTheMenuEachCycle) {
  bool ended = true;
  EXPECT_EQ(dialogue("1\n\n2\n3\n3\n4\n", ended),
            banner + menu + chosen + search + menu + chosen + replace_1 + menu + chosen +
                replace_2 + menu + chosen + replace_2 + menu + chosen);
  EXPECT_FALSE(ended);
}

TEST(Demonstration, EntriesTwoAndThreeDoNotWait) {
  // The line after 2 is the next choice; 1's line after it is swallowed by the wait.
  bool ended = true;
  EXPECT_EQ(dialogue("2\n1\n4\n", ended),
            banner + menu + chosen + replace_1 + menu + chosen + search + menu);
  EXPECT_TRUE(ended) << "the 4 went to the wait of entry 1";
}

TEST(Demonstration, EndOfInputLeavesTheLoop) {
  bool ended = false;
  EXPECT_EQ(dialogue("", ended), banner + menu);
  EXPECT_TRUE(ended) << "at the menu";
  EXPECT_EQ(dialogue("1\n", ended), banner + menu + chosen + search);
  EXPECT_TRUE(ended) << "at the wait of entry 1";
  EXPECT_EQ(dialogue("4", ended), banner + menu + chosen);
  EXPECT_TRUE(ended) << "a valid 4 with no line end does not quit";
}

}  // namespace
