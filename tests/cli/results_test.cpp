/*
 * Checks the two forms of each command result: text() for reading and toJson() as a document.
 * Results are built by hand, so no device is involved. Text is mostly compared whole, while
 * documents are probed one member at a time through memberText and sizeOf. Expected members are
 * written by json::write as well, so both sides share one formatting.
 */
#include "cli/results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

using json::Value;
using midi_connection::MidiDevice;
using testing::HasSubstr;
using testing::Not;

// A member of a document as written, or "missing".
std::string memberText(const Value& object, const std::string& key) {
  const Value* found = object.find(key);
  // Keeps an absent member apart from one that holds null, which is written as null. A member
  // holding the word itself would come back in quotes.
  return found ? json::write(*found) : "missing";
}

// An absent member, one that is no array and an empty array all give 0, so only a size above 0
// proves that the list is there.
std::size_t sizeOf(const Value& object, const std::string& key) {
  const Value* found = object.find(key);
  const Value::Array* list = found ? found->asArray() : nullptr;
  return list ? list->size() : 0;
}

TEST(CliResults, ASettingsValueIsANumberATextOrNullForAPadWithoutFileOrNote) {
  struct Case {
    SettingValue setting;
    Value expected;
  };
  // The setting holds its value as text, and the last field decides how it is written: with true,
  // "2" becomes the number 2. For a pad's file or note, "none" becomes null instead of a string.
  const Case cases[] = {
      {{"batteryType", "Battery type", "2", true}, Value(2)},
      {{"aux.1.3", "Aux 1 channel 3", "post", false}, Value("post")},
      {{"pad1.file", "Pad 1 file", "none", false}, Value()},
      {{"pad2.midiNote", "Pad 2 MIDI note", "none", false}, Value()},
      {{"pad3.file", "Pad 3 file", "KICK.WAV", false}, Value("KICK.WAV")},
  };
  for (const Case& c : cases) {
    const Value written = toJson(SettingResult{c.setting});
    EXPECT_EQ(memberText(written, "value"), json::write(c.expected)) << c.setting.key;
    EXPECT_EQ(memberText(written, "key"), json::write(Value(c.setting.key)));
    // Set answers with the same document as get.
    EXPECT_EQ(json::write(toJson(SetResult{c.setting, c.setting.value})), json::write(written));
  }
  // The documents of get and set are the same, but their text is not: get gives the bare value,
  // set a sentence with label and key.
  EXPECT_EQ(text(SettingResult{{"batteryType", "Battery type", "2", true}}), "2\n");
  EXPECT_EQ(text(SetResult{{"batteryType", "Battery type", "2", true}, "2"}), "Battery type (batteryType) is 2.\n");
}

TEST(CliResults, TheSettingsTableLinesUpValuesWithAccents) {
  const SettingsResult all{"Mirel", "1.00",
                           {{"pad1.file", "Pad 1 file", "CAFÉ.WAV", false}, {"pad10.level", "Pad 10 level", "59", true}}};
  // É takes two bytes in UTF-8 but one column. Both values must fill 8 columns plus a gap of 2, so
  // "59" is followed by 8 spaces; a width counted in bytes would give 9.
  EXPECT_EQ(text(all),
            "pad1.file    CAFÉ.WAV  Pad 1 file\n"
            "pad10.level  59        Pad 10 level\n");
  EXPECT_EQ(sizeOf(toJson(all), "settings"), 2u);
}

TEST(CliResults, PortsMarkTheMirelsAndListThePairsAskedForTheirIdentity) {
  const MidiDevice in{"Mirel:Editor", "in-1"};
  const MidiDevice out{"Mirel:Editor", "out-1"};
  const MidiDevice other{"Synth:Port", "in-2"};
  // By position: the inputs, the outputs, the input and output found to be the device, and the
  // pairs asked for their identity.
  const PortsResult found{{other, in}, {out}, in, out, {}};
  EXPECT_EQ(text(found),
            "MIDI inputs (from devices):\n  Synth:Port\n  Mirel:Editor   (the Mirel)\n"
            "MIDI outputs (to devices):\n  Mirel:Editor   (the Mirel)\n"
            "The Mirel: Mirel:Editor / Mirel:Editor\n");
  // On a port "device" is a flag, whereas at the top of the document it is an object naming the
  // pair.
  const Value inputs = Value::Array{Value::Object{{"name", "Synth:Port"}, {"device", false}},
                                    Value::Object{{"name", "Mirel:Editor"}, {"device", true}}};
  EXPECT_EQ(memberText(toJson(found), "inputs"), json::write(inputs));
  EXPECT_EQ(memberText(toJson(found), "device"),
            json::write(Value::Object{{"input", "Mirel:Editor"}, {"output", "Mirel:Editor"}}));

  // Only an input found: it is marked, but no device is named.
  const PortsResult half{{in}, {}, in, std::nullopt, {{"Mirel MIDI 1", "Mirel MIDI 2"}}};
  EXPECT_THAT(text(half), HasSubstr("MIDI outputs (to devices):\n  (none)\n"));
  EXPECT_THAT(text(half), Not(HasSubstr("The Mirel:")));
  EXPECT_THAT(text(half), HasSubstr("(mirel-cli info):\n  Mirel MIDI 1 / Mirel MIDI 2\n"));
  // The member stays in the document and holds null; leaving it out would give "missing" here.
  EXPECT_EQ(memberText(toJson(half), "device"), json::write(Value()));
  EXPECT_EQ(sizeOf(toJson(half), "askedForIdentity"), 1u);
}

