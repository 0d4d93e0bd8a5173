/*
 * Runs the screens and the menu loop on an in-memory device and compares what they write with the
 * texts of screens.hpp. Each test puts a console over a device and calls the code under test;
 * those that read the device's output flush first, since the console may still hold bytes. The
 * menu tests give the device its input at construction, then check the entry returned, the bytes
 * written, how many were visible at each read, or the exception that ends a menu left without
 * input.
 */
#include "strdemo/menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/testing/memory_device.hpp"
#include "strdemo/testing/screens.hpp"

namespace {

using common::testing::memory_device;
using strdemo::t_menu;

using strdemo::testing::menu_block;
using strdemo::testing::prompt;
using strdemo::testing::wrong;

TEST(Screens, BannerIsFiveLinesOf64Bytes) {
  memory_device dev;
  common::console con(dev);
  strdemo::presentation(con);
  con.flush();
  EXPECT_EQ(dev.output, strdemo::testing::banner);
  // A line is 64 bytes and its line end, so five make 325. The accented letter counts once because
  // it is the single byte 0xE8, not a UTF-8 pair.
  EXPECT_EQ(dev.output.size(), 5U * 65U);
}

TEST(Screens, MenuBlock) {
  memory_device dev;
  common::console con(dev);
  strdemo::afficher(con);
  con.flush();
  EXPECT_EQ(dev.output, menu_block);
}

TEST(Screens, LabelsArePaddedToTheWidth) {
  const struct {
    t_menu entry;
    // A minimum, not a limit: QUITTER has 7 letters and takes 4 spaces to reach 11, while
    // RECHERCHER, 10 letters long, comes out whole at width 4.
    std::size_t width;
    std::string_view label;
  } cases[] = {
      {t_menu::QUITTER, 11, "QUITTER    "},     {t_menu::REMPLACER_1, 11, "REMPLACER_1"},
      {t_menu::REMPLACER_2, 11, "REMPLACER_2"}, {t_menu::RECHERCHER, 4, "RECHERCHER"},
      {t_menu::QUITTER, 0, "QUITTER"},
  };
  for (const auto& c : cases) {
    memory_device dev;
    common::console con(dev);
    strdemo::es_menu(con, c.entry, c.width);
    con.flush();
    EXPECT_EQ(dev.output, c.label) << c.label << " in " << c.width;
  }
}

struct choice_case {
  const char* label;
  std::string input;
  t_menu entry;
  int wrong_entries;  // how many times " Saisie incorrecte" comes first
};

TEST(Menu, ReadsTheChoice) {
  const choice_case cases[] = {
      {"a line holding 3", "3\n", t_menu::REMPLACER_2, 0},
      {"blanks around 4", "   4   \n", t_menu::QUITTER, 0},
      {"empty lines pass in silence", "\n\n\n1\n", t_menu::RECHERCHER, 0},
      {"bytes after a valid number", "2abc\n", t_menu::REMPLACER_1, 0},
      {"leading zeros", "0003\n", t_menu::REMPLACER_2, 0},
      {"0", "0\n1\n", t_menu::RECHERCHER, 1},
      {"5", "5\n1\n", t_menu::RECHERCHER, 1},
      {"-1", "-1\n1\n", t_menu::RECHERCHER, 1},
      {"letters", "abc\n1\n", t_menu::RECHERCHER, 1},
      {"too large for an integer", "99999999999999999999\n1\n", t_menu::RECHERCHER, 1},
      {"4294967298 does not wrap to 2", "4294967298\n2\n", t_menu::REMPLACER_1, 1},
      {"a sign alone", "+\n1\n", t_menu::RECHERCHER, 1},
      {"empty line at the second prompt", "9\n\n\n4\n", t_menu::QUITTER, 1},
      {"several wrong entries", "x\n7 1\n-\n2\n", t_menu::REMPLACER_1, 3},
  };
  for (const auto& c : cases) {
    memory_device dev(c.input);
    common::console con(dev);
    EXPECT_EQ(strdemo::menu(con), c.entry) << c.label;
    con.flush();
    std::string expected = menu_block + prompt;
    // A refused line costs one answer whatever it holds: "x", "7 1" and "-" give three, and the 1
    // after the 7 is not taken as a choice. The menu block is not written again.
    for (int i = 0; i < c.wrong_entries; ++i) expected += wrong;
    EXPECT_EQ(dev.output, expected + "\n\n") << c.label;
  }
}

TEST(Menu, PromptIsVisibleBeforeWaiting) {
  memory_device dev("9\n1\n", 2);  // one line per read, as from a terminal
  common::console con(dev);
  (void)strdemo::menu(con);
  ASSERT_EQ(dev.visible_at_read.size(), 2U);
  EXPECT_EQ(dev.visible_at_read[0], menu_block.size() + prompt.size());
  // The answer to 9 ends with a prompt of its own, which must be out before the second read.
  EXPECT_EQ(dev.visible_at_read[1], menu_block.size() + prompt.size() + wrong.size());
}

TEST(Menu, EndOfInput) {
  const std::pair<const char*, std::string> cases[] = {
      {"at the prompt", ""},
      {"after empty lines", "\n\n"},
      {"after a wrong entry", "7\n"},
      {"right after a valid number, with no line end", "4"},
  };
  for (const auto& [label, input] : cases) {
    memory_device dev(input);
    common::console con(dev);
    EXPECT_THROW((void)strdemo::menu(con), common::end_of_input) << label;
  }
  // The choice was valid: its two line ends come before the end is found.
  memory_device dev("4");
  common::console con(dev);
  EXPECT_THROW((void)strdemo::menu(con), common::end_of_input);
  con.flush();
  EXPECT_EQ(dev.output, menu_block + prompt + "\n\n");
}

}  // namespace
