#include "cli/setting_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace cli {
namespace {

using providers::Snapshot;

// A snapshot of `model` as a capture gives it: every setting of the model, lists of the
// model's lengths.
Snapshot emptyOf(midi::DeviceType model) {
  Snapshot s;
  s.model = model;
  for (const auto& setting : providers::snapshotSettings()) {
    if (!setting.mirelMaxOnly || model == midi::DeviceType::mirelMax) s.settings[std::string(setting.key)] = 0;
  }
  if (model == midi::DeviceType::mirelMax) s.midiClockSyncEnable.assign(providers::kSnapshotClockChannelCount, 0);
  s.midiCcNumbers.assign(static_cast<std::size_t>(model.midiCcNumberCount()), 0);
  s.auxPrePost.assign(providers::kSnapshotAuxBusCount, std::vector<int>(static_cast<std::size_t>(model.channelCount()), 0));
  return s;
}

// The same, every value different from the empty one and from each other where it can be.
Snapshot filledOf(midi::DeviceType model) {
  Snapshot s = emptyOf(model);
  int next = 1;
  for (auto& [key, value] : s.settings) value = next++;
  for (int& v : s.midiClockSyncEnable) v = next++;
  for (int& v : s.midiCcNumbers) v = next++ % 128;
  for (std::size_t i = 0; i < s.efxParams.size(); ++i) s.efxParams[i] = 1000 + static_cast<int>(i) * 1500;
  for (auto& bus : s.auxPrePost) {
    for (std::size_t ch = 0; ch < bus.size(); ch += 2) bus[ch] = 1;
  }
  for (std::size_t pad = 0; pad < s.pads.size(); ++pad) {
    const int p = static_cast<int>(pad);
    s.pads[pad] = providers::SnapshotPad{p + 1, 100 + p, 60 + p, "take" + std::to_string(p + 1) + ".wav"};
  }
  return s;
}

class EveryKey : public testing::TestWithParam<midi::DeviceType> {};

// Each key writes where it reads: setting every value of one snapshot on another by its
// key and text gives the first snapshot back.
TEST_P(EveryKey, SetsWhatGetReads) {
  const Snapshot filled = filledOf(GetParam());
  Snapshot copy = emptyOf(GetParam());
  for (const SettingValue& v : settingValues(filled)) {
    const auto error = setValue(copy, v.key, v.value);
    EXPECT_FALSE(error) << v.key << " = " << v.value << ": " << error->message;
  }
  EXPECT_EQ(copy, filled);
}

TEST_P(EveryKey, IsListedOnceWithALabel) {
  const auto values = settingValues(filledOf(GetParam()));
  const midi::DeviceType model = GetParam();
  std::set<std::string> keys;
  for (const auto& v : values) {
    EXPECT_TRUE(keys.insert(v.key).second) << v.key;
    EXPECT_FALSE(v.label.empty()) << v.key;
  }
  // Every value a snapshot holds has its key: the settings, clock channels, 4 pads × 4,
  // the CC map, the effects and every aux send point.
  const std::size_t settings = emptyOf(model).settings.size();
  const std::size_t clocks = model == midi::DeviceType::mirelMax ? providers::kSnapshotClockChannelCount : 0;
  EXPECT_EQ(values.size(), settings + clocks + 16 + static_cast<std::size_t>(model.midiCcNumberCount()) +
                               providers::kSnapshotEfxParamCount +
                               providers::kSnapshotAuxBusCount * static_cast<std::size_t>(model.channelCount()));
}

INSTANTIATE_TEST_SUITE_P(Models, EveryKey, testing::Values(midi::DeviceType::mirel, midi::DeviceType::mirelMax),
                         [](const testing::TestParamInfo<midi::DeviceType>& row) {
                           return std::string(providers::modelName(row.param));
                         });

TEST(SettingValues, WriteValuesAsTheCommandLineTakesThem) {
  Snapshot s = filledOf(midi::DeviceType::mirelMax);
  s.pads[2].midiNote.reset();
  s.pads[3].file.reset();
  const auto values = settingValues(s);
  const auto find = [&](const std::string& key) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const SettingValue& v) { return v.key == key; });
    return it == values.end() ? SettingValue{} : *it;
  };
  EXPECT_EQ(find("pad2.level"), (SettingValue{"pad2.level", "Pad 2 level", "101", true}));
  EXPECT_EQ(find("pad3.midiNote"), (SettingValue{"pad3.midiNote", "Pad 3 MIDI note", "none", false}));
  EXPECT_EQ(find("pad4.file"), (SettingValue{"pad4.file", "Pad 4 file", "none", false}));
  EXPECT_EQ(find("pad1.file"), (SettingValue{"pad1.file", "Pad 1 file", "take1.wav", false}));
  EXPECT_EQ(find("aux.1.1"), (SettingValue{"aux.1.1", "AUX1 channel 1", "post", false}));
  EXPECT_EQ(find("aux.1.2").value, "pre");
  EXPECT_EQ(find("efx.spring.dwell"), (SettingValue{"efx.spring.dwell", "Spring dwell", "7000", true}));
  EXPECT_EQ(find("batteryType").label, "Battery type");
}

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
  Snapshot expected = s;
  row.expected(expected);
  const auto error = setValue(s, row.key, row.value);
  EXPECT_FALSE(error) << error->message;
  EXPECT_EQ(s, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AcceptedChange,
    testing::Values(
        Change{"Setting", midi::DeviceType::mirel, "midiChannel", "15", [](Snapshot& s) { s.settings["midiChannel"] = 15; }},
        Change{"ByteTop", midi::DeviceType::mirel, "pad4.level", "127", [](Snapshot& s) { s.pads[3].level = 127; }},
        Change{"Note", midi::DeviceType::mirel, "pad2.midiNote", "0", [](Snapshot& s) { s.pads[1].midiNote = 0; }},
        Change{"File", midi::DeviceType::mirel, "pad1.file", "kick 01.wav",
               [](Snapshot& s) { s.pads[0].file = "kick 01.wav"; }},
        Change{"CcLast", midi::DeviceType::mirel, "cc." + std::to_string(midi::DeviceType::mirel.midiCcNumberCount()),
               "7", [](Snapshot& s) { s.midiCcNumbers.back() = 7; }},
        Change{"EffectTop", midi::DeviceType::mirel, "efx.echo.repeat", "16383",
               [](Snapshot& s) { s.efxParams[9] = 16383; }},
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
  Snapshot s = filledOf(row.model);
  const Snapshot before = s;
  const auto error = setValue(s, row.key, row.value);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, row.kind);
  EXPECT_THAT(error->message, testing::HasSubstr(row.message));
  EXPECT_EQ(s, before);
}

