// The editor and a simulated device as whole programs on a private JACK server: start-up,
// the device's own reports, unplugging, sleep and wake, a device that falls silent, and
// devices that misbehave or are refused.
#include <sys/wait.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/editor_rig.h"
#include "e2e/traffic.h"
#include "support/bytes.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kAnyDialog = "Show dialog ";
constexpr std::string_view kNoSdCard = R"(Show dialog "No SD Card": Please insert SD card.)";
constexpr std::string_view kKeepAliveTimeout = "Device keep alive message is timeout. Try to reinitialize.";

bool isEditorMessage(const Entry& e) { return e.kind == Entry::Kind::in; }

// The editor's messages from `from` on that are not keep-alives.
std::vector<std::string> otherThanKeepAlives(const std::vector<Entry>& log, std::size_t from) {
  std::vector<std::string> found;
  for (const std::size_t i : findAll(log, from, isEditorMessage)) {
    if (log[i].text != kKeepAlive) found.push_back("t=" + std::to_string(log[i].t) + " " + log[i].text);
  }
  return found;
}

std::size_t keepAliveAcks(const std::vector<Entry>& log, std::size_t from = 0) {
  return findAll(log, from, [](const Entry& e) { return e.isOut(kKeepAliveAck); }).size();
}

// --- Start-up ---------------------------------------------------------------------------

struct Model {
  std::string name;
  std::vector<std::string> simOptions;
  friend void PrintTo(const Model& row, std::ostream* out) { *out << row.name; }
};

class StartUp : public EditorAndDevice, public testing::WithParamInterface<Model> {};

