/*
 * Gives small tables as text to the parser and compares the whole result, once for good rows and
 * once for faulty ones. Errors are collected with their line numbers instead of ending the parse
 * at the first.
 */
#include "ui/shared/assets/image_table.h"

#include <gtest/gtest.h>

namespace ui_assets {
namespace {

TEST(ImageTable, ReadsKindsSizesTextsAndTheSelectedOption) {
  const auto table = parseImageTable(
      "# comment\n"
      "\n"
      "label    | dateTimeLabel    |        | DATE / TIME\n"
      "label    | fileLabel        | *x16   | FILE\n"
      "selector | battTypeNiMh     | 290x28 | ALKALINE ; [Ni-MH] ; LITHIUM\n");
  // The message is built only on failure, when there is a first error to read.
  ASSERT_TRUE(table.errors.empty()) << table.errors.front();
  ASSERT_EQ(table.images.size(), 3u);
  // The last two values are the selected option, -1 for none, and the line: 3, as the comment and
  // the empty line count too.
  EXPECT_EQ(table.images[0], (ImageEntry{"label", "dateTimeLabel", std::nullopt, std::nullopt, {"DATE / TIME"}, -1, 3}));
  EXPECT_EQ(table.images[1], (ImageEntry{"label", "fileLabel", std::nullopt, 16, {"FILE"}, -1, 4}));
  // The brackets mark option 1 and are not part of its text.
  EXPECT_EQ(table.images[2],
            (ImageEntry{"selector", "battTypeNiMh", 290, 28, {"ALKALINE", "Ni-MH", "LITHIUM"}, 1, 5}));
}

TEST(ImageTable, NamesTheLineOfEveryMistake) {
  const auto table = parseImageTable(
      "label | a |  | A\n"
      "label | a |  | again\n"
      "key   | b | 64 | B\n"
      "key   | c | 0x33 | C\n"
      "selector | d | 10x10 | [X] ; [Y]\n"
      "label | e\n");
  EXPECT_EQ(table.errors, (std::vector<std::string>{"line 2: the name a is used twice",
                                                    "line 3: size '64' is not WxH, *xH or empty",
                                                    "line 4: size '0x33' is not WxH, *xH or empty",
                                                    "line 5: more than one option is selected",
                                                    "line 6: expected kind | name | size | text"}));
}

}  // namespace
}  // namespace ui_assets
