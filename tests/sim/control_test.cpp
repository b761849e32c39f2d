// mirel-sim's commands, script lines and options, without MIDI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/control/command_interpreter.h"
#include "sim/control/options.h"
#include "sim/control/script.h"
#include "sim/responder/session.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using sim_test::texts;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each entry of sent is one message as upper-case hex; an empty list means the command succeeds
// without sending anything.
struct CommandCase {
  std::string name;
  std::string command;
  std::vector<std::string> sent;  // what the device sends to the editor
};

class Commands : public testing::TestWithParam<CommandCase> {};

// A row gets a fresh Session, so no row depends on settings or messages left by another.
TEST_P(Commands, ActOnTheDeviceAsItsOwnControlsWould) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  const CommandResult result = commands.execute(GetParam().command);
  EXPECT_TRUE(result.ok) << result.text;
  EXPECT_EQ(texts(device.takeSent()), GetParam().sent);
}

// Values above 127 do not fit a MIDI data byte and go as two 7-bit halves, low half first: 1000 =
// 7 * 128 + 104 gives 68 07. The word change alters the start of the effect message (31 13 in
// place of 45 07) but not its payload. For auxPrePost 1 3 the message has the 3 ahead of the 1,
// the reverse of the typed order. Comments and blank lines count as success, so a script may
// contain them.
INSTANTIATE_TEST_SUITE_P(
    Lines, Commands,
    testing::Values(
        CommandCase{"OneByteSetting", "set batteryType 2", {"F0 52 00 00 31 01 02 F7"}},
        CommandCase{"NamesInAnyCase", "set MIDICHANNEL 15", {"F0 52 00 00 31 0D 0F F7"}},
        CommandCase{"PerPadSetting", "set level 3 10", {"F0 52 00 00 31 07 03 0A F7"}},
        CommandCase{"EffectAsPatchData", "set efxParam 6 1000", {"F0 52 00 00 45 07 03 00 68 07 F7"}},
        CommandCase{"EffectAsChange", "set efx 6 1000 change", {"F0 52 00 00 31 13 03 00 68 07 F7"}},
        CommandCase{"AuxPost", "set auxPrePost 1 3 post", {"F0 52 00 00 45 08 03 01 01 F7"}},
        CommandCase{"NoteNone", "set note 0 none", {"F0 52 00 00 31 0F 00 00 01 F7"}},
        CommandCase{"Unassign", "set assign 0 none", {"F0 52 00 00 31 05 00 7F 7F 00 00 F7"}},
        CommandCase{"Press", "press 1", {"F0 52 00 00 45 03 01 01 F7"}},
        CommandCase{"Error", "error 13", {"F0 52 00 00 31 10 0D F7"}},
        CommandCase{"CardOut", "sd remove", {"F0 52 00 00 45 06 00 F7"}},
        CommandCase{"Unterminated", "send unterminated", {"F0 52 00 00 31 10"}},
        CommandCase{"RawBytes", "send 90 3c 64", {"90 3C 64"}},
        CommandCase{"Record", "record start", {}},
        CommandCase{"Comment", "# nothing", {}},
        CommandCase{"TrailingComment", "set batteryType 2   # lithium", {"F0 52 00 00 31 01 02 F7"}},
        CommandCase{"Blank", "   ", {}}),
    sim_test::RowName{});

// says is a part of the answer, not all of it, so the rest of the wording can change without
// breaking a row.
struct RefusedCase {
  std::string name;
  std::string command;
  std::string says;
};

class RefusedCommands : public testing::TestWithParam<RefusedCase> {};

// Checks the silence as well as the text: a refused command must not have sent a part of its work
// first.
TEST_P(RefusedCommands, SayWhyAndSendNothing) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  const CommandResult result = commands.execute(GetParam().command);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.text, HasSubstr(GetParam().says));
  EXPECT_THAT(device.takeSent(), IsEmpty());
}

