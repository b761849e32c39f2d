// Which ALSA sequencer client mirel-sim --connect CLIENT:PORT sits behind, among the
// clients of a machine with two USB gadgets: both gadgets' clients are "f_midi", their
// sound cards have ids of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/control/connect_target.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using Result = TargetLookup::Result;

// Made to collide: clients 16 and 20 share a name and differ by card id, and client 128 is named
// like the number of client 20. The last list of each entry holds the ports that client has.
const std::vector<SequencerClient> kTwoGadgets{
    {0, "System", std::nullopt, {0, 1}},
    {14, "Midi Through", std::nullopt, {0}},
    {16, "f_midi", "mirelgadget", {0, 1, 2}},
    {20, "f_midi", "maxgadget", {0}},
    {24, "Mirel", "Mirel", {0, 1, 2}},
    {28, "MirelMax", "MirelMax", {0}},
    {128, "20", std::nullopt, {0}},  // a program may call its client anything
};

// A row brings its own client list, so it can also describe a machine with fewer gadgets. The
// number in expected is the client's, or -1 unless the result is found.
struct LookupCase {
  std::string name;
  ConnectTarget target;
  std::vector<SequencerClient> clients;
  TargetLookup expected;
};

class Lookups : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookups, FindTheClientTheTargetNames) {
  EXPECT_EQ(findTarget(GetParam().target, GetParam().clients), GetParam().expected);
}

// A number is tried before a name: "20" gives client 20 and not client 128, which is called "20".
// A match without the wanted port is absent, with no search for another: "maxgadget" port 2 fails
// although client 16 has a port 2. "f_midi" port 0 fits both gadgets and is ambiguous, but with
// one gadget in the list the same name is enough.
INSTANTIATE_TEST_SUITE_P(
    TwoGadgets, Lookups,
    testing::Values(
        LookupCase{"CardIdOfTheFirstGadget", {"mirelgadget", 2}, kTwoGadgets, {Result::found, 16}},
        LookupCase{"CardIdOfTheSecondGadget", {"maxgadget", 0}, kTwoGadgets, {Result::found, 20}},
        LookupCase{"PortTheCardsClientLacks", {"maxgadget", 2}, kTwoGadgets, {Result::absent, -1}},
        LookupCase{"SharedNameIsAmbiguous", {"f_midi", 0}, kTwoGadgets, {Result::ambiguous, -1}},
        LookupCase{"UniqueName", {"Midi Through", 0}, kTwoGadgets, {Result::found, 14}},
        LookupCase{"NumberBeforeName", {"20", 0}, kTwoGadgets, {Result::found, 20}},
        LookupCase{"NumberWithoutThatPort", {"24", 5}, kTwoGadgets, {Result::absent, -1}},
        LookupCase{"NumberOfNoClient", {"99", 0}, kTwoGadgets, {Result::absent, -1}},
        LookupCase{"CardIdBeforeAnotherClientsName", {"Mirel", 1}, kTwoGadgets, {Result::found, 24}},
        LookupCase{"UnknownName", {"Nobody", 0}, kTwoGadgets, {Result::absent, -1}},
        LookupCase{"NamesAreCaseSensitive", {"mirel", 0}, kTwoGadgets, {Result::absent, -1}},
        LookupCase{"GadgetNotPluggedYet", {"mirelgadget", 2}, {kTwoGadgets[0], kTwoGadgets[1]}, {Result::absent, -1}},
        LookupCase{"OneGadgetByItsName", {"f_midi", 2}, {kTwoGadgets[1], kTwoGadgets[2]}, {Result::found, 16}}),
    sim_test::RowName{});

// expected is empty for text that must be refused.
struct ParseCase {
  std::string name;
  std::string text;
  std::optional<ConnectTarget> expected;
};

class Targets : public testing::TestWithParam<ParseCase> {};

TEST_P(Targets, AreAClientAndAPortNumber) { EXPECT_EQ(parseConnectTarget(GetParam().text), GetParam().expected); }

// The last colon splits, so "a:b:1" is client "a:b" with port 1. The port is digits alone, without
// sign or space, and 256 is refused. "16" stays text here; whether it means a number is decided
// later by findTarget.
INSTANTIATE_TEST_SUITE_P(
    Text, Targets,
    testing::Values(ParseCase{"NameAndPort", "f_midi:2", ConnectTarget{"f_midi", 2}},
                    ParseCase{"NumberAndPort", "16:0", ConnectTarget{"16", 0}},
                    ParseCase{"SpaceInTheName", "Midi Through:0", ConnectTarget{"Midi Through", 0}},
                    ParseCase{"LastColonSplits", "a:b:1", ConnectTarget{"a:b", 1}},
                    ParseCase{"NoColon", "f_midi", std::nullopt}, ParseCase{"NoClient", ":1", std::nullopt},
                    ParseCase{"NoPort", "f_midi:", std::nullopt}, ParseCase{"PortWithSign", "f_midi:+1", std::nullopt},
                    ParseCase{"PortWithSpace", "f_midi: 1", std::nullopt},
                    ParseCase{"PortBeyondAByte", "f_midi:256", std::nullopt}),
    sim_test::RowName{});

}  // namespace
}  // namespace sim
