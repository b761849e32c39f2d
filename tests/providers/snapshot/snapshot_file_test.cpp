/*
 * Checks the snapshot's JSON text and its file on disk. Good snapshots of both models must come
 * back equal, and the text must keep its layout. A table of damaged texts, each made by one
 * replacement in a good one, must be refused with the right error kind and a message that names
 * the fault. The last tests use a temporary folder to check writing, replacing and reading files,
 * and the reports when that fails.
 */
#include "providers/snapshot/snapshot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "providers/snapshot/snapshot_samples.h"

namespace providers {
namespace {

using Kind = SnapshotFileError::Kind;
using test_samples::sample;

// The comparison is of whole snapshots, so a field left out by the writer or the reader shows up
// as long as the sample's value differs from an empty one. The sample also holds limits that must
// be accepted: notes 0 and 127 and the effect value 16383.
TEST(SnapshotFile, EveryFieldOfBothModelsSurvivesTheFile) {
  for (const auto model : {midi::DeviceType::mirel, midi::DeviceType::mirelMax}) {
    SCOPED_TRACE(std::string(modelName(model)));
    const Snapshot s = sample(model);
    const SnapshotReadResult back = snapshotFromJson(snapshotToJson(s));
    ASSERT_TRUE(back.snapshot) << back.error->message;
    EXPECT_EQ(*back.snapshot, s);
  }
}

TEST(SnapshotFile, NamesTheFormatTheModelAndTheFirmwareAndReadsAsATable) {
  const std::string text = snapshotToJson(sample(midi::DeviceType::mirel));
  // Compared with the very start of the text, so this fixes the order of the members, the
  // indentation and the line breaks, not just their presence.
  const std::string head = "{\n  \"format\": \"Mirel Editor snapshot\",\n  \"version\": 1,\n  \"model\": \"Mirel\",\n"
                           "  \"firmware\": \"1.11\",\n  \"settings\": {\n    \"batteryType\": 1,\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  // Elements 6 and 7 of efxParams share one short list on one line.
  EXPECT_NE(text.find("\"delay\": [1000, 31]"), std::string::npos) << text;
  // The first AUX row of the sample is 0, 1, 0, 1, 0, 1, and the file writes 0 as "pre" and 1 as
  // "post".
  EXPECT_NE(text.find("[\"pre\", \"post\", \"pre\", \"post\", \"pre\", \"post\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"midiNote\": null"), std::string::npos) << text;
  // A Mirel's snapshot holds nothing of the MirelMax's.
  EXPECT_EQ(text.find("usbAudioIFMode"), std::string::npos);
  EXPECT_EQ(text.find("midiClockSyncEnable"), std::string::npos);
}

// A file made from a good one by replacing the first `from` with `to` (the whole text
// when `from` is empty).
struct BadFile {
  // The name becomes part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  midi::DeviceType model;
  std::string from;
  std::string to;
  // Tells apart text that is not a snapshot at all, a version this reader does not know, and a
  // snapshot with faulty content.
  Kind kind;
  std::string message;  // a part of the message the user reads
};

class SnapshotFileRefuses : public ::testing::TestWithParam<BadFile> {};

// Builds the damaged text, reads it, and wants an error in place of a snapshot, never both.
TEST_P(SnapshotFileRefuses, WithAMessageThatSaysWhy) {
  const BadFile& c = GetParam();
  std::string text = snapshotToJson(sample(c.model));
  // With both strings empty the text itself is empty, which is the row for an empty file.
  if (c.from.empty()) {
    text = c.to;
  } else {
    // Only the first match is replaced. "\"midiNote\": 60" is therefore the first pad's note;
    // turning it into 127 makes it clash with the third pad, which already has 127.
    const auto at = text.find(c.from);
    // Stops a row whose search text no longer occurs. Without this the good text would be read
    // unchanged, and the failure would point at the reader and not at the row.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
  }
  const SnapshotReadResult r = snapshotFromJson(text);
  EXPECT_FALSE(r.snapshot);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, c.kind);
  // Looks for a part only, so a row can leave out wording that comes from the JSON parser; the
  // whole message is printed on failure.
  EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->message;
}

const auto mirel = midi::DeviceType::mirel;
const auto mirelMax = midi::DeviceType::mirelMax;
// A std::string and not a character pointer, so that the rows can join it to a literal with +.
const std::string kDamaged = "The snapshot is damaged: ";

// Many rows sit just past a limit: 128 for a setting, 16384 for an effect value, where 16383 is
// the most that two seven-bit parts hold. Dropping the leading 1 of the CC map leaves 65 entries
// for a Mirel and 93 for a MirelMax, so each model's own length is checked. Renaming a member, as
// in the echo row, makes the required one missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotFileRefuses,
    ::testing::Values(
        BadFile{"NotJson", mirel, "{", "<", Kind::malformed, kDamaged + "it is not valid JSON (line 1, column 1"},
        BadFile{"CutShort", mirel, "\"soundPads\"", "\"soundPads\": [", Kind::malformed, "not valid JSON"},
        BadFile{"Empty", mirel, "", "", Kind::malformed, kDamaged + "it is not valid JSON"},
        BadFile{"AList", mirel, "", "[1, 2]", Kind::notASnapshot, "This file is not a Mirel Editor snapshot."},
        BadFile{"AnotherFormat", mirel, "Mirel Editor snapshot", "Mirel Editor presets", Kind::notASnapshot,
                "not a Mirel Editor snapshot"},
        BadFile{"NoFormat", mirel, "\"format\"", "\"kind\"", Kind::notASnapshot, "not a Mirel Editor snapshot"},
        BadFile{"ANewerVersion", mirel, "\"version\": 1", "\"version\": 2", Kind::unknownVersion,
                "format version 2, which this editor cannot read (it reads version 1)"},
        BadFile{"VersionZero", mirel, "\"version\": 1", "\"version\": 0", Kind::unknownVersion, "format version 0"},
        BadFile{"VersionAsText", mirel, "\"version\": 1", "\"version\": \"1\"", Kind::malformed,
                kDamaged + "version must be a whole number"},
        BadFile{"UnknownModel", mirel, "\"Mirel\"", "\"MirelMini\"", Kind::malformed, "model must be"},
        BadFile{"FirmwareAsNumber", mirel, "\"1.11\"", "111", Kind::malformed, "firmware must be a short text"},
        BadFile{"MissingSetting", mirel, "\"batteryType\": 1,", "", Kind::malformed,
                "settings.batteryType is missing"},
        BadFile{"SettingOutOfRange", mirel, "\"batteryType\": 1", "\"batteryType\": 128", Kind::malformed,
                "settings.batteryType must be a whole number from 0 to 127"},
        BadFile{"NegativeSetting", mirel, "\"batteryType\": 1", "\"batteryType\": -1", Kind::malformed,
                "settings.batteryType must be"},
        BadFile{"MirelMaxSettingInAMirelFile", mirel, "\"batteryType\": 1", "\"batteryType\": 1, \"usbMixMinus\": 0",
                Kind::malformed, "settings.usbMixMinus is not part of a snapshot"},
        BadFile{"MirelMaxFileWithoutClockSync", mirelMax, "\"midiClockSyncEnable\"", "\"clock\"", Kind::malformed,
                "midiClockSyncEnable is missing"},
        BadFile{"UnknownMember", mirel, "\"settings\"", "\"colour\": \"red\", \"settings\"", Kind::malformed,
                "colour is not part of a snapshot"},
        BadFile{"DuplicateMember", mirel, "\"settings\"", "\"firmware\": \"1.11\", \"settings\"", Kind::malformed,
                "appears twice"},
        BadFile{"ShortCcMap", mirel, "\"midiCcNumbers\": [1, ", "\"midiCcNumbers\": [", Kind::malformed,
                "midiCcNumbers must be a list of 66 entries"},
        BadFile{"ACcMapOfTheOtherModel", mirelMax, "\"midiCcNumbers\": [1, ", "\"midiCcNumbers\": [", Kind::malformed,
                "midiCcNumbers must be a list of 94 entries"},
        BadFile{"CcNumberOutOfRange", mirel, "\"midiCcNumbers\": [1, ", "\"midiCcNumbers\": [300, ",
                Kind::malformed, "midiCcNumbers[0] must be a whole number from 0 to 127"},
        BadFile{"EffectOutOfRange", mirel, "[1000, 31]", "[16384, 31]", Kind::malformed,
                "effectParameters.delay[0] must be a whole number from 0 to 16383"},
        BadFile{"EffectFraction", mirel, "[1000, 31]", "[1000.5, 31]", Kind::malformed, "only whole numbers"},
        BadFile{"EffectMissing", mirel, "\"echo\"", "\"reverb\"", Kind::malformed, "effectParameters.echo is missing"},
        BadFile{"AuxState", mirel, "[\"pre\", \"post\"", "[\"middle\", \"post\"", Kind::malformed,
                "auxSendPoints[0][0] must be \"pre\" or \"post\""},
        BadFile{"AuxRowTooShort", mirel, "[\"pre\", \"post\", ", "[", Kind::malformed,
                "auxSendPoints[0] must be a list of 6 entries"},
        BadFile{"ThreePads", mirel, "\"soundPads\": [", "\"soundPads\": [null, ", Kind::malformed,
                "soundPads must be a list of 4 entries"},
        BadFile{"PadLevelAsText", mirel, "\"level\": 20", "\"level\": \"20\"", Kind::malformed,
                "soundPads[0].level must be a whole number"},
        BadFile{"NoteOutOfRange", mirel, "\"midiNote\": 60", "\"midiNote\": 128", Kind::malformed,
                "soundPads[0].midiNote must be a whole number from 0 to 127"},
        BadFile{"TwoPadsOneNote", mirel, "\"midiNote\": 60", "\"midiNote\": 127", Kind::malformed,
                "two pads have the MIDI note 127"},
        BadFile{"FileAsNumber", mirel, "\"Snare.wav\"", "7", Kind::malformed, "soundPads[0].file must be a file name"},
        BadFile{"EmptyFileName", mirel, "\"Snare.wav\"", "\"\"", Kind::malformed, "soundPads[0].file must be"},
        BadFile{"FileNameTooLong", mirel, "\"Snare.wav\"", "\"" + std::string(2000, 'x') + "\"", Kind::malformed,
                "soundPads[0].file must be"},
        BadFile{"FileNameNotUtf8", mirel, "Snare.wav", "Snare\xFF.wav", Kind::malformed, "not valid UTF-8"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SnapshotFile, AHostileNestingIsRefusedWithoutCrashing) {
  std::string text = snapshotToJson(sample(midi::DeviceType::mirel));
  // The brackets balance, so the text is well-formed JSON and the depth is its only syntactic
  // oddity. A reader that calls itself once per bracket would run out of stack here. The message
  // must speak of the nesting, which means the reader gives up on depth before it complains about
  // the unknown member "x".
  text.insert(text.find("\"settings\""), "\"x\": " + std::string(500000, '[') + std::string(500000, ']') + ", ");
  const SnapshotReadResult r = snapshotFromJson(text);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, Kind::malformed);
  EXPECT_NE(r.error->message.find("nested too deeply"), std::string::npos) << r.error->message;
}

class SnapshotFileOnDisk : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so files left by one test cannot reach the next, which uses
  // the same folder name within this process.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The process id keeps test programs running at the same time out of each other's folders.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mirel_snapshot_test_" + std::to_string(::getpid()));
  // Creates the folder while the fixture is being built. It must stay below dir, because members
  // are initialised in the order they are declared.
  bool made = std::filesystem::create_directories(dir);
};