// A line is checked as a whole before it acts: in "send 90 3C 164" the first two bytes are good,
// yet nothing goes out. usbMixMinus is refused because a Session made without a model is a mirel.
// Numbers outside a range are answered with the range, and a wrong count of words with the usage
// of the command.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommands,
    testing::Values(RefusedCase{"UnknownCommand", "dance", "unknown command"},
                    RefusedCase{"UnknownSetting", "set volume 3", "no setting called volume"},
                    RefusedCase{"OutOfRange", "set batteryType 7", "batteryType takes 0 to 2"},
                    RefusedCase{"MirelMaxOnly", "set usbMixMinus 1", "the mirel has no usbMixMinus"},
                    RefusedCase{"NotANumber", "set midiChannel ten", "must be a number"},
                    RefusedCase{"EmptyPad", "press 3", "pad 3 has no file"},
                    RefusedCase{"BadHex", "send 90 3C 164", "hex bytes"},
                    RefusedCase{"FirmwareTooLong", "firmware 01110", "4 ASCII characters"},
                    RefusedCase{"UnknownFault", "fault gremlins on", "no fault called gremlins"},
                    RefusedCase{"BadGarbage", "fault garbage lots", "none|bytes|short|sysex"},
                    // A mistyped or extra word is refused, never dropped.
                    RefusedCase{"MistypedChange", "set efxParam 3 5 chnge", "set efxParam <position 0-9>"},
                    RefusedCase{"SettingWithExtraWords", "set level 3 10 11", "set <setting> [<channel>] <value>"},
                    RefusedCase{"PressWithExtraWord", "press 1 now", "press <pad 0-3>"},
                    RefusedCase{"FilesOfNoPad", "files 7", "files [<pad 0-3>]"},
                    // A command without its arguments says how it is used.
                    RefusedCase{"BareSd", "sd", "sd insert [usable|invalid|protected]"},
                    RefusedCase{"BareRecord", "record", "record start|stop"},
                    RefusedCase{"BareFault", "fault", "fault <kind> <value>"},
                    RefusedCase{"BareSend", "send", "send unterminated | send <hex bytes>"}),
    sim_test::RowName{});

TEST(Commands, FaultsAndPlugChangeTheResponder) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  // Each line sets one fault and must leave the earlier ones standing, since all are checked
  // together after the loop.
  for (const char* line : {"fault silent on", "fault identity-from 3", "fault delay 250", "fault drop-every 4",
                           "fault garbage short", "fault foreign-identity on"}) {
    ASSERT_TRUE(commands.execute(line).ok) << line;
  }
  const Faults& f = device.responder().faults();
  EXPECT_TRUE(f.silent);
  EXPECT_EQ(f.identityFromAttempt, 3);
  EXPECT_EQ(f.replyDelayMs, 250);
  EXPECT_EQ(f.dropEvery, 4);
  EXPECT_EQ(f.garbage, Garbage::shortMessages);
  EXPECT_TRUE(f.foreignIdentity);
  // Clears the faults in one go; one flag and one number are looked at as samples.
  ASSERT_TRUE(commands.execute("fault off").ok);
  EXPECT_FALSE(device.responder().faults().silent);
  EXPECT_EQ(device.responder().faults().replyDelayMs, 0);
  // Unplugging is no fault but a state of the ports, with replug as its own way back.
  ASSERT_TRUE(commands.execute("unplug").ok);
  EXPECT_FALSE(device.responder().portsPresent());
  ASSERT_TRUE(commands.execute("replug").ok);
  EXPECT_TRUE(device.responder().portsPresent());
  ASSERT_TRUE(commands.execute("firmware 0110").ok);
  EXPECT_EQ(device.device().firmware(), "0110");
  // fault off also takes back a firmware version set by command: 0110 returns to 0111, the version
  // the device had before.
  ASSERT_TRUE(commands.execute("fault off").ok);
  EXPECT_EQ(device.device().firmware(), "0111");
}

