/*
 * Checks which command lines parseCommandLine accepts, what it answers to the others, and what
 * helpText mentions. The rows of both tables go through parse, which lays the words out as main
 * would receive them. An accepted row is compared with the parsed options field by field, while a
 * refused one must leave the options empty and give an error containing the row's text. The
 * --replace option has a test of its own, because the accepted table expects it to be off.
 */
#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

// Takes its own copy of the words, since argv needs writable characters. The copy and the pointers
// into it die on return, so the result can't refer to them and must hold its own text.
ParsedCommandLine parse(std::vector<std::string> args) {
  // The program name has to go in before any pointer is taken: inserting moves the strings, and
  // pointers collected earlier would dangle.
  args.insert(args.begin(), "mirel-cli");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The size comes from args, not argv, so the closing null stays just outside the span: {"get"}
  // gives two entries, with the null after them.
  return parseCommandLine(std::span<char* const>(argv.data(), args.size()));
}

// Rows fill this by position and leave out trailing defaults. The three flags are all bool, so
// changing their order would still compile and silently alter the rows: TimeoutWithEquals writes
// three false values just to reach 3000.
struct Accepted {
  std::string name;
  std::vector<std::string> args;
  Command command;
  std::vector<std::string> arguments;
  bool json = false;
  bool force = false;
  bool dryRun = false;
  // Taken from the parser's own constant, so rows without --timeout follow a changed default.
  // Those with one count in milliseconds: "2.5" becomes 2500.
  std::int64_t timeoutMs = Options::kDefaultTimeout.count();
};

class AcceptedLine : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, GivesTheCommandItsArgumentsAndOptions) {
  const Accepted& row = GetParam();
  const ParsedCommandLine parsed = parse(row.args);
  // Has to stop the test here, because the lines below dereference the optional.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, row.command);
  EXPECT_EQ(parsed.options->arguments, row.arguments);
  EXPECT_EQ(parsed.options->json, row.json);
  EXPECT_EQ(parsed.options->force, row.force);
  EXPECT_EQ(parsed.options->dryRun, row.dryRun);
  EXPECT_FALSE(parsed.options->replace);
  EXPECT_EQ(parsed.options->timeout.count(), row.timeoutMs);
}

// "set" without a key and value is refused in the next table, yet "set --help" is accepted as help
// with no arguments. After "--" a leading dash no longer makes an option, and the "--" itself is
// not kept as an argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLine,
    testing::Values(
        Accepted{"Ports", {"ports"}, Command::ports, {}},
        Accepted{"GetAll", {"get"}, Command::get, {}},
        Accepted{"GetOneAsJson", {"get", "pad1.level", "--json"}, Command::get, {"pad1.level"}, true},
        Accepted{"OptionsBeforeTheCommand", {"--json", "--timeout", "2.5", "info"}, Command::info, {}, true, false,
                 false, 2500},
        Accepted{"TimeoutWithEquals", {"monitor", "--timeout=3"}, Command::monitor, {}, false, false, false, 3000},
        Accepted{"Set", {"set", "batteryType", "2"}, Command::set, {"batteryType", "2"}},
        Accepted{"BackupForced", {"backup", "--force", "a.json"}, Command::backup, {"a.json"}, false, true},
        Accepted{"RestoreDryRun", {"restore", "a.json", "--dry-run"}, Command::restore, {"a.json"}, false, false,
                 true},
        Accepted{"AddFile", {"add-file", "2", "Kick.flac"}, Command::addFile, {"2", "Kick.flac"}},
        Accepted{"AfterDoubleDashADashIsAName", {"backup", "--", "-odd.json"}, Command::backup, {"-odd.json"}},
        Accepted{"HelpWinsOverACommand", {"set", "--help"}, Command::help, {}},
        Accepted{"Version", {"-v"}, Command::version, {}}),
    [](const testing::TestParamInfo<Accepted>& row) { return row.param.name; });

struct Refused {
  std::string name;
  std::vector<std::string> args;
  std::string error;  // a part of the message
};

class RefusedLine : public testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, SaysWhy) {
  const ParsedCommandLine parsed = parse(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_THAT(parsed.error, testing::HasSubstr(GetParam().error));
}

// A wrong number of arguments is answered with the usage line of that command. The timeout rows
// sit at the edges of the range: 0 is already too low, and 3601 is one above the highest value
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    testing::Values(Refused{"NoCommand", {}, "No command"},
                    Refused{"UnknownCommand", {"frobnicate"}, "Unknown command \"frobnicate\""},
                    Refused{"UnknownOption", {"get", "--jsn"}, "Unknown option \"--jsn\""},
                    Refused{"SetWithoutValue", {"set", "batteryType"}, "mirel-cli set KEY VALUE"},
                    Refused{"GetTwoKeys", {"get", "a", "b"}, "mirel-cli get [KEY]"},
                    Refused{"BackupWithoutFile", {"backup"}, "mirel-cli backup FILE"},
                    Refused{"PortsWithArgument", {"ports", "x"}, "mirel-cli ports"},
                    Refused{"ForceOutsideBackup", {"restore", "a.json", "--force"}, "--force is for backup"},
                    Refused{"DryRunOutsideRestore", {"set", "a", "1", "--dry-run"}, "--dry-run is for restore"},
                    Refused{"ReplaceOutsideAddFile", {"set", "a", "1", "--replace"}, "--replace is for add-file"},
                    Refused{"AddFileWithoutFile", {"add-file", "2"}, "mirel-cli add-file PAD FILE [--replace]"},
                    Refused{"TimeoutMissing", {"info", "--timeout"}, "--timeout needs"},
                    Refused{"TimeoutZero", {"info", "--timeout", "0"}, "above 0"},
                    Refused{"TimeoutNegative", {"info", "--timeout=-1"}, "above 0"},
                    Refused{"TimeoutNotANumber", {"info", "--timeout", "soon"}, "\"soon\""},
                    Refused{"TimeoutTooLong", {"info", "--timeout", "3601"}, "up to 3600"},
                    Refused{"LogWithoutFile", {"info", "--log"}, "--log needs"}),
    [](const testing::TestParamInfo<Refused>& row) { return row.param.name; });

// The option stands between the command and its arguments, and must be lifted out without
// disturbing their order.
TEST(CommandLine, ReplaceGoesWithAddFile) {
  const ParsedCommandLine parsed = parse({"add-file", "--replace", "1", "Kick.wav"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(parsed.options->replace);
  EXPECT_EQ(parsed.options->arguments, (std::vector<std::string>{"1", "Kick.wav"}));
}

TEST(CliHelp, NamesEveryCommandAndExitCode) {
  const std::string help = helpText();
  for (const char* word : {"ports", "info", "get [KEY]", "set KEY VALUE", "backup FILE", "restore FILE", "add-file PAD FILE", "monitor",
                           "--json", "--timeout", "pad1.level", "aux.BUS.CHANNEL", "efx.hall.decay"}) {
    EXPECT_THAT(help, testing::HasSubstr(word));
  }
  // A new exit code has to be added to this list by hand. The line break and two spaces before the
  // number, and the space after it, tie it to the start of its own line, so a digit inside 3600
  // can't pass for a code.
  for (int code : {kExitDone, kExitUsage, kExitNoDevice, kExitDeviceFailed, kExitFileFailed, kExitInterrupted}) {
    EXPECT_THAT(help, testing::HasSubstr("\n  " + std::to_string(code) + " ")) << code;
  }
}

}  // namespace
}  // namespace cli
