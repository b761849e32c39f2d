/*
 * Checks how a global setting dump is recognised and split into fields, using made-up messages
 * whose data bytes hold their own offsets. The parser is given no model; it has to pick one of two
 * layouts from the count in the message and the message length. Two constant dumps describe the
 * expected result for each layout, and the table rows vary count, length and header around the
 * limits. Further tests look at single fields, lookup by type and channel, equality, and the
 * request message.
 */
#include "models/parameter/global_setting_dump.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>

#include "models/bytes.h"

namespace parameter {
namespace {

using midi::Message;
using models_test::hex;

// A dump of `size` bytes with the given count bytes, in which every byte between the
// count and the closing F7 holds its own offset, so each field reads back where it was
// found. (Offsets above 127 cannot come from a device, but the parser takes values
// as they are, which is what makes this pattern useful.)
Message offsetDump(std::size_t size, int countLow, int countHigh, int functionCode = 0x2A) {
  // These seven bytes fill offsets 0 to 6, which is why the pattern starts at 7. The count is its
  // low part plus 128 × its high part: 03 01 is 131 and 2E 01 is 174.
  Message message{0xF0, 0x52, 0x00, 0x00, functionCode, countLow, countHigh};
  // Writing offset + 1 < size leaves room for the closing F7 and avoids size − 1, which would wrap
  // around for a size of 0. For size 139 the pattern covers 7 to 137, exactly the 131 bytes that
  // the count 03 01 announces.
  for (std::size_t offset = 7; offset + 1 < size; ++offset) {
    message.push_back(static_cast<int>(offset));
  }
  message.push_back(0xF7);
  return message;
}

// Both ends are included, so range(26, 91) has 66 entries and range(33, 126) has 94, the two CC
// table sizes.
std::vector<int> range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// Key → offset of the setting in each layout.
const GlobalSettingDump::Settings kMirelSettings{
    {"ParameterType.batteryType", 7},          {"ParameterType.autoPowerOff", 8},
    {"ParameterType.mixerControlViaMidi", 9},  {"ParameterType.recorderMode", 10},
    {"ParameterType.soundPadPlayModeCh0", 11}, {"ParameterType.soundPadPlayModeCh1", 12},
    {"ParameterType.soundPadPlayModeCh2", 13}, {"ParameterType.soundPadPlayModeCh3", 14},
    {"ParameterType.soundPadLevelCh0", 15},    {"ParameterType.soundPadLevelCh1", 16},
    {"ParameterType.soundPadLevelCh2", 17},    {"ParameterType.soundPadLevelCh3", 18},
    {"ParameterType.sdCardReaderMode", 23},    {"ParameterType.midiOutMode", 24},
    {"ParameterType.midiChannel", 25}};

// The first four settings sit where they do in the Mirel layout. Seven more follow at 11 to 17,
// which moves the pad, card reader and MIDI settings up by 7, for example from 11 to 18. The last
// two are found far behind the rest, after the effect values.
const GlobalSettingDump::Settings kMirelMaxSettings{
    {"ParameterType.batteryType", 7},             {"ParameterType.autoPowerOff", 8},
    {"ParameterType.mixerControlViaMidi", 9},     {"ParameterType.recorderMode", 10},
    {"ParameterType.usbAudioIFMode", 11},         {"ParameterType.usbMixMinus", 12},
    {"ParameterType.midiClockSyncSource", 13},    {"ParameterType.midiClockSyncEnableCh0", 14},
    {"ParameterType.midiClockSyncEnableCh1", 15}, {"ParameterType.midiClockSyncEnableCh2", 16},
    {"ParameterType.midiClockSyncEnableCh3", 17}, {"ParameterType.soundPadPlayModeCh0", 18},
    {"ParameterType.soundPadPlayModeCh1", 19},    {"ParameterType.soundPadPlayModeCh2", 20},
    {"ParameterType.soundPadPlayModeCh3", 21},    {"ParameterType.soundPadLevelCh0", 22},
    {"ParameterType.soundPadLevelCh1", 23},       {"ParameterType.soundPadLevelCh2", 24},
    {"ParameterType.soundPadLevelCh3", 25},       {"ParameterType.sdCardReaderMode", 30},
    {"ParameterType.midiOutMode", 31},            {"ParameterType.midiChannel", 32},
    {"ParameterType.monitorPoint", 155},          {"ParameterType.subOutPoint", 156}};

// Each effect value is (low byte) + 128 × (high byte) at 100 + 2i (Mirel) or 135 + 2i.
std::array<int, 10> efxAt(int base) {
  std::array<int, 10> values{};
  // With base 100 the first value is 100 + 128 × 101 = 13028. The two parts always differ, so
  // swapping them would give 12901 and fail.
  for (int i = 0; i < 10; ++i) values[static_cast<std::size_t>(i)] = (base + 2 * i) + 128 * (base + 2 * i + 1);
  return values;
}

// Together with the settings, these ranges use each offset from 7 to 137 once, so a field that is
// moved must overlap another or leave a gap. The pad notes are not stored as pairs: four notes at
// 92 to 95 come first, then the four matching second bytes at 96 to 99.
const GlobalSettingDump kMirelLayout(
    kMirelSettings, {19, 20, 21, 22}, range(26, 91),
    {SoundPadMidiNote(92, 96), SoundPadMidiNote(93, 97), SoundPadMidiNote(94, 98),
     SoundPadMidiNote(95, 99)},
    efxAt(100), {range(120, 125), range(126, 131), range(132, 137)});

// The aux lists have eight entries here instead of six, and the last ends at 180, directly before
// the F7 of a 182-byte message.
const GlobalSettingDump kMirelMaxLayout(
    kMirelMaxSettings, {26, 27, 28, 29}, range(33, 126),
    {SoundPadMidiNote(127, 131), SoundPadMidiNote(128, 132), SoundPadMidiNote(129, 133),
     SoundPadMidiNote(130, 134)},
    efxAt(135), {range(157, 164), range(165, 172), range(173, 180)});

struct DumpCase {
  std::string name;
  Message message;
  std::optional<GlobalSettingDump> expected;
};

std::ostream& operator<<(std::ostream& out, const DumpCase& c) { return out << c.name; }

class GlobalSettingDumpParsing : public testing::TestWithParam<DumpCase> {};

TEST_P(GlobalSettingDumpParsing, ChoosesTheLayoutTheDumpItselfTells) {
  EXPECT_EQ(parseGlobalSettingDump(GetParam().message), GetParam().expected);
}

// The larger layout needs both a count of at least 174 and at least 182 bytes; if either falls
// short, the smaller one is used, provided there are 131 and 139. Count parts are checked one by
// one: 0x300 alone would make 768, large enough as a sum, but it is no byte and the dump is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Dumps, GlobalSettingDumpParsing,
    testing::Values(
        DumpCase{"Mirel139", offsetDump(139, 0x03, 0x01), kMirelLayout},
        DumpCase{"MirelMax182", offsetDump(182, 0x2E, 0x01), kMirelMaxLayout},
        // Long enough for a MirelMax, but the count says Mirel.
        DumpCase{"Count131In182Bytes", offsetDump(182, 0x03, 0x01), kMirelLayout},
        // The count says MirelMax, but the message is too short for it.
        DumpCase{"Count174In181Bytes", offsetDump(181, 0x2E, 0x01), kMirelLayout},
        DumpCase{"LargerCountAccepted", offsetDump(182, 0x7F, 0x7F), kMirelMaxLayout},
        DumpCase{"SurplusDataIgnored", offsetDump(200, 0x2E, 0x01), kMirelMaxLayout},
        DumpCase{"Mirel138Bytes", offsetDump(138, 0x03, 0x01), std::nullopt},
        DumpCase{"Count130", offsetDump(139, 0x02, 0x01), std::nullopt},
        DumpCase{"RequestFunctionCode", offsetDump(139, 0x03, 0x01, 0x2B), std::nullopt},
        DumpCase{"ParameterChangeFunctionCode", offsetDump(182, 0x2E, 0x01, 0x31), std::nullopt},
        DumpCase{"CountPartAboveByteRange", offsetDump(139, 0x300, 0x00), std::nullopt},
        DumpCase{"NegativeCountPart", offsetDump(182, INT_MIN, 0x01), std::nullopt},
        DumpCase{"TheRequest", hex("F0 52 00 00 2B F7"), std::nullopt},
        DumpCase{"Empty", {}, std::nullopt}),
    models_test::RowName());

// Both messages start out as dumps that parse, so the one changed byte is the sole reason for the
// refusal.
TEST(GlobalSettingDumpParsing, RejectsAFrameWithoutEndOrHeader) {
  Message noEnd = offsetDump(139, 0x03, 0x01);
  noEnd.back() = 0x00;
  EXPECT_EQ(parseGlobalSettingDump(noEnd), std::nullopt);
  Message otherMaker = offsetDump(182, 0x2E, 0x01);
  otherMaker[1] = 0x41;
  EXPECT_EQ(parseGlobalSettingDump(otherMaker), std::nullopt);
}

TEST(GlobalSettingDumpFields, EffectValuesAndPadNotesFromRealisticBytes) {
  Message dump = offsetDump(139, 0x03, 0x01);
  dump[100] = 0x68;  // effect 0, low part
  dump[101] = 0x07;  // effect 0, high part
  dump[94] = 36;     // pad 2 note
  dump[98] = 1;      // pad 2 not mapped
  const auto parsed = parseGlobalSettingDump(dump);
  // A fatal check is needed here, because the lines below dereference the optional.
  ASSERT_NE(parsed, std::nullopt);
  EXPECT_EQ(parsed->efxParams()[0], 1000);
  EXPECT_EQ(parsed->soundPadMidiNotes()[2], SoundPadMidiNote(36, 1));
}

// Channel settings are stored under keys with a channel suffix such as Ch2. Asking for
// soundPadLevel without a channel therefore finds nothing, just like asking a Mirel dump for a
// setting that only the larger layout has.
TEST(GlobalSettingDumpFields, SettingLookupByTypeAndChannel) {
  const auto mirel = parseGlobalSettingDump(offsetDump(139, 0x03, 0x01));
  ASSERT_NE(mirel, std::nullopt);
  EXPECT_EQ(mirel->settings().size(), 15u);
  EXPECT_EQ(mirel->setting(ParameterType::soundPadLevel, 2), 17);
  EXPECT_EQ(mirel->setting(ParameterType::midiChannel), 25);
  EXPECT_EQ(mirel->setting(ParameterType::usbMixMinus), std::nullopt);
  EXPECT_EQ(mirel->setting(ParameterType::soundPadLevel), std::nullopt);

  const auto max = parseGlobalSettingDump(offsetDump(182, 0x2E, 0x01));
  ASSERT_NE(max, std::nullopt);
  EXPECT_EQ(max->settings().size(), 24u);
  EXPECT_EQ(max->setting(ParameterType::midiClockSyncEnable, 3), 17);
  EXPECT_EQ(max->setting(ParameterType::subOutPoint), 156);
}

// Offset 180 is the final data byte, so this also fails if the comparison stops before the last
// element of the last list.
TEST(GlobalSettingDumpEquality, ComparesEveryField) {
  Message other = offsetDump(182, 0x2E, 0x01);
  other[180] = 0;  // last aux send point of the last list
  const auto parsed = parseGlobalSettingDump(other);
  ASSERT_NE(parsed, std::nullopt);
  EXPECT_NE(*parsed, kMirelMaxLayout);
  EXPECT_EQ(parsed->auxPrePost()[2].back(), 0);
  EXPECT_EQ(parsed->toString(), "GlobalSettingDump");
}

TEST(GlobalSettingDumpRequest, IsFunctionCode2BWithoutData) {
  EXPECT_EQ(buildGlobalSettingDumpReq(), hex("F0 52 00 00 2B F7"));
}

}  // namespace
}  // namespace parameter
