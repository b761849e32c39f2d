/*
 * Feeds lists of words to commandLineRequest and compares the request that comes back. Each row of
 * the table runs as a test of its own under the row's name, and a plain test looks for both option
 * words in the help text.
 */
#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

struct Case {
  std::string name;
  std::vector<std::string> args;
  CommandLineRequest request;
};

class CommandLine : public testing::TestWithParam<Case> {};

// Only --version and --help are the editor's; Qt's own options start the editor.
TEST_P(CommandLine, AsksForWhatItsWordsSay) {
  std::vector<std::string> args{"mirel-editor"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so `args` must be complete before this loop and
  // stay unchanged after it.
  for (auto& a : args) argv.push_back(a.data());
  // The list ends in a null, as main's argv does; the span counts args.size() entries and so
  // leaves it out.
  argv.push_back(nullptr);
  EXPECT_EQ(commandLineRequest(std::span<char* const>(argv.data(), args.size())), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    testing::Values(Case{"Nothing", {}, CommandLineRequest::run},
                    Case{"Version", {"--version"}, CommandLineRequest::printVersion},
                    Case{"ShortHelp", {"-h"}, CommandLineRequest::printHelp},
                    Case{"QtOptionThenHelp", {"-platform", "offscreen", "--help"}, CommandLineRequest::printHelp},
                    Case{"QtOptionsOnly", {"-platform", "offscreen"}, CommandLineRequest::run}),
    [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

// The table's tests are registered as Lines/CommandLine, so this plain test can share the suite
// name.
TEST(CommandLine, HelpNamesBothWords) {
  EXPECT_THAT(helpText(), testing::HasSubstr("--version"));
  EXPECT_THAT(helpText(), testing::HasSubstr("--help"));
}

}  // namespace
}  // namespace app