constexpr auto kUnknown = SettingError::Kind::unknownKey;
constexpr auto kInvalid = SettingError::Kind::invalidValue;
const midi::DeviceType kMirel = midi::DeviceType::mirel;
const midi::DeviceType kMax = midi::DeviceType::mirelMax;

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
        Refusal{"ByteTooLarge", kMirel, "batteryType", "128", kInvalid, "a whole number from 0 to 127"},
        Refusal{"Negative", kMirel, "pad1.level", "-1", kInvalid, "from 0 to 127"},
        Refusal{"NotANumber", kMirel, "midiChannel", "12x", kInvalid, "\"12x\" is no value for midiChannel"},
        Refusal{"Empty", kMirel, "midiChannel", "", kInvalid, "from 0 to 127"},
        Refusal{"Huge", kMirel, "midiChannel", "99999999999999999999", kInvalid, "from 0 to 127"},
        Refusal{"EffectTooLarge", kMirel, "efx.hall.decay", "16384", kInvalid, "from 0 to 16383"},
        Refusal{"AuxNumber", kMirel, "aux.1.1", "1", kInvalid, "pre or post"},
        Refusal{"NoteWord", kMirel, "pad1.midiNote", "C4", kInvalid, "or none"},
        Refusal{"NoteOfAnotherPad", kMirel, "pad1.midiNote", "61", kInvalid, "Pad 2 already plays on MIDI note 61"},
        Refusal{"EmptyFileName", kMirel, "pad1.file", "", kInvalid, "the name of a file"}),
    [](const testing::TestParamInfo<Refusal>& row) { return row.param.name; });

// A pad may be given the note it already has, and a note may be taken off every pad.
TEST(SetValue, KeepsAPadsOwnNoteAndClearsNotes) {
  Snapshot s = filledOf(kMirel);
  EXPECT_FALSE(setValue(s, "pad2.midiNote", "61"));
  EXPECT_FALSE(setValue(s, "pad2.midiNote", "none"));
  EXPECT_FALSE(s.pads[1].midiNote);
  EXPECT_FALSE(setValue(s, "pad1.midiNote", "61"));
  EXPECT_EQ(s.pads[0].midiNote, 61);
}

}  // namespace
}  // namespace cli
