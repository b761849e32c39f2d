// mirel-cli as a user runs it, against mirel-sim on the test's own JACK server: each
// command's output and exit code, and what reached the simulated device.

#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

#include "e2e/editor_rig.h"
#include "models/parameter/setting_table.h"
#include "json/json_value.h"

namespace e2e {
namespace {

using json::Value;

// What one run leaves behind. The code is also empty when the program could not be started or a
// signal ended it, so a comparison with a number fails in those cases too.
struct CliRun {
  std::optional<int> code;  // none: it did not end in time
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text, so a missing file and an empty one look alike
// here.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Value parsed(const std::string& text) {
  auto result = json::parse(text);
  EXPECT_TRUE(result.value) << result.error << " in:\n" << text;
  return result.value.value_or(Value());
}

// A member that is absent or not a string comes back as words, "(missing model)" for the key
// "model", so a comparison fails readably instead of dereferencing null.
std::string textAt(const Value& v, const char* key) {
  const Value* member = v.find(key);
  return member && member->asString() ? *member->asString() : std::string("(missing ") + key + ")";
}

// Compares the leading bytes only, so whatever follows them counts too. "in" is seen from the
// simulator, whose log this reads: a message the device received.
bool isPadLevelChange(const Entry& e) {
  return e.kind == Entry::Kind::in && e.text.starts_with("F0 52 00 00 31 07");
}

class CliAndDevice : public EditorAndDevice {
 protected:
  // Standard output and error apart: the output is the result, the errors are words.
  std::vector<std::string> command(const std::vector<std::string>& args) {
    // The same two files serve every run and the shell empties them each time, so a run's output
    // has to be read before the next one starts.
    const std::string out = folder() + "/cli.out";
    const std::string err = folder() + "/cli.err";
    // "sh" fills $0, so the two paths are $1 and $2, and after the shift "$@" is the program with
    // its arguments. Passing them as arguments spares quoting a path with spaces. exec puts the
    // program in the shell's place: the child's pid and exit status are then mirel-cli's own.
    std::vector<std::string> argv{"/bin/sh", "-c", "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"",
                                  "sh",      out,  err,
                                  MIREL_CLI_PATH, "--log", folder() + "/cli.log"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  CliRun cli(const std::vector<std::string>& args) {
    test_support::ChildProcess::Options options;
    options.deathSignal = SIGKILL;
    auto child = test_support::ChildProcess::start(command(args), options);
    if (!child) return {};
    CliRun run;
    // Having ended is not enough: WEXITSTATUS means something only after a normal exit, so a run
    // killed by a signal keeps an empty code.
    if (child->waitForExit(std::chrono::seconds(30)) && WIFEXITED(*child->status())) {
      run.code = WEXITSTATUS(*child->status());
    }
    // Read whatever the outcome, so that a test can show what a failed run had printed.
    run.out = fileText(folder() + "/cli.out");
    run.err = fileText(folder() + "/cli.err");
    return run;
  }

  // Starts `mirel-cli monitor --json` and waits for its output from the identity
  // request on until a keep-alive is acknowledged.
  void startMonitor(std::optional<test_support::ChildProcess>& monitor) {
    const std::string out = folder() + "/cli.out";
    test_support::ChildProcess::Options options;
    options.deathSignal = SIGKILL;
    monitor = test_support::ChildProcess::start(command({"monitor", "--json"}), options);
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(eventually([&] { return fileText(out).find(std::string(kKeepAliveAck)) != std::string::npos; }))
        << fileText(out) << fileText(folder() + "/cli.err");
  }

  // What the simulator stores for `setting` ("settings <setting>"): its lines.
  std::vector<std::string> simSettings(const std::string& setting) {
    // Needs startMax() first, which sets up the reader used here.
    sim("settings " + setting);
    std::vector<std::string> lines;
    // The answer may arrive over several polls, so lines gather outside the condition until the
    // closing line is the last one.
    eventually([&] {
      for (std::string& line : simOutput_->newLines()) lines.push_back(std::move(line));
      return !lines.empty() && lines.back().ends_with("end of settings");
    });
    // The space ends the name: a setting whose longer name merely begins with this one is dropped,
    // as are the closing line and unrelated output.
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(setting + " "); });
    return lines;
  }

  void startMax() {
    startSim({{"--model", "mirelMax"}, {}});
    simOutput_.emplace(folder() + "/sim.out");
    simOutput_->newLines();  // from here on
  }