// The three requests answered beforehand make the difference visible. If attempts were counted
// from the start of the session, the next request would be the fourth and be answered at once;
// counted from the command, the first two stay unanswered and the third gets its reply.
TEST(Commands, IdentityFaultCountsAttemptsFromTheCommand) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  // The universal MIDI identity request, the message whose answers this fault holds back.
  const auto identity = sim_test::hex("F0 7E 00 06 01 F7");
  for (int answered = 0; answered < 3; ++answered) EXPECT_FALSE(device.receive(identity).empty());
  ASSERT_TRUE(commands.execute("fault identity-from 3").ok);
  EXPECT_TRUE(device.receive(identity).empty());
  EXPECT_TRUE(device.receive(identity).empty());
  EXPECT_FALSE(device.receive(identity).empty());
}

TEST(Commands, StatusFilesHelpAndQuit) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  // The name has to come through as unchanged UTF-8, including a character of four bytes.
  EXPECT_THAT(commands.execute("status").text, HasSubstr("pad 2: \xF0\x9F\xA5\x81 Drum Roll.wav"));
  // The file list foretells the outcome of an assignment: 44100 Hz needs resampling, which is
  // error 6.
  EXPECT_THAT(commands.execute("files 1").text, HasSubstr("Jingle 44k.wav  (44100 Hz, 16-bit, 2 ch, 2500 ms; "
                                                          "assigning it raises error 6)"));
  EXPECT_THAT(commands.execute("help").text, HasSubstr("fault identity-from <n>"));
  // quit just sets a flag in the result; ending the program is left to the caller.
  EXPECT_TRUE(commands.execute("quit").quit);
}

// The lines `command` prints before its closing "end of settings" line.
std::vector<std::string> settingsLines(CommandInterpreter& commands, const std::string& command = "settings") {
  const CommandResult result = commands.execute(command);
  EXPECT_TRUE(result.ok) << result.text;
  std::vector<std::string> lines;
  std::istringstream in(result.text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_FALSE(lines.empty());
  // EXPECT_FALSE lets the function go on, and gtest's ASSERT macros cannot be used where a value
  // is returned, so this return keeps back() and pop_back() away from an empty vector.
  if (lines.empty()) return lines;
  EXPECT_EQ(lines.back(), "end of settings");
  // Callers count and replay the lines, so the closing one must not be among them.
  lines.pop_back();
  return lines;
}

// changed holds the new text of the lines in the order settings prints them, which need not be the
// order in which the command touched them.
struct SettingsCase {
  std::string name;
  std::string command;
  std::vector<std::string> changed;  // the lines of `settings` that are new after it
};

class SettingsAfterACommand : public testing::TestWithParam<SettingsCase> {};

// Compares complete listings from before and after, so a side effect on an unrelated setting fails
// the row too.
TEST_P(SettingsAfterACommand, ShowTheNewValuesAndNothingElseChanges) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  const auto before = settingsLines(commands);
  ASSERT_TRUE(commands.execute(GetParam().command).ok);
  const auto after = settingsLines(commands);
  // Lines are compared by position. That works only while the listing keeps its length, so a
  // setting without a value must still print a line, such as "soundPadMidiNote 0 none".
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) changed.push_back(after[i]);
  }
  EXPECT_EQ(changed, GetParam().changed);
}

// Settings are printed under their full names even when the command used a short one: "set level 3
// 10" shows as "soundPadLevel 3 10". Note 36 belongs to pad 0 at the start, so giving it to pad 1
// changes two lines. A pad that loses its note reads none, while a position that loses its CC
// number reads 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsAfterACommand,
    testing::Values(
        SettingsCase{"OneByteSetting", "set midiChannel 15", {"midiChannel 15"}},
        SettingsCase{"RecorderMode", "set recorderMode 1", {"recorderMode 1"}},
        SettingsCase{"PerPadSetting", "set level 3 10", {"soundPadLevel 3 10"}},
        SettingsCase{"Effect", "set efx 6 1000 change", {"efxParam 6 1000"}},
        SettingsCase{"AuxPoint", "set aux 1 3 post", {"auxPrePost 1 3 post"}},
        // A note and a CC number belong to one pad or parameter: the one that had it loses it.
        SettingsCase{"NoteTakenFromAnotherPad", "set note 1 36", {"soundPadMidiNote 0 none", "soundPadMidiNote 1 36"}},
        SettingsCase{"CcNumberTakenFromAnotherPosition", "set cc 0 5", {"midiCCNumber 0 5", "midiCCNumber 4 0"}},
        SettingsCase{"PadFile", "set assign 0 none", {"soundPadAssignFileName 0 none"}},
        SettingsCase{"AnActionIsNoSetting", "record start", {}}),
    sim_test::RowName{});

