// When mirel-sim runs its commands: the script's and typed lines on the device's clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/control/command_interpreter.h"
#include "sim/control/command_scheduler.h"
#include "sim/control/script.h"
#include "sim/responder/session.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class CommandSchedulerTest : public testing::Test {
 protected:
  void script(const std::string& text) {
    std::string error;
    auto parsed = parseScript(text, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    scheduler.setScript(std::move(*parsed));
  }
  // The lines the scheduler printed since the last call.
  std::vector<std::string> printed() {
    // Reads all that was printed, then empties the stream, so each check sees only the lines since
    // the one before it.
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    out.str("");
    return lines;
  }

  // Members are built in the order of declaration: the scheduler takes the responder, the
  // interpreter and the stream, so it has to come last.
  Session device;
  CommandInterpreter commands{device.device(), device.responder()};
  std::ostringstream out;
  CommandScheduler scheduler{device.responder(), commands, out};
};

TEST_F(CommandSchedulerTest, ACommandRunsAtItsOwnTimeHoweverLateTheCallerComes) {
  // +300 counts from the line before, giving 1300. The single jump to 5000 must still run both
  // commands at 1000 and 1300 and leave the clock at 5000.
  script("@1000 press 0\n+300 release 0\n");
  EXPECT_TRUE(scheduler.advanceTo(999));
  EXPECT_THAT(printed(), IsEmpty());
  EXPECT_TRUE(scheduler.advanceTo(5000));
  EXPECT_THAT(printed(), ElementsAre(HasSubstr("[1000 ms] press 0:"), HasSubstr("[1300 ms] release 0:")));
  EXPECT_EQ(device.responder().now(), 5000);
}

TEST_F(CommandSchedulerTest, TypedLinesRunNowOrAtTheirTimeInOrderWithTheScript) {
  script("@2000 release 2\n");
  scheduler.advanceTo(1000);
  // +1000 counts from the clock, now at 1000. Of two commands due at 2000 the script's runs first.
  // The one for 10 is already past and runs at the current time, so it prints 1000 and not 10.
  EXPECT_TRUE(scheduler.typed("+1000 press 1"));   // due at 2000, with the script's line
  EXPECT_TRUE(scheduler.typed("@1500 press 0"));   // at 1500
  EXPECT_TRUE(scheduler.typed("@10 release 3"));   // passed: the next advance runs it
  EXPECT_TRUE(scheduler.typed("# a comment"));
  EXPECT_THAT(printed(), IsEmpty());
  scheduler.advanceTo(2500);
  EXPECT_THAT(printed(), ElementsAre(HasSubstr("[1000 ms] release 3:"), HasSubstr("[1500 ms] press 0:"),
                                     HasSubstr("[2000 ms] release 2:"), HasSubstr("[2000 ms] press 1:")));
}

TEST_F(CommandSchedulerTest, ATypedLineBeyondTheClockNeverRuns) {
  scheduler.advanceTo(1000);
  // Adding this to a clock of 1000 does not fit in 64 bits. The time must stop at the largest
  // value; wrapped round to a negative one, it would be due at once.
  EXPECT_TRUE(scheduler.typed("+9223372036854775807 press 0"));
  EXPECT_TRUE(scheduler.advanceTo(2000));
  EXPECT_THAT(printed(), IsEmpty());
  // With nothing else due, the wake is 500 ms after the clock's 2000, so the command that never
  // comes does not count.
  EXPECT_EQ(scheduler.nextWake(), 2500);
}

TEST_F(CommandSchedulerTest, ALineWithoutATimeRunsAtOnceAndSaysOnlyWhatTheCommandSays) {
  scheduler.advanceTo(700);
  EXPECT_TRUE(scheduler.typed("press 9"));
  EXPECT_TRUE(scheduler.typed("+soon press 0"));
  const auto lines = printed();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], testing::StartsWith("error: "));
  EXPECT_THAT(lines[1], testing::StartsWith("error: "));
  EXPECT_THAT(lines[0], testing::Not(HasSubstr("ms]")));
}

TEST_F(CommandSchedulerTest, QuitStopsEverythingAfterIt) {
  script("@100 quit\n@200 press 0\n");
  EXPECT_FALSE(scheduler.advanceTo(1000));
  EXPECT_THAT(printed(), ElementsAre(HasSubstr("[100 ms] quit: bye")));
  EXPECT_TRUE(scheduler.stopped());
  // The clock stays at the time of the quit instead of going on to the 1000 asked for.
  EXPECT_EQ(device.responder().now(), 100);
  EXPECT_FALSE(scheduler.typed("press 0"));
  EXPECT_THAT(printed(), IsEmpty());

  // A fresh scheduler, as the first is stopped already: a typed quit must end it just as a
  // scripted one does.
  Session other;
  CommandInterpreter otherCommands{other.device(), other.responder()};
  CommandScheduler typedQuit{other.responder(), otherCommands, out};
  EXPECT_FALSE(typedQuit.typed("quit"));
  EXPECT_FALSE(typedQuit.advanceTo(10));
}

TEST_F(CommandSchedulerTest, TheNextWakeIsTheFirstCommandOrDeviceEventAndNeverPast) {
  EXPECT_EQ(scheduler.nextWake(500), 500);  // idle: keep the clock level
  script("@300 status\n");
  // The argument is the longest wait counted from the clock. At 0 the script's 300 comes before
  // 500; at 400 the typed +50 gives 450, before 900.
  EXPECT_EQ(scheduler.nextWake(500), 300);
  scheduler.advanceTo(400);
  EXPECT_TRUE(scheduler.typed("+50 status"));
  EXPECT_EQ(scheduler.nextWake(500), 450);
  scheduler.advanceTo(450);
  device.device().pressPad(0);  // the pad plays its file, then stops on its own
  ASSERT_TRUE(device.responder().nextDue().has_value());
  // The wait allowed is far longer than the file plays, so the device's own event decides the
  // answer.
  EXPECT_EQ(scheduler.nextWake(1'000'000), *device.responder().nextDue());
  EXPECT_GE(scheduler.nextWake(0), device.responder().now());
}

}  // namespace
}  // namespace sim
