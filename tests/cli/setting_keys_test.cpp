/*
 * Checks the text keys through which the command line reads and changes a snapshot: settingValues
 * lists a snapshot as keys, labels and texts, and setValue writes one text back. Two builders
 * supply the data, emptyOf with the shape a model has and filledOf with valid values that differ
 * from it. The round trip sets what was listed from one snapshot on another and compares the two.
 * Tables then cover single changes and refusals, comparing whole snapshots so that a stray write
 * shows.
 */
#include "cli/setting_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "providers/snapshot/value_ranges.h"

namespace cli {
namespace {

using providers::Snapshot;

// A snapshot of `model` as a capture gives it: every setting of the model, lists of the
// model's lengths.
Snapshot emptyOf(midi::DeviceType model) {
  Snapshot s;
  s.model = model;
  for (const auto& setting : providers::snapshotSettings()) {
    // Settings that belong to the Max alone stay absent from a Mirel's map instead of being 0, and
    // filledOf and the expected key count rely on that.
    if (!setting.mirelMaxOnly || model == midi::DeviceType::mirelMax) s.settings[std::string(setting.key)] = 0;
  }
  // For the other model the list stays empty, so it contributes no keys.
  if (model == midi::DeviceType::mirelMax) s.midiClockSyncEnable.assign(providers::kSnapshotClockChannelCount, 0);
  s.midiCcNumbers.assign(static_cast<std::size_t>(model.midiCcNumberCount()), 0);
  // One row per bus and one column per channel, so aux.3.2 lives at [2][1]. The number of columns
  // depends on the model.
  s.auxPrePost.assign(providers::kSnapshotAuxBusCount, std::vector<int>(static_cast<std::size_t>(model.channelCount()), 0));
  return s;
}

// The same, every value different from the empty one, and from each other where the
// ranges allow.
Snapshot filledOf(midi::DeviceType model) {
  Snapshot s = emptyOf(model);
  for (const auto& setting : providers::snapshotSettings()) {
    // Asks the map itself which settings the model has. Writing through operator[] without this
    // check would add Max keys to a Mirel.
    if (s.settings.count(std::string(setting.key))) {
      // The top of the range is valid for any setting, whereas one fixed number would be refused
      // where the range is smaller.
      s.settings[std::string(setting.key)] = providers::settingRange(setting.type).value().max;
    }
  }
  for (int& v : s.midiClockSyncEnable) v = 1;
  // The remainder keeps the numbers within 1 to 31, since 32 is refused as a controller number.
  // Entry 31 starts again at 1.
  for (std::size_t i = 0; i < s.midiCcNumbers.size(); ++i) s.midiCcNumbers[i] = static_cast<int>(i % 31) + 1;
  // Starts at 11 because the delay and echo times accept nothing below 10. The fifth value, spring
  // dwell, becomes 15.
  for (std::size_t i = 0; i < s.efxParams.size(); ++i) s.efxParams[i] = 11 + static_cast<int>(i);
  for (auto& bus : s.auxPrePost) {
    // Sets channels 1, 3, 5 and so on to 1 (post) and leaves the even ones at 0 (pre), so both
    // words occur in the round trip.
    for (std::size_t ch = 0; ch < bus.size(); ch += 2) bus[ch] = 1;
  }
  for (std::size_t pad = 0; pad < s.pads.size(); ++pad) {
    const int p = static_cast<int>(pad);
    // Notes run from 60 to 63, one per pad, because setValue refuses a note another pad already
    // plays. Levels 50 to 53 stay under the top of 59.
    s.pads[pad] = providers::SnapshotPad{p % 2 + 1, 50 + p, 60 + p, "take" + std::to_string(p + 1) + ".wav"};
  }
  return s;
}

class EveryKey : public testing::TestWithParam<midi::DeviceType> {};

// Each key writes where it reads: setting every value of one snapshot on another by its
// key and text gives the first snapshot back.
TEST_P(EveryKey, SetsWhatGetReads) {
  // The copy starts without notes on its pads, so no pad's note can clash while the values go in
  // one by one.
  const Snapshot filled = filledOf(GetParam());
  Snapshot copy = emptyOf(GetParam());
  for (const SettingValue& v : settingValues(filled)) {
    const auto error = setValue(copy, v.key, v.value);
    EXPECT_FALSE(error) << v.key << " = " << v.value << ": " << error->message;
  }
  // Comparing the whole snapshots also catches a value that settingValues failed to list, as the
  // copy would still hold the empty one.
  EXPECT_EQ(copy, filled);
}

TEST_P(EveryKey, IsListedOnceWithALabel) {
  const auto values = settingValues(filledOf(GetParam()));
  const midi::DeviceType model = GetParam();
  std::set<std::string> keys;
  for (const auto& v : values) {
    // insert() reports false for a key already in the set, which is how a duplicate is found.
    EXPECT_TRUE(keys.insert(v.key).second) << v.key;
    EXPECT_FALSE(v.label.empty()) << v.key;
  }
  // Every value a snapshot holds has its key: the settings, clock channels, 4 pads × 4,
  // the CC map, the effects and every aux send point.
  const std::size_t settings = emptyOf(model).settings.size();
  const std::size_t clocks = model == midi::DeviceType::mirelMax ? providers::kSnapshotClockChannelCount : 0;
  // A new entry among the settings is counted by itself through emptyOf, but a new list or pad
  // field in the snapshot needs its own term here.
  EXPECT_EQ(values.size(), settings + clocks + 16 + static_cast<std::size_t>(model.midiCcNumberCount()) +
                               providers::kSnapshotEfxParamCount +
                               providers::kSnapshotAuxBusCount * static_cast<std::size_t>(model.channelCount()));
}

// GoogleTest takes letters, digits and underscores in these names, so modelName has to return text
// of that kind.
INSTANTIATE_TEST_SUITE_P(Models, EveryKey, testing::Values(midi::DeviceType::mirel, midi::DeviceType::mirelMax),
                         [](const testing::TestParamInfo<midi::DeviceType>& row) {
                           return std::string(providers::modelName(row.param));
                         });

TEST(SettingValues, WriteValuesAsTheCommandLineTakesThem) {
  Snapshot s = filledOf(midi::DeviceType::mirelMax);
  // An empty note and an empty file must be written as "none", the word setValue takes to clear a
  // note.
  s.pads[2].midiNote.reset();
  s.pads[3].file.reset();
  const auto values = settingValues(s);
  const auto find = [&](const std::string& key) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const SettingValue& v) { return v.key == key; });
    // A key that is not listed gives an empty SettingValue, so the comparison fails with a
    // readable difference instead of reading past the end.
    return it == values.end() ? SettingValue{} : *it;
  };
  // Keys count from 1 and the vectors from 0: pad2 is pads[1], whose level is 50 + 1. The last
  // field is true for the plain numbers here and false for words and file names.
  EXPECT_EQ(find("pad2.level"), (SettingValue{"pad2.level", "Pad 2 level", "51", true}));
  EXPECT_EQ(find("pad3.midiNote"), (SettingValue{"pad3.midiNote", "Pad 3 MIDI note", "none", false}));
  EXPECT_EQ(find("pad4.file"), (SettingValue{"pad4.file", "Pad 4 file", "none", false}));
  EXPECT_EQ(find("pad1.file"), (SettingValue{"pad1.file", "Pad 1 file", "take1.wav", false}));
  EXPECT_EQ(find("aux.1.1"), (SettingValue{"aux.1.1", "AUX1 channel 1", "post", false}));
  EXPECT_EQ(find("aux.1.2").value, "pre");
  EXPECT_EQ(find("efx.spring.dwell"), (SettingValue{"efx.spring.dwell", "Spring dwell", "15", true}));
  EXPECT_EQ(find("batteryType").label, "Battery type");
}