 private:
  // Empty until startMax(). It keeps its own position in sim.out, so each simSettings() call sees
  // only lines printed since the last read.
  std::optional<FollowedFile> simOutput_;
};

// No simulator is started, so the server has no device to find. Both commands exit with 3, but
// only info is held to an empty standard output.
TEST_F(CliAndDevice, WithoutADeviceSaysSoAndExits3) {
  const CliRun info = cli({"info", "--timeout", "1"});
  EXPECT_EQ(info.code, 3);
  EXPECT_THAT(info.err, testing::HasSubstr("No Mirel found."));
  EXPECT_EQ(info.out, "");
  const CliRun ports = cli({"ports"});
  EXPECT_EQ(ports.code, 3);
  EXPECT_THAT(ports.out, testing::Not(testing::HasSubstr("(the Mirel)")));
}

TEST_F(CliAndDevice, ListsPortsShowsTheDeviceAndSetsWhatGetReads) {
  startMax();
  const CliRun ports = cli({"ports", "--json"});
  ASSERT_EQ(ports.code, 0) << ports.err;
  const Value listed = parsed(ports.out);
  const Value* device = listed.find("device");
  ASSERT_TRUE(device && device->asObject()) << ports.out;
  EXPECT_THAT(textAt(*device, "input"), testing::HasSubstr("Editor"));
  EXPECT_THAT(textAt(*device, "output"), testing::HasSubstr("Editor"));

  const CliRun info = cli({"info", "--json"});
  ASSERT_EQ(info.code, 0) << info.err;
  const Value about = parsed(info.out);
  EXPECT_EQ(textAt(about, "model"), "MirelMax");
  EXPECT_EQ(textAt(about, "firmware"), "1.00");
  ASSERT_TRUE(about.find("sdCard"));
  EXPECT_EQ(textAt(*about.find("sdCard"), "state"), "usable");

  // A value out of range and a key no model has are refused before anything is sent.
  const std::size_t before = traffic().size();
  // 60 is the first value above the top of the range the message names.
  const CliRun tooLoud = cli({"set", "pad1.level", "60"});
  EXPECT_EQ(tooLoud.code, 2);
  EXPECT_THAT(tooLoud.err, testing::HasSubstr("from 0 to 59"));
  EXPECT_EQ(cli({"set", "pad1.volume", "3"}).code, 2);
  EXPECT_EQ(traffic().size(), before);

  const CliRun set = cli({"set", "pad1.level", "55"});
  ASSERT_EQ(set.code, 0) << set.err;
  // The command line counts pads from 1 and the simulator from 0, so pad1.level 55 is stored as
  // "soundPadLevel 0 55".
  EXPECT_EQ(simSettings("soundPadLevel").at(0), "soundPadLevel 0 55");
  const CliRun get = cli({"get", "pad1.level"});
  EXPECT_EQ(get.code, 0) << get.err;
  // Without --json the output is the bare value and a newline.
  EXPECT_EQ(get.out, "55\n");
  // A key the device has not: refused once the device is known, and nothing changed.
  const CliRun unknown = cli({"get", "cc.999"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_THAT(unknown.err, testing::HasSubstr("The MirelMax has no setting \"cc.999\""));
  // Counted over the whole log: the one accepted set sent a single change, and neither the refused
  // commands nor the reads added another.
  EXPECT_EQ(findAll(traffic(), 0, isPadLevelChange).size(), 1u);
}

TEST_F(CliAndDevice, BacksUpAndRestoresWhatChanged) {
  startMax();
  const std::string file = folder() + "/backup.json";
  const CliRun backup = cli({"backup", file});
  ASSERT_EQ(backup.code, 0) << backup.err;
  const Value stored = parsed(fileText(file));
  const Value* battery = stored.find("settings") ? stored.find("settings")->find("batteryType") : nullptr;
  ASSERT_TRUE(battery && battery->asInt());
  const std::int64_t saved = *battery->asInt();
  const std::int64_t changed = saved == 2 ? 1 : 2;
  // An existing file is kept unless --force says otherwise.
  EXPECT_EQ(cli({"backup", file}).code, 5);

  sim("set batteryType " + std::to_string(changed));
  const std::string changedLine = "batteryType " + std::to_string(changed);
  ASSERT_EQ(simSettings("batteryType"), std::vector<std::string>{changedLine});

  const CliRun dryRun = cli({"restore", file, "--dry-run", "--json"});
  ASSERT_EQ(dryRun.code, 0) << dryRun.err;
  const Value plan = parsed(dryRun.out);
  ASSERT_TRUE(plan.find("changes") && plan.find("changes")->asArray());
  const auto& changes = *plan.find("changes")->asArray();
  ASSERT_EQ(changes.size(), 1u) << dryRun.out;
  EXPECT_EQ(textAt(changes[0], "item"), "Battery type");
  // The values as the panel names them: "Lithium", "Alkaline".
  const auto& batteryType = *parameter::findSettingDefinition(parameter::ParameterType::batteryType);
  EXPECT_EQ(textAt(changes[0], "current"), parameter::settingValueText(batteryType, static_cast<int>(changed)));
  EXPECT_EQ(textAt(changes[0], "stored"), parameter::settingValueText(batteryType, static_cast<int>(saved)));
  EXPECT_EQ(simSettings("batteryType"), std::vector<std::string>{changedLine});

  const CliRun restore = cli({"restore", file});
  ASSERT_EQ(restore.code, 0) << restore.err;
  EXPECT_THAT(restore.out, testing::HasSubstr("1 change applied"));
  EXPECT_THAT(restore.err, testing::HasSubstr("[1/1] Battery type"));
  EXPECT_EQ(simSettings("batteryType"), std::vector<std::string>{"batteryType " + std::to_string(saved)});

  const CliRun damaged = cli({"restore", folder() + "/sim.out"});
  EXPECT_EQ(damaged.code, 5);
  EXPECT_THAT(damaged.err, testing::HasSubstr("Nothing was changed."));
}

// A snapshot may hold what this device refuses (a level above its top, written by hand):
// the restore stops there, says what was applied, and exits 4.
TEST_F(CliAndDevice, RestoreStopsAtTheFirstRefusal) {
  startMax();
  const std::string file = folder() + "/backup.json";
  ASSERT_EQ(cli({"backup", file}).code, 0);
  const std::string text = fileText(file);
  const std::regex firstLevel("\"level\": [0-9]+");
  // The pattern depends on how the file is spelled, with one space after the colon. Without this
  // check a new layout would leave the text unaltered and the test would fail further on, for no
  // clear reason.
  ASSERT_TRUE(std::regex_search(text, firstLevel));
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // the restore reads it. Only the first level becomes 99, the others stay as saved.
  std::ofstream(file) << std::regex_replace(text, firstLevel, "\"level\": 99", std::regex_constants::format_first_only);
  const std::vector<std::string> levels = simSettings("soundPadLevel");
  // A setting that differs too, and goes first.
  const Value stored = parsed(text);
  const Value* settings = stored.find("settings");
  const Value* battery = settings ? settings->find("batteryType") : nullptr;
  ASSERT_TRUE(battery && battery->asInt());
  // Makes two differences in all: the battery type, which is applied, and then the level 99, which
  // is refused. Hence "1 of 2" below.
  sim("set batteryType " + std::string(*battery->asInt() == 1 ? "2" : "1"));

  const CliRun restore = cli({"restore", file});
  EXPECT_EQ(restore.code, 4);
  EXPECT_THAT(restore.err, testing::HasSubstr("The device refused Pad 1 level. 1 of 2 changes were applied."));
  EXPECT_THAT(restore.err, testing::HasSubstr("[1/2] Battery type"));
  EXPECT_EQ(simSettings("soundPadLevel"), levels);
}

// A 16-bit PCM WAV of `frames` frames at `rate`, each sample `sample` (0: silent).
void writeWav(const std::string& path, int rate, int channels, std::uint32_t frames, std::int16_t sample) {
  const std::uint32_t data = frames * static_cast<std::uint32_t>(channels) * 2;
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  out << "RIFF";
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out << "data";
  u32(data);
  for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i) {
    u16(static_cast<std::uint16_t>(i % 2 == 0 ? sample : -sample));
  }
}

struct AddRefusal {
  const char* name;
  // Writes the sound to add into `folder`; its path.
  std::function<std::string(const std::string& folder)> sound;
  const char* failure;  // the --json result's "failure"
  const char* message;  // in the result's "message"
};

class CliAddFileRefusal : public CliAndDevice, public testing::WithParamInterface<AddRefusal> {};

// Refused before anything is switched: the exit code for a file, the reason as JSON, and
// the device never asked to enter file transfer mode. The card is a 1 MiB FAT image, so a
// few seconds of stereo are more than its free space.
TEST_P(CliAddFileRefusal, ExitsFiveAndSwitchesNothing) {
  const std::string image = folder() + "/card.img";
  std::filesystem::remove(image);
  const auto made = test_support::ChildProcess::run({"mkfs.fat", "-C", "-n", "MIRELCARD", image, "1024"});
  ASSERT_TRUE(made && WIFEXITED(*made) && WEXITSTATUS(*made) == 0) << "mkfs.fat (scripts/setup installs dosfstools)";
  startSim({{"--card-image", image}, {}});
  const std::string sound = GetParam().sound(folder());

  const CliRun add = cli({"add-file", "2", sound, "--json"});
  EXPECT_EQ(add.code, 5) << add.err;
  const Value result = parsed(add.out);
  const Value* added = result.find("added");
  EXPECT_TRUE(added && added->asBool() && !*added->asBool()) << add.out;
  EXPECT_EQ(textAt(result, "failure"), GetParam().failure);
  EXPECT_THAT(textAt(result, "message"), testing::HasSubstr(GetParam().message));
  EXPECT_THAT(add.err, testing::HasSubstr(GetParam().message));
  const bool switched = std::any_of(traffic().begin(), traffic().end(), [](const Entry& e) {
    return e.kind == Entry::Kind::in && e.text.starts_with("F0 52 00 00 31 09");
  });
  EXPECT_FALSE(switched) << "the device was asked to enter file transfer mode";
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, CliAddFileRefusal,
    testing::Values(
        AddRefusal{"NoSound",
                   [](const std::string& folder) {
                     const std::string path = folder + "/Notes.wav";
                     std::ofstream(path) << "a shopping list, not a sound\n";
                     return path;
                   },
                   "unreadable", "\"Notes.wav\" is not a sound the editor can read."},
        AddRefusal{"Silent",
                   [](const std::string& folder) {
                     const std::string path = folder + "/Quiet.wav";
                     writeWav(path, 48000, 1, 4800, 0);
                     return path;
                   },
                   "silent", "\"Quiet.wav\" is silent."},
        AddRefusal{"LargerThanTheCardsFreeSpace",
                   [](const std::string& folder) {
                     const std::string path = folder + "/Long.wav";
                     writeWav(path, 44100, 2, 44100 * 6, 8000);  // 6 s: 1.15 MB at 48 kHz
                     return path;
                   },
                   "doesNotFit", "\"Long.wav\" does not fit on the SD card"}),
    [](const auto& row) { return std::string(row.param.name); });

// Over JACK the device's ports do not say which USB device carries them, so the card
// could not be found: the addition is refused before the device is switched to file
// transfer mode, the result says so and what to do, and the exit code is a file's.
TEST_F(CliAndDevice, AddFileWhereTheCardCannotBeFoundSwitchesNothing) {
  startSim();
  const std::string sound = folder() + "/Rimshot.wav";
  writeWav(sound, 44100, 1, 4410, 8000);

  const CliRun add = cli({"add-file", "1", sound, "--json"});
  EXPECT_EQ(add.code, 5) << add.err;
  const Value result = parsed(add.out);
  EXPECT_EQ(textAt(result, "failure"), "cardNotFound");
  EXPECT_THAT(textAt(result, "advice"), testing::HasSubstr("Connect the editor to the Mirel's own ports"));
  const Value* still = result.find("stillInFileTransferMode");
  EXPECT_TRUE(still && still->asBool() && !*still->asBool()) << add.out;
  for (const Entry& e : traffic()) {
    EXPECT_FALSE(e.kind == Entry::Kind::in && e.text.starts_with("F0 52 00 00 31 09")) << e.text;
  }
}

TEST_F(CliAndDevice, MonitorsAsTrafficLogLinesUntilInterrupted) {
  startMax();
  const std::string out = folder() + "/cli.out";
  std::optional<test_support::ChildProcess> monitor;
  ASSERT_NO_FATAL_FAILURE(startMonitor(monitor));
  ::kill(monitor->pid(), SIGINT);
  ASSERT_TRUE(monitor->waitForExit(std::chrono::seconds(10)));
  EXPECT_TRUE(WIFEXITED(*monitor->status()) && WEXITSTATUS(*monitor->status()) == 0);

  std::vector<Entry> lines;
  std::istringstream text(fileText(out));
  for (std::string line; std::getline(text, line);) {
    const auto entry = parseEntry(line);
    ASSERT_TRUE(entry) << line;
    lines.push_back(*entry);
  }
  // "out" is what the program sent: the first is the identity request, and the device's
  // reply comes in.
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().isOut(kIdentityRequest)) << lines.front().text;
  EXPECT_TRUE(findFrom(lines, 0, [](const Entry& e) { return e.kind == Entry::Kind::in && e.text.starts_with("F0 7E 00 06 02"); }));
}

// The JACK server stands still under a running command (SIGSTOP): Ctrl-C and SIGTERM
// still end it within a second or two (the bound only tells a hang), its ports left to
// the server, which then waits for them for good: the test goes on with a new one.
TEST_F(CliAndDevice, EndsWithinSecondsOnASignalWhileTheJackServerStandsStill) {
  startMax();
  std::optional<test_support::ChildProcess> monitor;
  ASSERT_NO_FATAL_FAILURE(startMonitor(monitor));
  ASSERT_TRUE(server().pause());
  // The link notices: the keep-alive runs out, and the device is asked for again.
  ASSERT_TRUE(eventually([&] {
    return fileText(folder() + "/cli.log").find("Device keep alive message is timeout.") != std::string::npos;
  }));
  const std::optional<int> status = quit(*monitor, std::chrono::seconds(5));
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "monitor did not end within 5 s";
  EXPECT_NE(fileText(folder() + "/cli.log").find("The MIDI system does not answer: MIDI ports left open."),
            std::string::npos);
  renewServer();
}

}  // namespace
}  // namespace e2e
