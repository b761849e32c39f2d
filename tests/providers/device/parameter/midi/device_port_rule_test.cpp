#include "providers/device/parameter/midi/device_port_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bytes.h"

namespace providers {
namespace {

using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;

// Names as the MIDI systems give them, with where each was seen:
// - the Linux kernel's USB-MIDI driver (snd-usb-audio, Debian 12's 6.1) for a device
//   with the product name "Mirel", made by "Maker", with three cables and no jack
//   names, on the ALSA sequencer through RtMidi ("client:port C:P");
// - the same device through PipeWire 0.3.65's MIDI bridge (Debian 12, WirePlumber),
//   as JACK ports through pw-jack;
// - the same device through a2jmidid -e on jackd2;
// - the kernel's names of a device whose USB descriptor names its jacks ("<card>
//   <jack>", kernels since 2021), mirel-sim on JACK, and Windows' names of the device.
constexpr const char* kAlsa3 = "Mirel:Mirel MIDI 3 20:2";
constexpr const char* kBridgeCapture3 = "Midi-Bridge:Maker Mirel at usb-dummy_hcd-0-1- high speed:(capture_2) Mirel MIDI 3";
constexpr const char* kBridgePlayback3 = "Midi-Bridge:Maker Mirel at usb-dummy_hcd-0-1- high speed:(playback_2) Mirel MIDI 3";
constexpr const char* kA2jCapture3 = "a2j:Mirel [20] (capture): Mirel MIDI 3";
constexpr const char* kA2jPlayback3 = "a2j:Mirel [20] (playback): Mirel MIDI 3";

struct NameCase {
  const char* name;
  std::string portName;
  PortName read;
};

class PortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortNames, TellTheDeviceThePortTheRouteAndTheCable) { EXPECT_EQ(readPortName(GetParam().portName), GetParam().read); }

INSTANTIATE_TEST_SUITE_P(
    Systems, PortNames,
    ::testing::Values(
        NameCase{"KernelOnAlsa", kAlsa3, {"ALSA client 20", "Mirel MIDI 3", false, 3}},
        NameCase{"KernelFirstCable", "Mirel:Mirel MIDI 1 20:0", {"ALSA client 20", "Mirel MIDI 1", false, 1}},
        NameCase{"KernelJackNames", "Mirel:Mirel Editor 24:0", {"ALSA client 24", "Mirel Editor", false, {}}},
        NameCase{"PipeWireBridgeCapture", kBridgeCapture3,
                 {"Midi-Bridge:Maker Mirel at usb-dummy_hcd-0-1- high speed", "Mirel MIDI 3", true, 3}},
        NameCase{"PipeWireBridgePlayback", kBridgePlayback3,
                 {"Midi-Bridge:Maker Mirel at usb-dummy_hcd-0-1- high speed", "Mirel MIDI 3", true, 3}},
        NameCase{"A2jCapture", kA2jCapture3, {"a2j:Mirel [20]", "Mirel MIDI 3", true, 3}},
        NameCase{"A2jPlayback", kA2jPlayback3, {"a2j:Mirel [20]", "Mirel MIDI 3", true, 3}},
        NameCase{"Jack", "Mirel:Editor", {"Mirel", "Editor", false, {}}},
        NameCase{"Windows", "MIDIIN3 (Mirel)", {"MIDIIN3 (Mirel)", "MIDIIN3 (Mirel)", false, {}}},
        NameCase{"ThirtiethCableIsNotTheThird", "Mirel:Mirel MIDI 30 20:29", {"ALSA client 20", "Mirel MIDI 30", false, 30}},
        NameCase{"MidiInsideAWordIsNoCable", "Mirel:XMIDI 3 20:2", {"ALSA client 20", "XMIDI 3", false, {}}},
        NameCase{"CableFollowedByLettersIsNoCable", "Mirel:Mirel MIDI 3B 20:2", {"ALSA client 20", "Mirel MIDI 3B", false, {}}},
        NameCase{"AlsaAddressNeedsTwoNumbers", "Mirel:Port 20:", {"Mirel", "Port 20:", false, {}}}),
    test_support::RowName());

// The ports of one direction: names in list order; a port's handle id is its index.
std::vector<MidiDevice> ports(const std::vector<std::string>& names) {
  std::vector<MidiDevice> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back({names[i], std::to_string(i)});
  return out;
}

// A device on the ALSA sequencer with `cables` kernel-named cables, client `client`.
std::vector<std::string> kernelCables(const std::string& product, int client, int cables) {
  std::vector<std::string> out;
  for (int c = 1; c <= cables; ++c)
    out.push_back(product + ":" + product + " MIDI " + std::to_string(c) + " " + std::to_string(client) + ":" +
                  std::to_string(c - 1));
  return out;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditorCase {
  const char* name;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::optional<int> input;  // the chosen port's index in its list, or none
  std::optional<int> output;
  // The pair published last, by handle id (list indexes; "9" is a port no longer listed).
  std::optional<MidiDeviceInfo> lastPair = std::nullopt;
};

class EditorPortRule : public ::testing::TestWithParam<EditorCase> {};

TEST_P(EditorPortRule, FindsTheEditorPortsByName) {
  const auto found = findEditorPorts(ports(GetParam().inputs), ports(GetParam().outputs), GetParam().lastPair);
  const auto index = [](const std::optional<MidiDevice>& port) {
    return port ? std::optional<int>(std::stoi(port->handleId)) : std::nullopt;
  };
  EXPECT_EQ(index(found.input), GetParam().input);
  EXPECT_EQ(index(found.output), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EditorPortRule,
    ::testing::Values(
        // Named by the device, or as Windows names it.
        EditorCase{"Editor", {"Keyboard", "Mirel Editor"}, {"Mirel Editor"}, 1, 0},
        EditorCase{"WindowsNames", {"MIDIIN3 (Mirel)"}, {"MIDIIN3 (Mirel)", "MIDIOUT3 (Mirel)"}, 0, 1},
        EditorCase{"EditorWithoutMirel", {"Editor"}, {"Editor"}, {}, {}},
        EditorCase{"CaseDiffers", {"mirel editor"}, {"mirel editor"}, {}, {}},
        EditorCase{"SimulatorOnJack", {"Mirel-01:Editor"}, {"Mirel:Editor"}, 0, 0},
        EditorCase{"KernelJackNames", {"Mirel:Mirel Editor 20:2"}, {"Mirel:Mirel Editor 20:2"}, 0, 0},
        // The kernel's names: the third cable of a device with three.
        EditorCase{"KernelThirdCable", kernelCables("Mirel", 20, 3), kernelCables("Mirel", 20, 3), 2, 2},
        EditorCase{"KernelThirdCableOnly", {kAlsa3}, {kAlsa3}, 0, 0},
        EditorCase{"KernelFourCablesSayNothing", kernelCables("Mirel", 20, 4), kernelCables("Mirel", 20, 4), {}, {}},
        EditorCase{"KernelFourthCableOnTheOtherSideCounts", kernelCables("Mirel", 20, 3), kernelCables("Mirel", 20, 4), {}, {}},
        EditorCase{"AnotherMakersThirdCable", kernelCables("Synth", 24, 3), kernelCables("Synth", 24, 3), {}, {}},
        EditorCase{"AnotherDevicesFourCablesDoNotCount", join(kernelCables("Synth", 24, 4), kernelCables("Mirel", 20, 3)),
                   join(kernelCables("Synth", 24, 4), kernelCables("Mirel", 20, 3)), 6, 6},
        EditorCase{"ThirtiethCable", {"Mirel:Mirel MIDI 30 20:29"}, {"Mirel:Mirel MIDI 30 20:29"}, {}, {}},
        // Through the bridges, and the direct route first.
        EditorCase{"PipeWireBridge", {kBridgeCapture3}, {kBridgePlayback3}, 0, 0},
        EditorCase{"A2j", {kA2jCapture3}, {kA2jPlayback3}, 0, 0},
        EditorCase{"DirectBeforePipeWireBridge", {kBridgeCapture3, kAlsa3}, {kBridgePlayback3, kAlsa3}, 1, 1},
        EditorCase{"DirectBeforeA2j", {kA2jCapture3, kAlsa3}, {kA2jPlayback3, kAlsa3}, 1, 1},
        EditorCase{"DirectNamedBeforeBridged",
                   {"Midi-Bridge:Maker Mirel at usb-0:(capture_0) Mirel Editor", "Mirel:Mirel Editor 20:0"},
                   {"Midi-Bridge:Maker Mirel at usb-0:(playback_0) Mirel Editor", "Mirel:Mirel Editor 20:0"}, 1, 1},
        // One device's input and output before ports of two devices.
        EditorCase{"OneDeviceOfTwo", {"Mirel Editor", "Mirel Editor 2"}, {"Mirel Editor 2", "Mirel Editor"}, 0, 1},
        EditorCase{"OneAlsaClientBeforeTheInputOfAnother", {"Mirel:Mirel Editor 20:0", "Mirel:Mirel Editor 24:0"},
                   {"Mirel:Mirel Editor 24:0"}, 1, 0},
        EditorCase{"OneSimulatorBeforeTheInputOfAnother", {"Mirel:Editor", "Mirel second:Editor"},
                   {"Mirel second-01:Editor"}, 1, 0},
        EditorCase{"JacksNumbersOnlyAtTheEnd", {"Mirel-01 A:Editor", "Mirel-02:Editor"}, {"Mirel:Editor"}, 1, 0},
        EditorCase{"TheSameClientBeforeANumberedOne", {"Mirel-01:Editor", "a2j:Mirel [20] (capture): Mirel Editor"},
                   {"a2j:Mirel [20] (playback): Mirel Editor", "Mirel:Editor"}, 0, 1},
        EditorCase{"OneDeviceBridgedBeforeTwoDevicesDirect", {"Mirel:Mirel Editor 20:0", kBridgeCapture3},
                   {"Mirel:Mirel Editor 24:0", kBridgePlayback3}, 1, 1},
        EditorCase{"TwoDevicesWhenNoneOffersBoth", {"Mirel:Mirel Editor 20:0"}, {"Mirel:Mirel Editor 24:0"}, 0, 0},
        // The rest of the pair last published, whose partner has gone, is not paired
        // again: the old simulator's input client "Mirel-01" beside a new simulator that
        // got the names "Mirel" and "Mirel-02".
        EditorCase{"LeftoverOutputOfTheLastPair", {"Mirel:Editor"}, {"Mirel-01:Editor", "Mirel-02:Editor"}, 0, 1,
                   MidiDeviceInfo{"9", "0"}},
        EditorCase{"LeftoverInputOfTheLastPair", {"Mirel:Editor", "Mirel-02:Editor"}, {"Mirel-03:Editor"}, 1, 0,
                   MidiDeviceInfo{"0", "9"}},
        EditorCase{"LeftoverAloneIsNoPair", {"Mirel:Editor"}, {}, {}, {}, MidiDeviceInfo{"0", "9"}},
        EditorCase{"TheLastPairStillListedIsNoLeftover", {"Mirel:Editor"}, {"Mirel-01:Editor"}, 0, 0,
                   MidiDeviceInfo{"0", "0"}},
        EditorCase{"TheLastPairGoneSaysNothing", {"Mirel:Editor"}, {"Mirel-01:Editor"}, 0, 0,
                   MidiDeviceInfo{"8", "9"}}),
    test_support::RowName());

struct CandidateCase {
  const char* name;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<MidiDeviceInfo> pairs;  // handle ids are list indexes
};

class IdentityCandidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(IdentityCandidates, AreThePortPairsOfAMirelWhoseNamesSayNothing) {
  EXPECT_EQ(identityCandidates(ports(GetParam().inputs), ports(GetParam().outputs)), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, IdentityCandidates,
    ::testing::Values(
        CandidateCase{"FourCables", kernelCables("Mirel", 20, 4), kernelCables("Mirel", 20, 4),
                      {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}}},
        CandidateCase{"PairedByPortNotByPlace", kernelCables("Mirel", 20, 4),
                      {"Mirel:Mirel MIDI 4 20:3", "Mirel:Mirel MIDI 2 20:1"}, {{"1", "1"}, {"3", "0"}}},
        CandidateCase{"NamedDeviceIsNotAsked", kernelCables("Mirel", 20, 3), kernelCables("Mirel", 20, 3), {}},
        CandidateCase{"OtherMakersAreNeverAsked", join(kernelCables("Synth", 24, 4), kernelCables("Mirel", 28, 4)),
                      join(kernelCables("Synth", 24, 4), kernelCables("Mirel", 28, 4)),
                      {{"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}}},
        CandidateCase{"JackClientOfAMirel", {"Mirel:Port A", "Keyboard:out"}, {"Mirel:Port A"}, {{"0", "0"}}},
        CandidateCase{"DirectRouteOnly",
                      {"Midi-Bridge:Maker Mirel at usb-0:(capture_0) Mirel MIDI 1",
                       "Midi-Bridge:Maker Mirel at usb-0:(capture_1) Mirel MIDI 2", "Mirel:Mirel MIDI 1 20:0",
                       "Mirel:Mirel MIDI 2 20:1"},
                      {"Midi-Bridge:Maker Mirel at usb-0:(playback_0) Mirel MIDI 1",
                       "Midi-Bridge:Maker Mirel at usb-0:(playback_1) Mirel MIDI 2", "Mirel:Mirel MIDI 1 20:0",
                       "Mirel:Mirel MIDI 2 20:1"},
                      {{"2", "2"}, {"3", "3"}}},
        CandidateCase{"BridgedWhenThereIsNoDirectRoute",
                      {"Midi-Bridge:Maker Mirel at usb-0:(capture_0) Mirel MIDI 1"},
                      {"Midi-Bridge:Maker Mirel at usb-0:(playback_0) Mirel MIDI 1"}, {{"0", "0"}}},
        CandidateCase{"AnInputWithoutItsOutput", {"Mirel:Mirel MIDI 1 20:0"}, {"Mirel:Mirel MIDI 2 20:1"}, {}},
        CandidateCase{"NoMirel", kernelCables("Synth", 24, 2), kernelCables("Synth", 24, 2), {}}),
    test_support::RowName());

}  // namespace
}  // namespace providers