TEST(CliResults, TheSdCardsStateNamesItAndOnlyAUsableCardHasFigures) {
  struct Case {
    SdCard card;
    std::string line;
    std::string state;
  };
  // The last row leaves the card at its defaults, which must read as unknown, not as no card.
  const Case cases[] = {
      {{SdCard::State::usable, "1.2GB", "32GB", "10:00:00"}, "SD card:   1.2GB / 32GB used, 10:00:00 of recording left\n",
       "usable"},
      {{SdCard::State::invalid, "", "", ""}, "SD card:   Invalid SD Card\n", "invalid"},
      {{SdCard::State::none, "", "", ""}, "SD card:   No SD Card\n", "none"},
      {{}, "SD card:   unknown\n", "unknown"},
  };
  for (const Case& c : cases) {
    const InfoResult info{"MirelMax", "1.00", {"in", "out"}, c.card};
    EXPECT_THAT(text(info), testing::EndsWith("Ports:     in / out\n" + c.line));
    const std::string card = memberText(toJson(info), "sdCard");
    EXPECT_THAT(card, HasSubstr("\"state\": \"" + c.state + "\""));
    // Compares two truths, so it fails both when a usable card lacks its capacity and when another
    // state shows one.
    EXPECT_EQ(card.find("capacity") != std::string::npos, c.card.state == SdCard::State::usable) << card;
  }
}

TEST(CliResults, APlanCountsItsChangesAndSaysWhatIsLeftAsItIs) {
  providers::RestorePlan plan;
  // The assignment is only needed to fill the step: the expected text comes from the label and the
  // values before and after.
  plan.steps.push_back({"Battery type", "Alkaline", "Ni-MH", providers::PadFileAssignment{0, midi::FileName::empty()}, false});
  plan.skipped.push_back({"Pad 1 file", "none", "KICK.WAV", "not on the SD card"});
  // The flag picks the wording, "would be sent" for true and "to send" for false. After a restore,
  // a skipped entry keeps its reason but loses its two values.
  EXPECT_EQ(text(PlanResult{plan, true}),
            "1 change would be sent:\n  Battery type: Alkaline -> Ni-MH\n"
            "Left as it is: Pad 1 file: none -> KICK.WAV (not on the SD card)\n");
  EXPECT_EQ(text(RestoredResult{plan}), "Restore complete: 1 change applied.\nLeft as it is: Pad 1 file (not on the SD card)\n");
  // Repeats the one step to get the plural wording.
  plan.steps.push_back(plan.steps.front());
  EXPECT_THAT(text(PlanResult{plan, false}), testing::StartsWith("2 changes to send:\n"));
  EXPECT_EQ(sizeOf(toJson(RestoredResult{plan}), "applied"), 2u);
  // An empty plan gets a sentence of its own, not a count of 0.
  EXPECT_EQ(text(PlanResult{{}, true}), "The device already holds every setting of this snapshot.\n");
}

TEST(CliResults, AnAdditionNamesTheFileItPutOnTheCardAndAFailureOnlyInItsDocument) {
  providers::AddFileOutcome added;
  added.added = true;
  added.message = "KICK.WAV is on pad 2.";
  // Pads count from 0 here and from 1 in what is shown, so 1 appears as PAD2 in the path and as 2
  // in the document.
  added.pad = 1;
  added.cardName = "KICK.WAV";
  added.replaced = true;
  // Describes the source file, which shows up only in the document. The text gives the output's
  // format: 24-bit mono, not the 16-bit stereo set here.
  added.input = sound_file::SoundInfo{"FLAC", 44100, 2, 1000, sound_file::SampleKind::integer, 16};
  added.output.channels = 1;
  added.output.bits = 24;
  EXPECT_EQ(text(AddFileResult{added}), "KICK.WAV is on pad 2. (SOUND_PAD/PAD2/KICK.WAV, 48 kHz, 24-bit, mono, replaced)\n");
  const Value addedJson = toJson(AddFileResult{added});
  EXPECT_EQ(memberText(addedJson, "pad"), json::write(Value(2)));
  EXPECT_THAT(memberText(addedJson, "source"), HasSubstr("\"sampleRate\": 44100"));
  EXPECT_EQ(memberText(addedJson, "failure"), "missing");

  providers::AddFileOutcome failed;
  failed.failure = providers::AddFileFailure::cardFull;
  failed.message = "The SD card is full.";
  failed.stillInFileTransferMode = true;
  // A failure leaves the text empty, so its reason has to be read from the document. There,
  // "source" is left out because no input was set.
  EXPECT_EQ(text(AddFileResult{failed}), "");
  const Value failedJson = toJson(AddFileResult{failed});
  EXPECT_EQ(memberText(failedJson, "failure"), json::write(Value("cardFull")));
  EXPECT_EQ(memberText(failedJson, "stillInFileTransferMode"), json::write(Value(true)));
  EXPECT_EQ(memberText(failedJson, "source"), "missing");
}

}  // namespace
}  // namespace cli