// A row pairs the text form of a change with the same change made directly on the snapshot's
// fields.
struct Change {
  std::string name;
  midi::DeviceType model;
  std::string key;
  std::string value;
  std::function<void(Snapshot&)> expected;  // what the change does to the empty snapshot
};

class AcceptedChange : public testing::TestWithParam<Change> {};

TEST_P(AcceptedChange, ChangesThatValueOnly) {
  const Change& row = GetParam();
  Snapshot s = emptyOf(row.model);
  // Copied before either change, so the two snapshots start equal and may differ afterwards only
  // through setValue or the row's function.
  Snapshot expected = s;
  row.expected(expected);
  const auto error = setValue(s, row.key, row.value);
  // The message is read only when the check fails, and then error holds a value.
  EXPECT_FALSE(error) << error->message;
  EXPECT_EQ(s, expected);
}

// Many rows sit on the edge of a range: level 59, channel 15, note 127, controller 119, and 10 and
// 2000 for the times. The functions also fix where a key lands, such as efx.delay.time at index 6
// and efx.echo.time at index 8.
INSTANTIATE_TEST_SUITE_P(
    Changes, AcceptedChange,
    testing::Values(
        Change{"Setting", midi::DeviceType::mirel, "batteryType", "2", [](Snapshot& s) { s.settings["batteryType"] = 2; }},
        Change{"LevelTop", midi::DeviceType::mirel, "pad4.level", "59", [](Snapshot& s) { s.pads[3].level = 59; }},
        Change{"ChannelTop", midi::DeviceType::mirel, "midiChannel", "15", [](Snapshot& s) { s.settings["midiChannel"] = 15; }},
        Change{"NoteTop", midi::DeviceType::mirel, "pad3.midiNote", "127", [](Snapshot& s) { s.pads[2].midiNote = 127; }},
        Change{"CcNotMapped", midi::DeviceType::mirel, "cc.1", "0", [](Snapshot& s) { s.midiCcNumbers[0] = 0; }},
        Change{"CcHighestOffered", midi::DeviceType::mirel, "cc.2", "119", [](Snapshot& s) { s.midiCcNumbers[1] = 119; }},
        Change{"DelayTimeBottom", midi::DeviceType::mirel, "efx.delay.time", "10",
               [](Snapshot& s) { s.efxParams[6] = 10; }},
        Change{"Note", midi::DeviceType::mirel, "pad2.midiNote", "0", [](Snapshot& s) { s.pads[1].midiNote = 0; }},
        Change{"File", midi::DeviceType::mirel, "pad1.file", "kick 01.wav",
               [](Snapshot& s) { s.pads[0].file = "kick 01.wav"; }},
        Change{"CcLast", midi::DeviceType::mirel, "cc." + std::to_string(midi::DeviceType::mirel.midiCcNumberCount()),
               "7", [](Snapshot& s) { s.midiCcNumbers.back() = 7; }},
        Change{"EffectTop", midi::DeviceType::mirel, "efx.echo.time", "2000",
               [](Snapshot& s) { s.efxParams[8] = 2000; }},
        Change{"AuxPost", midi::DeviceType::mirelMax, "aux.3.2", "post", [](Snapshot& s) { s.auxPrePost[2][1] = 1; }},
        Change{"MaxOnlySetting", midi::DeviceType::mirelMax, "usbAudioIFMode", "1",
               [](Snapshot& s) { s.settings["usbAudioIFMode"] = 1; }},
        Change{"ClockChannel", midi::DeviceType::mirelMax, "midiClockSyncEnable.4", "1",
               [](Snapshot& s) { s.midiClockSyncEnable[3] = 1; }}),
    [](const testing::TestParamInfo<Change>& row) { return row.param.name; });

