// What the settings panel's text rows read, as tables.

#include "ui/settings/settings_model.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"

namespace ui {
namespace {

using providers::LocalDateTime;
using providers::SdCardInfo;

// A capacity of 2^(7·group + bit) bytes: 8 GiB is group 4, bit 5.
midi::SdCardCapacity powerOfTwo(std::size_t group, int bit) {
  std::array<int, 10> bytes{};
  // Each entry holds seven bits of the size, so bit has to stay within 0 to 6. A group beyond the
  // ten entries makes at() throw.
  bytes.at(group) = 1 << bit;
  return midi::SdCardCapacity(bytes);
}

// A card report: status, 5:03:09 left, 0.5 GiB of 32 GiB used.
SdCardInfo card(int status) {
  // The used size is 2^(7·4+1) = 2^29 bytes, 0.5 GiB, and the total is 2^(7·5+0) = 2^35 bytes, 32
  // GiB.
  return SdCardInfo(midi::SdCardRemainSend(status, 5, 3, 9, powerOfTwo(4, 1), powerOfTwo(5, 0)));
}

TEST(SettingsDateTimeText, IsThePlaceholderWithoutAClockAndPaddedWithOne) {
  EXPECT_EQ(dateTimeText(std::nullopt), "---- / -- / --     --:--:--");
  // The last field is cut off, not rounded: 999 leaves the seconds at 03.
  EXPECT_EQ(dateTimeText(LocalDateTime{2024, 3, 5, 9, 7, 3, 999}), "2024 / 03 / 05     09:07:03");
  EXPECT_EQ(dateTimeText(LocalDateTime{2099, 12, 31, 23, 59, 59, 0}), "2099 / 12 / 31     23:59:59");
}

struct CardCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const CardCase& c) { return out << c.name; }
  std::optional<SdCardInfo> info;
  std::string card;
  std::string remaining;
};

class SettingsCardTexts : public ::testing::TestWithParam<CardCase> {};

TEST_P(SettingsCardTexts, SayWhatTheDeviceReported) {
  EXPECT_EQ(sdCardText(GetParam().info), GetParam().card);
  // The remaining time depends only on whether a report exists, not on its status, so even the "No
  // SD Card" rows read "5:03:09". Its hours are not padded, its minutes and seconds are.
  EXPECT_EQ(remainingRecTimeText(GetParam().info), GetParam().remaining);
}

// Status 1 shows the sizes and 2 the invalid text. Any other tested status, 0 or 3, reads as no
// card.
INSTANTIATE_TEST_SUITE_P(Reports, SettingsCardTexts,
                         ::testing::Values(CardCase{"NoneYet", std::nullopt, "-- GB / -- GB Used", "--:--:--"},
                                           CardCase{"Usable", card(1), "0.5 GB / 32.0 GB Used", "5:03:09"},
                                           CardCase{"Invalid", card(2), "Invalid SD Card", "5:03:09"},
                                           CardCase{"NoCard", card(0), "No SD Card", "5:03:09"},
                                           CardCase{"UnknownStatusIsNoCard", card(3), "No SD Card", "5:03:09"}),
                         test_support::RowName());

}  // namespace
}  // namespace ui