// Runs with both models, so the edits below have to be valid on either of them.
class SettingsOfEachModel : public testing::TestWithParam<midi::DeviceType> {};

// Each line, given to set, gives another device of the model the same value.
TEST_P(SettingsOfEachModel, ReplayedWithSetMakeAnEqualDevice) {
  // Carries the listing of an edited device over to a new one, line by line, and expects the same
  // listing there. This ties the output of settings to the syntax of set: a change to one of them
  // that the other does not follow fails here.
  Session original(sim_test::model(GetParam()));
  CommandInterpreter edit(original.device(), original.responder());
  for (const char* line : {"set batteryType 2", "set playMode 2 1", "set efx 9 77", "set aux 2 5 pre",
                           "set cc 3 90", "set note 3 60", "set assign 1 none", "set recorderMode 1"}) {
    ASSERT_TRUE(edit.execute(line).ok) << line;
  }
  const auto lines = settingsLines(edit);

  Session copy(sim_test::model(GetParam()));
  CommandInterpreter replay(copy.device(), copy.responder());
  // Without this check the test could pass for nothing: if the edits left no trace in the listing,
  // a new device would match before any replay.
  ASSERT_NE(settingsLines(replay), lines);
  // The order of the listing is enough for a replay. A line may take a note or CC number from a
  // later pad or position, but that one gets its own value when its line comes; earlier lines are
  // not disturbed, as no number in use appears twice.
  for (const auto& line : lines) ASSERT_TRUE(replay.execute("set " + line).ok) << line;
  EXPECT_EQ(settingsLines(replay), lines);

  // Every aux send point and CC position of the model, and only the settings it has.
  const midi::DeviceType model = GetParam();
  // Three aux sends for each channel make one line per pair. The closing line is already gone, so
  // the sizes are exact.
  EXPECT_EQ(settingsLines(edit, "settings aux").size(), static_cast<std::size_t>(3 * model.channelCount()));
  EXPECT_EQ(settingsLines(edit, "settings cc").size(), static_cast<std::size_t>(model.midiCcNumberCount()));
  // The setting must be listed by the mirelMax and refused by the mirel; comparing the two bools
  // covers both in one line.
  EXPECT_EQ(edit.execute("settings usbMixMinus").ok, model == midi::DeviceType::mirelMax);
}

// The parameter is a DeviceType and not a row struct, so the test names are built from its name().
// gtest needs them unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, SettingsOfEachModel,
                         testing::Values(midi::DeviceType::mirel, midi::DeviceType::mirelMax),
                         [](const testing::TestParamInfo<midi::DeviceType>& row) {
                           return std::string(row.param.name());
                         });

// Shows the notes a new device starts with; the case that takes note 36 from pad 0 relies on them.
TEST(Settings, OfOneKindOrRefusedWithAReason) {
  Session device;
  CommandInterpreter commands(device.device(), device.responder());
  EXPECT_THAT(settingsLines(commands, "settings note"),
              ElementsAre("soundPadMidiNote 0 36", "soundPadMidiNote 1 38", "soundPadMidiNote 2 40",
                          "soundPadMidiNote 3 41"));
  // Tells apart four refusals: a name that does not exist, one that exists but has no stored
  // value, one that belongs to the other model, and too many words.
  for (const auto& [line, says] : std::vector<std::pair<std::string, std::string>>{
           {"settings volume", "no setting called volume"},
           {"settings soundPadPlayBtn", "stores no soundPadPlayBtn"},
           {"settings usbMixMinus", "the mirel stores no usbMixMinus"},
           {"settings aux cc", "settings [<setting>]"}}) {
    const CommandResult result = commands.execute(line);
    EXPECT_FALSE(result.ok) << line;
    EXPECT_THAT(result.text, HasSubstr(says)) << line;
  }
  // Called on the class and not on an object: the command reference needs no device.
  EXPECT_THAT(CommandInterpreter::reference(), HasSubstr("settings [<setting>]"));
}

