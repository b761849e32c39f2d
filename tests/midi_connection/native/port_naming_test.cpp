// How the RtMidi backend names ports: own ports are recognised, and ports with the
// same full name get numbers that stay while they are listed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "midi_connection/native/backends/linux/port_naming.h"

namespace midi_connection::linux_backend {
namespace {

using ::testing::ElementsAre;

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores, or GoogleTest rejects the suite.
struct OwnCase {
  const char* name;
  std::string fullName;
  bool own;
  // Failure messages show the row's name; without this operator GoogleTest would print the
  // struct's raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const OwnCase& c) { return out << c.name; }
};

class OwnPortTest : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnPortTest, RecognisesThePluginsOwnPorts) { EXPECT_EQ(isOwnPort(GetParam().fullName), GetParam().own); }

// Both halves of the name have to match. The client is "ferry", or "ferry-" followed by digits,
// and the port is ferry-in or ferry-out, with or without ALSA's numbers behind it. Most of the
// false rows break one half and keep the other valid.
INSTANTIATE_TEST_SUITE_P(
    Names, OwnPortTest,
    ::testing::Values(OwnCase{"JackInput", "ferry:ferry-in", true}, OwnCase{"JackNumberedClient", "ferry-01:ferry-out", true},
                      OwnCase{"AlsaWithNumbers", "ferry:ferry-in 129:0", true},
                      OwnCase{"DeviceEditorPort", "Mirel:Editor", false},
                      OwnCase{"AlsaDevicePort", "Mirel:Mirel Editor 24:0", false},
                      OwnCase{"OtherClientWithOurPortName", "synth:ferry-in", false},
                      OwnCase{"ClientStartingLikeOurs", "ferrybox:ferry-in", false},
                      OwnCase{"ClientWithNonDigitSuffix", "ferry-x:ferry-in", false},
                      OwnCase{"ClientWithBareDash", "ferry-:ferry-in", false},
                      OwnCase{"OurClientOtherPort", "ferry:monitor", false}, OwnCase{"NoColon", "ferry", false}),
    [](const ::testing::TestParamInfo<OwnCase>& param) { return std::string(param.param.name); });

TEST(DuplicateNumberingTest, DistinctNamesNeedNoNumber) {
  DuplicateNumbering numbering;
  // assign() takes the whole list at once and returns one suffix per entry, in the order given.
  EXPECT_THAT(numbering.assign({{Api::alsa, "Mirel:Mirel Editor 24:0"}, {Api::jack, "Mirel:Editor"}}),
              ElementsAre("", ""));
}

// The numbering object carries state from call to call, so these calls build on each other and
// cannot be reordered.
TEST(DuplicateNumberingTest, EqualNamesAreNumberedAndKeepTheirNumbersWhileListed) {
  DuplicateNumbering numbering;
  // The same name in both APIs.
  EXPECT_THAT(numbering.assign({{Api::alsa, "Mirel:Editor"}, {Api::jack, "Mirel:Editor"}}), ElementsAre("", "#2"));
  // The first goes away: the second keeps its number; a new one takes the free 1.
  EXPECT_THAT(numbering.assign({{Api::jack, "Mirel:Editor"}}), ElementsAre("#2"));
  EXPECT_THAT(numbering.assign({{Api::alsa, "Mirel:Editor"}, {Api::jack, "Mirel:Editor"}}), ElementsAre("", "#2"));
  // Now the JACK port stands first and still gets "#2": the number belongs to the port, not to its
  // place in the list.
  EXPECT_THAT(numbering.assign({{Api::jack, "Mirel:Editor"}, {Api::alsa, "Other"}}), ElementsAre("#2", ""));
  // Of two entries equal in API and name, the first takes the remembered 2 and the second the
  // lowest free number, 1, shown as "". The ALSA port had 1 earlier, but was missing from the
  // previous list and so lost it; it gets 3.
  EXPECT_THAT(numbering.assign({{Api::jack, "Mirel:Editor"}, {Api::jack, "Mirel:Editor"}, {Api::alsa, "Mirel:Editor"}}),
              ElementsAre("#2", "", "#3"));
}

TEST(AlsaAddressTest, IsTheClientAndPortNumbersAtTheEndOfTheName) {
  EXPECT_EQ(alsaAddress("Mirel:Mirel Editor 24:0"), "24:0");
  // The "Port-0" inside the name does not count, just the last word.
  EXPECT_EQ(alsaAddress("Midi Through:Midi Through Port-0 14:0"), "14:0");
  EXPECT_EQ(alsaAddress("Mirel:Editor"), "");
  // Digits are required on both sides of the last colon, and nothing but digits; otherwise there
  // is no address.
  EXPECT_EQ(alsaAddress("Mirel:Editor 24:"), "");
  EXPECT_EQ(alsaAddress("Mirel:Editor :0"), "");
  EXPECT_EQ(alsaAddress("Mirel:Editor 2x:0"), "");
}

// The suffix counts how often a port of that API and name has gone: none gives "", one gives "+1",
// two give "+2".
TEST(PortIncarnationsTest, APortThatWentComesBackUnderAnotherSuffixPerApi) {
  PortIncarnations incarnations;
  EXPECT_EQ(incarnations.suffix(Api::jack, "Mirel:Editor"), "");
  incarnations.gone(Api::jack, "Mirel:Editor");
  EXPECT_EQ(incarnations.suffix(Api::jack, "Mirel:Editor"), "+1");
  incarnations.gone(Api::jack, "Mirel:Editor");
  EXPECT_EQ(incarnations.suffix(Api::jack, "Mirel:Editor"), "+2");
  EXPECT_EQ(incarnations.suffix(Api::alsa, "Mirel:Editor"), "") << "the other API's port of that name";
  EXPECT_EQ(incarnations.suffix(Api::jack, "Mirel:Editor-01"), "");
}

TEST(PortIncarnationsTest, APortToldGoneWhileStillListedIsLeavingUntilRegisteredAgain) {
  PortIncarnations incarnations;
  // The third argument says that the port is still listed although it was reported gone. It raises
  // the count as usual and also marks the port as leaving.
  incarnations.gone(Api::jack, "Mirel:Editor", true);
  incarnations.gone(Api::jack, "Mirel-01:Editor", true);
  incarnations.gone(Api::alsa, "24:0");
  EXPECT_TRUE(incarnations.leaving(Api::jack, "Mirel:Editor"));
  EXPECT_FALSE(incarnations.leaving(Api::alsa, "24:0")) << "the sequencer tells once the port has left its list";
  EXPECT_FALSE(incarnations.leaving(Api::alsa, "Mirel:Editor")) << "the other API's port of that name";

  // nullopt (the listed entry is a leaving port) is distinct from "" (a port that has never gone).
  EXPECT_EQ(incarnations.listedSuffix(Api::jack, "Mirel:Editor"), std::nullopt);
  EXPECT_EQ(incarnations.listedSuffix(Api::alsa, "24:0"), "+1");
  EXPECT_EQ(incarnations.listedSuffix(Api::alsa, "25:0"), "");

  // Arriving clears the leaving mark but keeps the count, hence "+1" below.
  incarnations.arrived(Api::jack, "Mirel:Editor");
  EXPECT_FALSE(incarnations.leaving(Api::jack, "Mirel:Editor")) << "a device plugged in again under the old name";
  EXPECT_EQ(incarnations.suffix(Api::jack, "Mirel:Editor"), "+1") << "and it is another port";
  EXPECT_EQ(incarnations.listedSuffix(Api::jack, "Mirel:Editor"), "+1");
  EXPECT_TRUE(incarnations.leaving(Api::jack, "Mirel-01:Editor"));

  // The same name is marked under ALSA as well, to show that allArrived() clears the marks of one
  // API.
  incarnations.gone(Api::alsa, "Mirel-01:Editor", true);
  incarnations.allArrived(Api::jack);
  EXPECT_FALSE(incarnations.leaving(Api::jack, "Mirel-01:Editor")) << "a new server's port";
  EXPECT_TRUE(incarnations.leaving(Api::alsa, "Mirel-01:Editor")) << "only that API's";
}

TEST(PortIncarnationsTest, RemembersABoundedNumberOfPorts) {
  PortIncarnations incarnations;
  incarnations.gone(Api::alsa, "24:0");
  // Counting from 1 adds kMaxRemembered - 1 ports; with the ALSA port before them the memory is
  // exactly full, and the next one goes over the limit.
  for (std::size_t i = 1; i < PortIncarnations::kMaxRemembered; ++i) {
    incarnations.gone(Api::jack, "app:port " + std::to_string(i));
  }
  EXPECT_EQ(incarnations.suffix(Api::alsa, "24:0"), "+1");
  incarnations.gone(Api::jack, "one more:port");
  EXPECT_EQ(incarnations.suffix(Api::alsa, "24:0"), "") << "forgotten once the limit is reached";
  EXPECT_EQ(incarnations.suffix(Api::jack, "one more:port"), "+1");
}

}  // namespace
}  // namespace midi_connection::linux_backend
