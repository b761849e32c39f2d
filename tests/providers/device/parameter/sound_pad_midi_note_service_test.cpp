/*
 * Checks the pad-to-note table against a simulated device in both directions: edits made through
 * update(), and reports or dumps coming from the device. Each test begins with start(), which
 * connects, checks the table taken from the first dump, has the device drop pad 3's note and
 * clears the recorded traffic, so later checks on sent messages see only what the test caused. The
 * edit suite compares the table, the exact bytes sent and the device's own notes; the report suite
 * feeds in raw messages and looks at the table alone.
 */
#include "providers/device/parameter/sound_pad_midi_note_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using ::testing::ElementsAre;

// The device's notes as the editor's table shows them.
SoundPadMidiNoteTable tableOf(const sim::Device& device) {
  SoundPadMidiNoteTable table;
  for (int pad = 0; pad < 4; ++pad) {
    const auto& n = device.midiNotes()[static_cast<std::size_t>(pad)];
    // The flag decides, not the note: an unmapped pad reads as kNoMidiNote whatever note value the
    // device still holds for it.
    table[pad] = n.notMapped ? SoundPadMidiNoteService::kNoMidiNote : n.note;
  }
  return table;
}

// `notes` stays null until start() has run, so a test must call start() before it touches the
// table.
class SoundPadMidiNoteTest : public test_support::ConnectedFixture {
 protected:
  // Notes {0: 36, 1: 38, 2: 40, 3: none}: pad 3's note taken away on the device.
  sim::Session& start() {
    auto& device = connect<SoundPadMidiNoteService>();
    notes = &rig.get<SoundPadMidiNoteService>();
    EXPECT_EQ(notes->data().value(), (SoundPadMidiNoteTable{{0, 36}, {1, 38}, {2, 40}, {3, 41}}));  // the dump's
    EXPECT_FALSE(device.device().setMidiNoteOnDevice(3, std::nullopt));
    advance(10);
    EXPECT_EQ(notes->data().value(), kStart);
    // The edit suite compares the whole list of sent messages, so the start-up requests must not
    // be in it.
    rig.midi.clearTraffic();
    return device;
  }

  static inline const SoundPadMidiNoteTable kStart{{0, 36}, {1, 38}, {2, 40}, {3, -1}};
  SoundPadMidiNoteService* notes = nullptr;
  core::SubscriptionBag subs;
};

struct UpdateCase {
  const char* name;
  int pad;
  int note;
  SoundPadMidiNoteTable table;
  // In sending order. Pad 1 with note 38 ends in 01 26 00; without a note it ends in 01 00 01.
  std::vector<std::string> sent;  // pad, note, not-mapped
};

class SoundPadMidiNoteUpdate : public SoundPadMidiNoteTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(SoundPadMidiNoteUpdate, ChangesTheTableAtOnceAndSendsAllFourPads) {
  auto& device = start();
  notes->update(GetParam().pad, GetParam().note);
  // Read before the loop advances, so the new table cannot come from a device reply. The same
  // check after 100 ms shows that nothing arriving later undid it.
  EXPECT_EQ(notes->data().value(), GetParam().table);
  advance(100);
  EXPECT_EQ(rig.midi.sentHex(), GetParam().sent);
  EXPECT_EQ(tableOf(device.device()), GetParam().table);  // the device agrees
  EXPECT_EQ(notes->data().value(), GetParam().table);
}

const std::vector<std::string> kUnchanged{};