TEST(ScriptLines, TimesAreAbsoluteRelativeOrWithThePreviousLine) {
  std::string error;
  const auto script = parseScript("# a session\n@1000 press 0\n+500 release 0\n\nstatus\n@200 error 3\n+50 quit", error);
  ASSERT_TRUE(script.has_value()) << error;
  std::vector<std::string> lines;
  for (const auto& c : *script) lines.push_back(std::to_string(c.at) + " " + c.command + " (" + std::to_string(c.line) + ")");
  EXPECT_THAT(lines, ElementsAre("1000 press 0 (2)", "1500 release 0 (3)", "1500 status (5)", "1500 error 3 (6)",
                                 "1550 quit (7)"));
}

TEST(ScriptLines, ABadTimeNamesItsLine) {
  std::string error;
  EXPECT_FALSE(parseScript("press 0\n@soon release 0\n", error).has_value());
  EXPECT_THAT(error, HasSubstr("line 2"));
  EXPECT_FALSE(parseScript("+-5 press 0", error).has_value());
}

// The first time is already the highest Millis value, so adding 1 would overflow. It has to stay
// at that maximum instead of wrapping to a negative time that is due at once. @5 is then earlier
// than the line before it and is held at the same maximum.
TEST(ScriptLines, ATimeBeyondTheClockIsOneThatNeverComes) {
  std::string error;
  const auto script = parseScript("+9223372036854775807 press 0\n+1 release 0\n@5 status\n", error);
  ASSERT_TRUE(script.has_value()) << error;
  std::vector<Millis> times;
  for (const auto& c : *script) times.push_back(c.at);
  const Millis never = std::numeric_limits<Millis>::max();
  EXPECT_THAT(times, ElementsAre(never, never, never));
}

// A single line has no line before it to count from, so parseTimedLine returns the kind of time
// and the bare number, and leaves the sum to its caller.
TEST(ScriptLines, ATypedLineKeepsItsKindOfTime) {
  std::string error;
  EXPECT_EQ(parseTimedLine("+250 press 0", error)->when, TimedCommand::When::after);
  EXPECT_EQ(parseTimedLine("@250 press 0", error)->ms, 250);
  EXPECT_EQ(parseTimedLine("press 0", error)->command, "press 0");
  // A line with nothing but a comment gives no command but no error either; the caller needs error
  // to tell it from a malformed line.
  EXPECT_FALSE(parseTimedLine("   # comment", error).has_value());
  EXPECT_TRUE(error.empty());
}

// Takes the vector by value so that a test can write its arguments as a braced list.
std::optional<CliOptions> parse(std::vector<std::string> args, std::string& error) { return parseOptions(args, error); }

