/*
 * Covers the card information from its display texts to the fetches a card change sets off.
 * Capacities are cut to a short text and times are printed as hours, minutes and seconds. In the
 * service, a card report is stored in the holder, and a change of the card starts a chain: card,
 * then settings dump, then the files of the pads. A newer change replaces a chain under way, and a
 * failed step ends its chain without stopping the service from reacting to the next report.
 */
#include "providers/device/parameter/sd_card_info_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using ::testing::ElementsAre;

// --- The texts of the settings panel ----------------------------------------------

struct CapacityCase {
  const char* name;
  midi::CapacityBytes bytes;
  const char* text;
};

class CapacityText : public ::testing::TestWithParam<CapacityCase> {};

// The rows fit one rule: below 100 the decimal text is cut to four characters, and from 100 on the
// whole part is left. So 7.4505 gives 7.45, 99.9999 gives 99.9 and 120.9999 gives 120.
TEST_P(CapacityText, IsCutNotRounded) { EXPECT_EQ(formatCapacity(GetParam().bytes), GetParam().text); }

// The unit behind the "GB" in the texts is 2^30 bytes, which is why eight billion bytes show as
// 7.45 and not 8.
constexpr midi::CapacityBytes kGiB = midi::kGibibyte;

// The largest row needs a CapacityBytes wider than 64 bits, because it shifts by 70. Divided by
// 2^30 it lies just under 2^40 = 1099511627776, so cutting gives a number that ends in 5 where
// rounding would give 6.
INSTANTIATE_TEST_SUITE_P(
    Capacities, CapacityText,
    ::testing::Values(CapacityCase{"Zero", 0, "0.0 GB"},                              //
                      CapacityCase{"OneGibibyte", kGiB, "1.0 GB"},                      //
                      CapacityCase{"HalfAGibibyte", kGiB / 2, "0.5 GB"},                //
                      CapacityCase{"EightBillionBytes", 8'000'000'000, "7.45 GB"},      // 7.4505805…
                      CapacityCase{"SixteenGibibytes", 16 * kGiB, "16.0 GB"},           //
                      CapacityCase{"JustBelowOneHundred", 100 * kGiB - 1, "99.9 GB"},   // 99.99999…, not 100
                      CapacityCase{"OneHundredGibibytes", 107'374'182'400, "100 GB"},    //
                      CapacityCase{"OneHundredTwentyGibibytes", 128'849'018'880, "120 GB"},
                      CapacityCase{"AboveOneHundredRoundedDown", 120 * kGiB + kGiB - 1, "120 GB"},
                      // Plain notation: a few bytes are 0.00 GB, never "9.31e-10" cut to 9.31.
                      CapacityCase{"OneByte", 1, "0.00 GB"},                            //
                      CapacityCase{"OneMebibyte", midi::kMebibyte, "0.00 GB"},          // 0.0009765625
                      CapacityCase{"TenMebibytes", 10 * midi::kMebibyte, "0.00 GB"},    // 0.009765625
                      CapacityCase{"TwentyMebibytes", 20 * midi::kMebibyte, "0.01 GB"},  // 0.01953125
                      // Ten 7-bit groups of 7F: 2^70 − 1 bytes.
                      CapacityCase{"LargestTheDeviceCanSend", (midi::CapacityBytes{1} << 70) - 1,
                                   "1099511627775 GB"}),
    test_support::RowName());

struct TimeCase {
  const char* name;
  int hours, minutes, seconds;
  const char* text;
};

class RemainingTimeText : public ::testing::TestWithParam<TimeCase> {};

// Minutes and seconds are padded and hours are not: 5, 3 and 9 become "5:03:09". Hours are not
// folded into days either, as the rows with 144 and 9999 show.
TEST_P(RemainingTimeText, HasHoursWithoutLeadingZerosAndTwoDigitMinutesAndSeconds) {
  const auto& row = GetParam();
  // The two capacities differ on purpose, so that a mix-up of used and total space would show in
  // the checks below.
  const SdCardInfo info(midi::SdCardRemainSend(1, row.hours, row.minutes, row.seconds, sim::encodeCapacity(kGiB),
                                               sim::encodeCapacity(8'000'000'000)));
  EXPECT_EQ(info.remainingTimeStr(), row.text);
  EXPECT_EQ(info.usageCapacityStr(), "1.0 GB");
  EXPECT_EQ(info.maxCapacityStr(), "7.45 GB");
}

INSTANTIATE_TEST_SUITE_P(Times, RemainingTimeText,
                         ::testing::Values(TimeCase{"Zero", 0, 0, 0, "0:00:00"},
                                           TimeCase{"FiveHoursThreeMinutesNineSeconds", 5, 3, 9, "5:03:09"},
                                           TimeCase{"OneHundredFortyFourHours", 144, 0, 0, "144:00:00"},
                                           TimeCase{"LongestTheDeviceSends", 9999, 59, 59, "9999:59:59"}),
                         test_support::RowName());

// --- The service ----------------------------------------------------------------------

constexpr const char* kSdCardRequest = "F0 52 00 00 67 01 F7";
constexpr const char* kDumpRequest = "F0 52 00 00 2B F7";
// Appears once the card request of a chain has been answered, not when the chain starts. Its count
// therefore leaves out a chain that was cancelled or timed out during that first step.
constexpr const char* kFetchedLine = "SD card inserted state changed. Fetch SD card info.";

class SdCardInfoServiceTest : public test_support::ConnectedFixture {
 protected:
  SdCardInfoService& sdCard() { return rig.get<SdCardInfoService>(); }
};

TEST_F(SdCardInfoServiceTest, EveryCardReportReachesTheHolderAskedForOrNot) {
  auto& device = connect();
  ASSERT_TRUE(sdCard().sdCardInfo().value());
  // Connecting has already filled the holder, and status 1 stands for the simulator's usable card.
  // After the card is removed the status is 0.
  EXPECT_EQ(sdCard().sdCardInfo().value()->remainSend().status(), 1);

  const midi::SdCardRemainSend report(1, 5, 3, 9, sim::encodeCapacity(kGiB), sim::encodeCapacity(128'849'018'880));
  // Nobody asked for this report, yet it replaces the value from the connection.
  device.responder().sendRaw(sim::buildSdCardRemainSend(report));
  advance(10);
  ASSERT_TRUE(sdCard().sdCardInfo().value());
  EXPECT_EQ(sdCard().sdCardInfo().value()->remainingTimeStr(), "5:03:09");
  EXPECT_EQ(sdCard().sdCardInfo().value()->maxCapacityStr(), "120 GB");

  sdCard().clear();
  EXPECT_FALSE(sdCard().sdCardInfo().value());
}

TEST_F(SdCardInfoServiceTest, ACardChangeFetchesTheCardThenTheSettingsThenThePadFilesInOrder) {
  auto& device = connect();
  // The removal makes the device report the change by itself, and that report starts the chain.
  // For four pads it sends 46 00 and then 46 02, with no 46 01 requests between them because there
  // are no files to name.
  ASSERT_FALSE(device.device().removeCard());
  advance(1000);
  // Without a card no pad has files.
  EXPECT_THAT(rig.midi.sentHex(),
              ElementsAre(kSdCardRequest, kDumpRequest, "F0 52 00 00 46 00 00 F7", "F0 52 00 00 46 00 01 F7",
                          "F0 52 00 00 46 00 02 F7", "F0 52 00 00 46 00 03 F7", "F0 52 00 00 46 02 00 F7",
                          "F0 52 00 00 46 02 01 F7", "F0 52 00 00 46 02 02 F7", "F0 52 00 00 46 02 03 F7"));
  EXPECT_EQ(log.count(kFetchedLine), 1u);
  EXPECT_EQ(sdCard().sdCardInfo().value()->remainSend().status(), 0);
  EXPECT_TRUE(rig.get<SoundPadFileNameService>().fileNames().value().at(0).empty());

  rig.midi.clearTraffic();
  ASSERT_FALSE(device.device().insertCard(sim::CardKind::usable));
  advance(1000);
  EXPECT_EQ(log.count(kFetchedLine), 2u);
  EXPECT_EQ(sdCard().sdCardInfo().value()->remainSend().status(), 1);
  EXPECT_EQ(rig.get<SoundPadFileNameService>().fileNames().value().at(0).size(), 3u);
  // With the card back, pad 0 lists three files. The request ending in 00 02 asks for the third,
  // as the index counts from zero.
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 00 02 F7"), 1u);
}

TEST_F(SdCardInfoServiceTest, ANewerReportCancelsTheChainUnderWayAndStartsAgain) {
  auto& device = connect();
  ASSERT_FALSE(device.device().removeCard());
  ASSERT_FALSE(device.device().insertCard(sim::CardKind::usable));  // both reports arrive together
  advance(1000);
  // Both reports send their card request, but the first chain is cancelled before its answer
  // counts. The dump, the pad requests and the log line therefore occur once, and the status is
  // that of the inserted card.
  EXPECT_EQ(sent(kSdCardRequest), 2u);
  EXPECT_EQ(sent(kDumpRequest), 1u);
  EXPECT_EQ(sent("F0 52 00 00 46 00 00 F7"), 1u);
  EXPECT_EQ(log.count(kFetchedLine), 1u);
  EXPECT_EQ(sdCard().sdCardInfo().value()->remainSend().status(), 1);
}

TEST_F(SdCardInfoServiceTest, AFailedStepEndsTheChainAndTheNextReportStartsANewOne) {
  auto& device = connect();
  device.responder().faults().silent = true;  // hears nothing, but its reports still come…
  // Type 06 with 00 is the card change report. It is sent raw because the silent simulator still
  // passes on what it is told to send.
  device.responder().sendRaw(test_support::hex("F0 52 00 00 45 06 00 F7"));
  advance(10'000);
  // Six attempts of 1000 ms are used up after 6000 ms, well inside the 10 seconds. The dump is
  // never asked for, since a step starts only after the one before it has succeeded.
  EXPECT_EQ(sent(kSdCardRequest), 6u);
  EXPECT_EQ(sent(kDumpRequest), 0u);
  EXPECT_EQ(log.count(kFetchedLine), 0u);
  EXPECT_TRUE(log.contains("Fetching after an SD card change failed: TimeoutException after 1000 ms"));

  device.responder().faults().silent = false;
  // Proves that the timeout ended that chain alone: the service still listens, and this report
  // brings a full new chain.
  device.responder().sendRaw(test_support::hex("F0 52 00 00 45 06 01 F7"));
  advance(1000);
  EXPECT_EQ(sent(kDumpRequest), 1u);
  EXPECT_EQ(log.count(kFetchedLine), 1u);
}

}  // namespace
}  // namespace providers