TEST_P(StartUp, InitializesInTheDevicesOrderThenKeepsAliveAbout500MsAfterEachAcknowledgement) {
  startSim({GetParam().simOptions, {}});
  const long started = static_cast<long>(std::time(nullptr));
  startEditor();
  std::size_t end = 0;
  ASSERT_TRUE(initializes(0, 4, &end));
  EXPECT_TRUE(sentLocalTime(traffic(), 0, started, 30));
  // Then only keep-alives, each about 500 ms after the acknowledgement of the one before.
  EXPECT_EQ(otherThanKeepAlives(traffic(), end), std::vector<std::string>{});
  EXPECT_TRUE(allWithin(keepAlivePauses(traffic(), end), kPauseMin, kPauseMax));
  EXPECT_EQ(editorLines("DeviceKeepAliveService: isEnabled = true"), 1u);
  EXPECT_EQ(editorLines(kAnyDialog), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, StartUp,
                         testing::Values(Model{"Mirel", {}}, Model{"MirelMax", {"--model", "mirelMax"}}),
                         test_support::RowName());

// --- What the device reports on its own ------------------------------------------------

// A change made on the device and the line the editor logs when it takes it in.
struct DeviceReport {
  std::string command;
  std::string editorLine;  // the start of the line
};

TEST_F(EditorAndDevice, DeviceReportsReachTheEditorWhichSendsNothingBackButAnswersTheVersionRequestAtOnce) {
  const std::vector<DeviceReport> reports{
      {"set batteryType 1", "Receive parameter change: "},
      {"set efxParam 2 30", "Receive advanced patch data dump: "},
      {"set efxParam 2 31 change", "Receive parameter change: "},
      {"set auxPrePost 1 3 post", "Receive advanced patch data dump: "},
      {"set auxPrePost 0 2 post change", "Receive parameter change: "},
      {"press 0", "Receive advanced patch data dump: "},
      {"error 13", std::string(kNoSdCard)},
  };
  startSim();
  startEditor();
  std::size_t end = 0;
  ASSERT_TRUE(initializes(0, 1, &end));
  for (const DeviceReport& report : reports) {
    SCOPED_TRACE(report.command);
    const std::size_t before = editorLines(report.editorLine);
    sim(report.command);
    ASSERT_TRUE(eventually([&] { return editorLines(report.editorLine) > before; }));
  }

  sim("send " + std::string(kVersionRequest));
  std::optional<std::size_t> answer;
  ASSERT_TRUE(eventually([&] {
    const auto request = findFrom(traffic(), end, [](const Entry& e) { return e.isOut(kVersionRequest); });
    if (request) {
      answer = findFrom(traffic(), *request, [](const Entry& e) {
        return e.kind == Entry::Kind::in && e.text.starts_with(kVersionReport);
      });
    }
    return answer.has_value();
  }));
  // Two more keep-alives: time for anything the editor would send back.
  ASSERT_TRUE(eventually([&] { return keepAliveAcks(traffic(), *answer) >= 2; }));

  const auto& log = traffic();
  const auto request = findFrom(log, end, [](const Entry& e) { return e.isOut(kVersionRequest); });
  EXPECT_LE(log[*answer].t - log[*request].t, kAtOnceMax);
  EXPECT_EQ(otherThanKeepAlives(log, end), std::vector<std::string>{"t=" + std::to_string(log[*answer].t) + " " +
                                                                     log[*answer].text});
  EXPECT_TRUE(allWithin(keepAlivePauses(log, end), kPauseMin, kPauseMax));
  EXPECT_EQ(editorLines(kKeepAliveTimeout), 0u);
}

// --- The link comes and goes -------------------------------------------------------------

TEST_F(EditorAndDevice, UnpluggedForThreeSecondsAndPluggedInAgainIsInitializedAnew) {
  startSim();
  startEditor();
  ASSERT_TRUE(initializes(0, 1));
  sim("unplug");
  sim("+3000 replug");
  std::optional<std::size_t> back;
  ASSERT_TRUE(eventually([&] {
    back = findFrom(traffic(), 0, [](const Entry& e) { return e.isEvent("ports-back"); });
    return back.has_value();
  }));
  EXPECT_GE(editorLines("Lost connection with connected device."), 1u);
  EXPECT_TRUE(initializes(*back, 2));
  EXPECT_EQ(editorLines(kAnyDialog), 0u);
}

// Back within 300 ms, under the same port names: the MIDI system's news shows the
// ports went, where a once-a-second count of them would not.
TEST_F(EditorAndDevice, ReplugWithinASecondIsSeenAndInitializedAnew) {
  startSim();
  startEditor();
  ASSERT_TRUE(initializes(0, 1));
  sim("unplug");
  sim("+300 replug");
  std::optional<std::size_t> back;
  ASSERT_TRUE(eventually([&] {
    back = findFrom(traffic(), 0, [](const Entry& e) { return e.isEvent("ports-back"); });
    return back.has_value();
  }));
  EXPECT_TRUE(initializes(*back, 2));
  EXPECT_EQ(editorLines("Lost connection with connected device."), 1u);
  EXPECT_EQ(editorLines(kKeepAliveTimeout), 0u) << "seen through the port news, not by the keep-alive giving up";
  EXPECT_EQ(editorLines(kAnyDialog), 0u);
}

TEST_F(EditorAndDevice, SleepClosesThePortsAndWakeInitializesAnew) {
  startSim();
  startEditor();
  ASSERT_TRUE(initializes(0, 1));
  // The sleep/wake plug-in asks for its lock once it listens for the signal.
  ASSERT_TRUE(eventually([&] { return logind().requests().size() == 1; }));
  ASSERT_EQ(editorPorts().size(), 2u);

  ASSERT_TRUE(bus().emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([&] { return editorPorts().empty() && editorLines("Disconnect target device(") == 1; }))
      << testing::PrintToString(editorPorts());
  EXPECT_EQ(editorLines("App in onSleep."), 1u);
  const std::size_t asleep = traffic().size();

  ASSERT_TRUE(bus().emitPrepareForSleep(false));
  // Nothing went out while asleep: the next message is the new identity request.
  EXPECT_TRUE(initializes(asleep, 2));
  EXPECT_EQ(editorPorts().size(), 2u);
  EXPECT_EQ(editorLines("Receive AppLifecycleState.resumed notification. Try to reconnect midi device."), 1u);
  EXPECT_EQ(editorLines(kAnyDialog), 0u);
}

TEST_F(EditorAndDevice, ASilentDeviceGetsSixKeepAlivesAboutOneSecondApartThenANewIdentityRequest) {
  startSim();
  startEditor();
  std::size_t end = 0;
  ASSERT_TRUE(initializes(0, 2, &end));
  sim("fault silent on");
  std::optional<std::size_t> identity;
  ASSERT_TRUE(eventually(
      [&] {
        identity = findFrom(traffic(), end, [](const Entry& e) { return e.isIn(kIdentityRequest); });
        return identity.has_value();
      },
      20s));

  // The attempts: the keep-alives after the last one the device acknowledged.
  const auto& log = traffic();
  std::size_t lastAck = end;
  for (std::size_t i = end; i < *identity; ++i) {
    if (log[i].isOut(kKeepAliveAck)) lastAck = i;
  }
  std::vector<std::size_t> attempts;
  for (std::size_t i = lastAck; i < *identity; ++i) {
    if (log[i].isIn(kKeepAlive)) attempts.push_back(i);
  }
  EXPECT_EQ(attempts.size(), 6u);
  // Each attempt's time limit (1000 ms) runs out before the next, and before the new
  // identity request.
  attempts.push_back(*identity);
  EXPECT_TRUE(allWithin(spacings(log, attempts), kRetryMin, kRetryMax));
  EXPECT_EQ(editorLines(kKeepAliveTimeout), 6u);

  // Answering again, the device is initialized anew.
  sim("fault silent off");
  EXPECT_TRUE(initializes(*identity, 1));
  EXPECT_EQ(editorLines(kAnyDialog), 0u);
}

// --- A JACK server that stops answering ---------------------------------------------------

// A second or two; the bound only tells a hang (the editor waited for the server).
constexpr auto kQuitsWithin = 5s;
constexpr std::string_view kPortsLeftOpen = "The MIDI system does not answer: MIDI ports left open.";

// The server stands still (SIGSTOP) while the computer sleeps and wakes: the ports
// close and open again once it runs again, and the device is initialized anew.
TEST_F(EditorAndDevice, SleepAndWakeWhileTheJackServerStandsStillInitializeAnewOnceItRuns) {
  startSim();
  startEditor();
  ASSERT_TRUE(initializes(0, 1));
  ASSERT_TRUE(eventually([&] { return logind().requests().size() == 1; }));

  ASSERT_TRUE(server().pause());
  ASSERT_TRUE(bus().emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([&] { return editorLines("App in onSleep.") == 1; }));
  ASSERT_TRUE(bus().emitPrepareForSleep(false));
  ASSERT_TRUE(eventually([&] { return editorLines("Receive AppLifecycleState.resumed notification.") == 1; }));
  const std::size_t stalled = traffic().size();
  ASSERT_TRUE(server().resume());

  EXPECT_TRUE(initializes(stalled, 2));
  EXPECT_EQ(editorLines("Disconnect target device("), 1u);
  EXPECT_EQ(editorPorts().size(), 2u);
  EXPECT_EQ(editorLines(kPortsLeftOpen), 0u);
}

// Quitting (SIGTERM, as the session ending does) while the server stands still takes a
// second or two, however long the server stalls: the ports the editor cannot close are
// left to the server (a synchronous one then waits for them for good, so the test goes
// on with a new server).
TEST_F(EditorAndDevice, QuitsWithinSecondsWhileTheJackServerStandsStill) {
  startSim();
  startEditor();
  ASSERT_TRUE(initializes(0, 1));
  ASSERT_TRUE(server().pause());
  // The link notices: the keep-alive runs out, and the device is asked for again.
  ASSERT_TRUE(eventually([&] { return editorLines(kKeepAliveTimeout) >= 1; }));
  const std::optional<int> status = quitEditor(kQuitsWithin);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "the editor did not end within " << kQuitsWithin.count() << " s";
  EXPECT_EQ(editorLines(kPortsLeftOpen), 1u);
  renewServer();
}

// --- Devices that misbehave ---------------------------------------------------------------

// Noise on the device's output that the editor must step over.
struct Noise {
  std::string name;
  std::vector<std::string> fromTheStart;     // simulator commands run before the editor starts
  std::vector<std::string> onceInitialized;  // … and once the device is initialized
  friend void PrintTo(const Noise& row, std::ostream* out) { *out << row.name; }
};

class NoisyDevice : public EditorAndDevice, public testing::WithParamInterface<Noise> {};

TEST_P(NoisyDevice, IsInitializedAndItsOwnErrorStillReachesTheScreen) {
  startSim({{}, GetParam().fromTheStart});
  startEditor();
  std::size_t end = 0;
  ASSERT_TRUE(initializes(0, 1, &end));
  for (const std::string& command : GetParam().onceInitialized) sim(command);
  // The device's error comes right after the noise.
  sim("error 13");
  ASSERT_TRUE(eventually([&] { return editorLines(kNoSdCard) == 1; }));
  const std::size_t acks = keepAliveAcks(traffic());
  ASSERT_TRUE(eventually([&] { return keepAliveAcks(traffic()) >= acks + 2; }));
  EXPECT_EQ(otherThanKeepAlives(traffic(), end), std::vector<std::string>{});
  EXPECT_EQ(editorLines(kKeepAliveTimeout), 0u);
  EXPECT_EQ(editorLines(kAnyDialog), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Noise, NoisyDevice,
    testing::Values(Noise{"StrayBytesBeforeEveryMessage", {"fault garbage bytes"}, {}},
                    Noise{"ShortMessagesBeforeEveryMessage", {"fault garbage short"}, {}},
                    Noise{"UnterminatedSysExBeforeEveryMessage", {"fault garbage sysex"}, {}},
                    Noise{"AnUnterminatedSysExBetweenReplies", {}, {"send unterminated"}}),
    test_support::RowName());

// A device the editor must refuse, and what the user is told.
struct Refusal {
  std::string name;
  SimStart start;
  std::size_t identityRequests;
  std::string dialog;
  friend void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }
};

class RefusedDevice : public EditorAndDevice, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedDevice, ShowsWhyAndAsksForNothingElse) {
  startSim(GetParam().start);
  startEditor();
  ASSERT_TRUE(eventually([&] { return editorLines(GetParam().dialog) == 1; }, 20s));
  const auto& log = traffic();
  const auto identity = findAll(log, 0, [](const Entry& e) { return e.isIn(kIdentityRequest); });
  EXPECT_EQ(identity.size(), GetParam().identityRequests);
  EXPECT_TRUE(allWithin(spacings(log, identity), kRetryMin, kRetryMax));
  // Only identity requests, and the answers to the device's version requests.
  for (const std::size_t i : findAll(log, 0, isEditorMessage)) {
    EXPECT_TRUE(log[i].text == kIdentityRequest || log[i].text.starts_with(kVersionReport)) << log[i].text;
  }
  EXPECT_EQ(editorLines(kAnyDialog), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedDevice,
    testing::Values(
        Refusal{"ForeignMaker",
                {{}, {"fault foreign-identity on"}},
                6,
                R"(Show dialog "Invalid Device": Please check that the Mirel is connected to this computer via USB cable.)"},
        Refusal{"OldFirmware",
                {{"--firmware", "0110"}, {}},
                1,
                R"(Show dialog "Firmware Too Old": Firmware version is too old.\nPlease update the Mirel firmware.)"}),
    test_support::RowName());

}  // namespace
}  // namespace e2e