TEST(Options, EveryOptionIsTaken) {
  std::string error;
  // Leaves out --card-image and --connect, which cannot be combined with some of these options and
  // have tests of their own. --no-card and --no-stdin take no value, so the word after --no-card
  // must be read as the next option.
  const auto options = parse({"--model", "mirelMax", "--firmware", "0099", "--files", "/card", "--no-card",
                              "--card-gb", "64", "--min-app-version", "1.2", "--naming", "midiin3", "--client-name",
                              "MirelB", "--midi", "jack", "--script", "s.txt", "--log", "-", "--no-stdin"},
                             error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->model, midi::DeviceType::mirelMax);
  EXPECT_EQ(options->firmware, "0099");
  EXPECT_EQ(options->filesFolder, "/card");
  EXPECT_TRUE(options->noCard);
  // A GB is 10^9 bytes here and not 2^30, as on the label of a card.
  EXPECT_EQ(options->cardBytes, 64'000'000'000u);
  // Version parts that are not given become 0, so "1.2" is compared as 1.2.0.0.
  EXPECT_EQ(options->minimumAppVersion, (std::array<int, 4>{1, 2, 0, 0}));
  EXPECT_EQ(options->naming, PortNaming::midiin3);
  EXPECT_EQ(options->clientName, "MirelB");
  EXPECT_EQ(options->system, MidiSystem::jack);
  EXPECT_EQ(options->scriptPath, "s.txt");
  // The dash is handed on as it stands; parsing opens no file.
  EXPECT_EQ(options->logPath, "-");
  EXPECT_FALSE(options->readStdin);
}

TEST(Options, ACardImageWithTheLunItIsLentTo) {
  std::string error;
  const auto options = parse({"--card-image", "card.img", "--card-lun", "/sys/kernel/config/lun.0"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->cardImage, "card.img");
  EXPECT_EQ(options->cardLun, "/sys/kernel/config/lun.0");
}

// The long and the short form must set the same field, and another option must leave version
// unset.
TEST(Options, VersionAndHelpAreAskedFor) {
  std::string error;
  EXPECT_TRUE(parse({"--version"}, error)->version);
  EXPECT_TRUE(parse({"-v"}, error)->version);
  EXPECT_FALSE(parse({"--model", "mirel"}, error)->version);
  EXPECT_TRUE(parse({"-h"}, error)->help);
  EXPECT_THAT(usage(), HasSubstr("--version, -v"));
}

// says is the part of the message that shows which rule refused the arguments.
struct BadOptionCase {
  std::string name;
  std::vector<std::string> args;
  std::string says;
};

class BadOptions : public testing::TestWithParam<BadOptionCase> {};

// Both halves matter: no options come back, and error holds the reason to print.
TEST_P(BadOptions, AreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(parse(GetParam().args, error).has_value());
  EXPECT_THAT(error, HasSubstr(GetParam().says));
}

// Conflicts between options are found whatever their order: --connect is refused with --midi auto
// although the system is named after it. Leaving out --midi is refused too, so alsa has to be
// asked for by name. An empty --card-image counts as a missing value. For the port, 256 is a
// number out of range and gets "0 to 255", while -1 and "two" are not digits alone and get the
// CLIENT:PORT form.
INSTANTIATE_TEST_SUITE_P(
    Args, BadOptions,
    testing::Values(BadOptionCase{"UnknownModel", {"--model", "mirelMini"}, "mirel or mirelMax"},
                    BadOptionCase{"ShortFirmware", {"--firmware", "111"}, "4 ASCII characters"},
                    BadOptionCase{"MissingValue", {"--log"}, "--log needs a value"},
                    BadOptionCase{"ZeroCard", {"--card-gb", "0"}, "whole number of GB"},
                    BadOptionCase{"LunWithoutImage", {"--card-lun", "/lun.0"}, "--card-lun needs --card-image"},
                    BadOptionCase{"ImageAndFolder", {"--card-image", "c.img", "--files", "/card"}, "no --files"},
                    BadOptionCase{"ImageAndNoCard", {"--no-card", "--card-image", "c.img"}, "no --files, --no-card"},
                    BadOptionCase{"ImageAndSize", {"--card-image", "c.img", "--card-gb", "2"}, "--card-gb"},
                    BadOptionCase{"EmptyImage", {"--card-image", ""}, "--card-image needs a value"},
                    BadOptionCase{"BadVersion", {"--min-app-version", "1.x"}, "numbers separated by dots"},
                    BadOptionCase{"UnknownOption", {"--colour"}, "unknown option --colour"},
                    BadOptionCase{"ConnectWithoutAlsa", {"--connect", "f_midi:2"}, "--connect needs --midi alsa"},
                    BadOptionCase{"ConnectOnJack", {"--midi", "jack", "--connect", "f_midi:2"}, "needs --midi alsa"},
                    BadOptionCase{"ConnectAutomatic", {"--connect", "f_midi:2", "--midi", "auto"}, "needs --midi alsa"},
                    BadOptionCase{"ConnectWithNaming", {"--midi", "alsa", "--naming", "midiin3", "--connect", "f_midi:2"},
                                  "no --naming or --client-name"},
                    BadOptionCase{"ConnectWithClientName",
                                  {"--connect", "f_midi:2", "--client-name", "Mirel", "--midi", "alsa"},
                                  "no --naming or --client-name"},
                    BadOptionCase{"ConnectWithoutPort", {"--midi", "alsa", "--connect", "f_midi"}, "CLIENT:PORT"},
                    BadOptionCase{"ConnectPortNotANumber", {"--midi", "alsa", "--connect", "f_midi:two"}, "CLIENT:PORT"},
                    BadOptionCase{"ConnectPortTooLarge", {"--midi", "alsa", "--connect", "f_midi:256"}, "0 to 255"},
                    BadOptionCase{"ConnectNegativePort", {"--midi", "alsa", "--connect", "f_midi:-1"}, "CLIENT:PORT"},
                    BadOptionCase{"ConnectWithoutClient", {"--midi", "alsa", "--connect", ":2"}, "CLIENT:PORT"},
                    BadOptionCase{"ConnectWithoutValue", {"--midi", "alsa", "--connect"}, "--connect needs a value"}),
    sim_test::RowName{});

// target is what the text after --connect must become, with the client still as text.
struct ConnectCase {
  std::string name;
  std::vector<std::string> args;
  ConnectTarget target;
};

class ConnectOptions : public testing::TestWithParam<ConnectCase> {};

// Compares the parsed target alone; whether such a client exists is not asked until findTarget
// gets a list of clients.
TEST_P(ConnectOptions, SitBehindTheNamedAlsaPort) {
  std::string error;
  const auto options = parse(GetParam().args, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->system, MidiSystem::alsa);
  EXPECT_EQ(options->connect, GetParam().target);
}

// OptionFirst puts --connect ahead of --midi alsa, which must work as well as the usual order. 255
// is the highest port accepted, next to the 256 refused above, and "a:b:3" splits at its last
// colon, as in parseConnectTarget.
INSTANTIATE_TEST_SUITE_P(
    Args, ConnectOptions,
    testing::Values(ConnectCase{"GadgetClient", {"--midi", "alsa", "--connect", "f_midi:2"}, {"f_midi", 2}},
                    ConnectCase{"OptionFirst", {"--connect", "mirelgadget:0", "--midi", "alsa"}, {"mirelgadget", 0}},
                    ConnectCase{"ClientNumber", {"--midi", "alsa", "--connect", "16:1"}, {"16", 1}},
                    ConnectCase{"HighestPort", {"--midi", "alsa", "--connect", "f_midi:255"}, {"f_midi", 255}},
                    ConnectCase{"ColonInTheName", {"--midi", "alsa", "--connect", "a:b:3"}, {"a:b", 3}},
                    ConnectCase{"WithTheOtherOptions",
                                {"--model", "mirelMax", "--midi", "alsa", "--connect", "g2:1", "--no-stdin"},
                                {"g2", 1}}),
    sim_test::RowName{});

TEST(Options, WithoutConnectTheSimulatorHasPortsOfItsOwn) {
  std::string error;
  const auto options = parse({"--midi", "alsa"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  // An empty connect is how the rest of the program can tell that no target was named; there is no
  // special client or port for it.
  EXPECT_FALSE(options->connect.has_value());
}

TEST(Options, HelpDocumentsOptionsCommandsAndTheLog) {
  const std::string text = usage();
  // The text must cover more than the options: samples are taken from the interpreter's commands,
  // the faults and the format of a log line, so a part dropped from the help is noticed.
  for (const char* expected : {"--naming editor|midiin3", "--script FILE", "--log FILE", "unplug | replug",
                               "fault garbage", "\"dir\":\"in\"",
                               "--connect CLIENT:PORT", "the cable is the gadget's"}) {
    EXPECT_THAT(text, HasSubstr(expected));
  }
}

}  // namespace
}  // namespace sim