TEST_F(SnapshotFileOnDisk, AWrittenFileReadsBackAndReplacesAnOlderOneWhole) {
  const std::string path = (dir / "studio.mirel.json").string();
  // The unnamed stream is closed at the end of this statement, so the old content is on disk
  // before the snapshot is written.
  std::ofstream(path) << "an older file";
  // The result is an optional error, so false means success.
  ASSERT_FALSE(writeSnapshotFile(path, sample(midi::DeviceType::mirelMax)));
  const SnapshotReadResult r = readSnapshotFile(path);
  ASSERT_TRUE(r.snapshot) << r.error->message;
  EXPECT_EQ(*r.snapshot, sample(midi::DeviceType::mirelMax));
  // The ".part" name beside the target must be gone once writing has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(SnapshotFileOnDisk, FilesThatCannotBeUsedAreReported) {
  const std::string missing = (dir / "missing.json").string();
  auto r = readSnapshotFile(missing);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, Kind::unreadable);
  // rfind with position 0 tests for a prefix. What follows the prefix is the reason, and its
  // wording is left open.
  EXPECT_EQ(r.error->message.rfind("Cannot read " + missing + ": ", 0), 0u) << r.error->message;

  const std::string large = (dir / "large.json").string();
  // 1,048,577 spaces, one byte over 1 MiB. Spaces are not valid JSON either, so the expected
  // message shows that the size is what gets reported.
  std::ofstream(large) << std::string((1 << 20) + 1, ' ');
  r = readSnapshotFile(large);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "Cannot read " + large + ": the file is too large for a snapshot.");

  // The parent folder is missing and must not be created silently. A failed write has the same
  // kind as a failed read, and only the message tells them apart.
  const auto notWritten = writeSnapshotFile((dir / "no such folder" / "x.json").string(), sample(midi::DeviceType::mirel));
  ASSERT_TRUE(notWritten);
  EXPECT_EQ(notWritten->kind, Kind::unreadable);
  EXPECT_EQ(notWritten->message.rfind("Cannot write ", 0), 0u);
}

}  // namespace
}  // namespace providers