struct Refusal {
  std::string name;
  midi::DeviceType model;
  std::string key;
  std::string value;
  SettingError::Kind kind;
  std::string message;  // a part of it
};

class RefusedChange : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedChange, SaysWhyAndChangesNothing) {
  const Refusal& row = GetParam();
  // Starts from the filled snapshot, so a refused change that still resets something to 0 is
  // noticed, and pad 2 already holds the note one row asks for.
  Snapshot s = filledOf(row.model);
  const Snapshot before = s;
  const auto error = setValue(s, row.key, row.value);
  // Must stop the test here, because the next lines read through error.
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, row.kind);
  EXPECT_THAT(error->message, testing::HasSubstr(row.message));
  EXPECT_EQ(s, before);
}

constexpr auto kUnknown = SettingError::Kind::unknownKey;
constexpr auto kInvalid = SettingError::Kind::invalidValue;
const midi::DeviceType kMirel = midi::DeviceType::mirel;
const midi::DeviceType kMax = midi::DeviceType::mirelMax;

// A position the model lacks, such as pad5 or aux.4.1, is an unknown key, while a bad value under
// a good key is an invalid value. Most of the latter go one step past a limit, such as level 60 or
// note 128. "Huge" does not fit a signed 64-bit integer and must still end in the ordinary range
// message.
INSTANTIATE_TEST_SUITE_P(
    Changes, RefusedChange,
    testing::Values(
        Refusal{"NoSuchKey", kMirel, "volume", "3", kUnknown, "The Mirel has no setting \"volume\""},
        Refusal{"MaxOnlyOnMirel", kMirel, "usbAudioIFMode", "1", kUnknown, "has no setting"},
        Refusal{"PadZero", kMirel, "pad0.level", "3", kUnknown, "has no setting"},
        Refusal{"PadFive", kMirel, "pad5.level", "3", kUnknown, "has no setting"},
        Refusal{"CcZero", kMirel, "cc.0", "3", kUnknown, "has no setting"},
        Refusal{"CcPastTheMap", kMirel, "cc." + std::to_string(kMirel.midiCcNumberCount() + 1), "3", kUnknown,
                "has no setting"},
        Refusal{"AuxBusFour", kMax, "aux.4.1", "pre", kUnknown, "has no setting"},
        Refusal{"AuxChannelPastTheModel", kMirel, "aux.1." + std::to_string(kMirel.channelCount() + 1), "pre", kUnknown,
                "has no setting"},
        Refusal{"OptionPastTheLast", kMirel, "batteryType", "3", kInvalid, "a whole number from 0 to 2"},
        Refusal{"ChannelPastTheLast", kMax, "midiChannel", "16", kInvalid, "from 0 to 15"},
        Refusal{"MaxOptionPastTheLast", kMax, "monitorPoint", "3", kInvalid, "from 0 to 2"},
        Refusal{"LevelPastTheTop", kMirel, "pad1.level", "60", kInvalid, "from 0 to 59"},
        Refusal{"PlayModePastTheLast", kMirel, "pad1.playMode", "3", kInvalid, "from 0 to 2"},
        Refusal{"ClockOnOff", kMax, "midiClockSyncEnable.1", "2", kInvalid, "from 0 to 1"},
        Refusal{"Negative", kMirel, "pad1.level", "-1", kInvalid, "from 0 to 59"},
        Refusal{"NotANumber", kMirel, "midiChannel", "12x", kInvalid, "\"12x\" is no value for midiChannel"},
        Refusal{"Empty", kMirel, "midiChannel", "", kInvalid, "from 0 to 15"},
        Refusal{"Huge", kMirel, "midiChannel", "99999999999999999999", kInvalid, "from 0 to 15"},
        Refusal{"NotePastTheTop", kMirel, "pad1.midiNote", "128", kInvalid, "from 0 to 127 (a MIDI note) or none"},
        Refusal{"CcNeverOffered", kMirel, "cc.1", "32", kInvalid, "1 to 31, 33 to 95 or 102 to 119"},
        Refusal{"CcChannelMode", kMirel, "cc.1", "120", kInvalid, "102 to 119"},
        Refusal{"EffectPastTheDial", kMirel, "efx.hall.decay", "101", kInvalid, "from 0 to 100"},
        Refusal{"TimeBelowTheDial", kMirel, "efx.echo.time", "9", kInvalid, "from 10 to 2000"},
        Refusal{"AuxNumber", kMirel, "aux.1.1", "1", kInvalid, "pre or post"},
        Refusal{"NoteWord", kMirel, "pad1.midiNote", "C4", kInvalid, "or none"},
        Refusal{"NoteOfAnotherPad", kMirel, "pad1.midiNote", "61", kInvalid, "Pad 2 already plays on MIDI note 61"},
        Refusal{"EmptyFileName", kMirel, "pad1.file", "", kInvalid, "the name of a file"}),
    [](const testing::TestParamInfo<Refusal>& row) { return row.param.name; });

// A pad may be given the note it already has, and a note may be taken off every pad.
TEST(SetValue, KeepsAPadsOwnNoteAndClearsNotes) {
  // Pad 1 starts on note 60 and pad 2 on 61. A setValue that returns no error has succeeded, hence
  // the EXPECT_FALSE.
  Snapshot s = filledOf(kMirel);
  EXPECT_FALSE(setValue(s, "pad2.midiNote", "61"));
  EXPECT_FALSE(setValue(s, "pad2.midiNote", "none"));
  EXPECT_FALSE(s.pads[1].midiNote);
  // Succeeds because the step before took 61 off pad 2. While pad 2 holds that note, the same
  // request is refused.
  EXPECT_FALSE(setValue(s, "pad1.midiNote", "61"));
  EXPECT_EQ(s.pads[0].midiNote, 61);
}

}  // namespace
}  // namespace cli