// In the first row pad 2 takes note 36 (hex 24) from pad 0, so pad 0 goes out as 00 01 and pad 2
// as 24 00. Note 0 is a real note, told apart from "no note" by the flag alone. The ignored rows
// sit just outside the accepted ranges, pads 0 to 3 and notes -1 to 127, and expect no message at
// all.
INSTANTIATE_TEST_SUITE_P(
    Edits, SoundPadMidiNoteUpdate,
    ::testing::Values(
        UpdateCase{"TakesTheNoteFromTheOtherPad", 2, 36, {{0, -1}, {1, 38}, {2, 36}, {3, -1}},
                   {"F0 52 00 00 31 0F 00 00 01 F7", "F0 52 00 00 31 0F 01 26 00 F7", "F0 52 00 00 31 0F 02 24 00 F7",
                    "F0 52 00 00 31 0F 03 00 01 F7"}},
        UpdateCase{"NoNoteChangesOnlyThatPad", 1, -1, {{0, 36}, {1, -1}, {2, 40}, {3, -1}},
                   {"F0 52 00 00 31 0F 00 24 00 F7", "F0 52 00 00 31 0F 01 00 01 F7", "F0 52 00 00 31 0F 02 28 00 F7",
                    "F0 52 00 00 31 0F 03 00 01 F7"}},
        UpdateCase{"AFreeNote", 3, 127, {{0, 36}, {1, 38}, {2, 40}, {3, 127}},
                   {"F0 52 00 00 31 0F 00 24 00 F7", "F0 52 00 00 31 0F 01 26 00 F7", "F0 52 00 00 31 0F 02 28 00 F7",
                    "F0 52 00 00 31 0F 03 7F 00 F7"}},
        UpdateCase{"NoteZero", 0, 0, {{0, 0}, {1, 38}, {2, 40}, {3, -1}},
                   {"F0 52 00 00 31 0F 00 00 00 F7", "F0 52 00 00 31 0F 01 26 00 F7", "F0 52 00 00 31 0F 02 28 00 F7",
                    "F0 52 00 00 31 0F 03 00 01 F7"}},
        UpdateCase{"PadFourIsIgnored", 4, 36, {{0, 36}, {1, 38}, {2, 40}, {3, -1}}, kUnchanged},
        UpdateCase{"NegativePadIsIgnored", -1, 36, {{0, 36}, {1, 38}, {2, 40}, {3, -1}}, kUnchanged},
        UpdateCase{"Note128IsIgnored", 0, 128, {{0, 36}, {1, 38}, {2, 40}, {3, -1}}, kUnchanged},
        UpdateCase{"NoteMinusTwoIsIgnored", 0, -2, {{0, 36}, {1, 38}, {2, 40}, {3, -1}}, kUnchanged}),
    test_support::RowName());

TEST_F(SoundPadMidiNoteTest, ANoteTakenOnTheDeviceLeavesTheOtherPadWithoutIt) {
  auto& device = start();
  // The device reports only pad 1; pad 0 lost the note there too.
  EXPECT_FALSE(device.device().setMidiNoteOnDevice(1, 36));
  advance(10);
  // Pad 0 turns to -1 although no report named it: the editor applies the rule of one pad per note
  // itself.
  EXPECT_EQ(notes->data().value(), (SoundPadMidiNoteTable{{0, -1}, {1, 36}, {2, 40}, {3, -1}}));
  EXPECT_EQ(notes->data().value(), tableOf(device.device()));
  EXPECT_TRUE(rig.midi.sentHex().empty());  // nothing sent back
}

TEST_F(SoundPadMidiNoteTest, ADumpReplacesTheTable) {
  auto& device = start();
  // Changed behind the editor's back (no report), then read with the next dump.
  device.device().setMidiNote(0, 60, 0);
  // The last argument is the not-mapped flag: with 1, pad 2 must read as -1 and not as note 0.
  device.device().setMidiNote(2, 0, 1);
  subs.add(rig.get<ParameterService>().fetchGlobalSettingDump().listen([](const auto&) {}));
  advance(100);
  EXPECT_EQ(notes->data().value(), (SoundPadMidiNoteTable{{0, 60}, {1, 38}, {2, -1}, {3, -1}}));
}

struct ReportCase {
  const char* name;
  const char* change;
  SoundPadMidiNoteTable table;
};

class SoundPadMidiNoteReport : public SoundPadMidiNoteTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SoundPadMidiNoteReport, OutOfRangeIsIgnored) {
  auto& device = start();
  device.responder().sendRaw(test_support::hex(GetParam().change));
  advance(10);
  EXPECT_EQ(notes->data().value(), GetParam().table);
}

// Hex 90 is 144, beyond the note range, so it is ignored while the flag is 0; with the flag at 1
// the note is not looked at and pad 2 loses its own. In the last row hex 26 is 38, which pad 1
// holds, so the note moves to pad 3 and pad 1 is left with -1.
INSTANTIATE_TEST_SUITE_P(
    DeviceChanges, SoundPadMidiNoteReport,
    ::testing::Values(ReportCase{"Pad5", "F0 52 00 00 31 0F 05 24 00 F7", {{0, 36}, {1, 38}, {2, 40}, {3, -1}}},
                      ReportCase{"NoteBeyond127", "F0 52 00 00 31 0F 02 90 00 F7", {{0, 36}, {1, 38}, {2, 40}, {3, -1}}},
                      ReportCase{"NotMappedWithAnyNote", "F0 52 00 00 31 0F 02 90 01 F7",
                                 {{0, 36}, {1, 38}, {2, -1}, {3, -1}}},
                      ReportCase{"FreeNote", "F0 52 00 00 31 0F 03 26 00 F7", {{0, 36}, {1, -1}, {2, 40}, {3, 38}}}),
    test_support::RowName());

}  // namespace
}  // namespace providers
