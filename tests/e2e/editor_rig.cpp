/*
 * Runs the editor and the simulated device as child processes, and turns what they write to files
 * into data that tests can poll. The suite setup makes the bus, the JACK server and the
 * port-listing client once; each test then gets its own folder, client name, logind and file
 * followers, which startSim() and startEditor() rely on. Traffic and editor log lines go from file
 * to follower to a growing vector, read again on each poll. Teardown ends the editor before the
 * simulator, then waits for their ports to go, because the next test uses the same server.
 */
#include "e2e/editor_rig.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace e2e {
namespace {

// The editor opens its ports on JACK clients named so (the plug-in's port naming).
constexpr std::string_view kEditorClient = "ferry";

// Reads the whole file and returns its last `lines` lines: with 50 lines and a limit of 40, output
// starts at index 10. The size is compared before subtracting because the unsigned difference
// would wrap for a shorter file. A file that can't be opened gives an empty string.
std::string tail(const std::string& path, std::size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::ostringstream out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out << all[i] << "\n";
  return out.str();
}

// Takes a raw wait status, not an exit code, so the value has to go through the wait macros.
std::string describeStatus(const std::optional<int>& status) {
  if (!status) return "unknown";
  if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
  return "exit code " + std::to_string(WEXITSTATUS(*status));
}

}  // namespace

std::unique_ptr<jack_test::JackServer> EditorAndDevice::server_;
std::unique_ptr<jack_midi::Client> EditorAndDevice::ports_;
std::unique_ptr<dbus_test::PrivateSystemBus> EditorAndDevice::bus_;

// Reads from `offset_` to the end and keeps an unfinished last line in `partial_`. If "ab\ncd" has
// been appended, this returns "ab" and keeps "cd"; once "e\n" follows, the next call returns
// "cde". A file that doesn't exist yet gives no lines and leaves the offset alone, so following
// may begin before the writer starts.
std::vector<std::string> FollowedFile::newLines() {
  std::ifstream in(path_, std::ios::binary);
  std::vector<std::string> lines;
  if (!in) return lines;
  in.seekg(static_cast<std::streamoff>(offset_));
  std::ostringstream rest;
  rest << in.rdbuf();
  const std::string added = rest.str();
  offset_ += added.size();
  partial_ += added;
  std::size_t start = 0;
  for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', start)) {
    lines.push_back(partial_.substr(start, end - start));
    start = end + 1;
  }
  partial_.erase(0, start);
  return lines;
}

void EditorAndDevice::SetUpTestSuite() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Every program started from here uses this bus as the system bus: no test ever
  // reaches the computer's own logind.
  bus_ = std::make_unique<dbus_test::PrivateSystemBus>();
  // A server that didn't come up is still kept, so SetUp() can report its error; `ports_` then
  // stays null, which is why SetUp() checks the server first.
  server_ = jack_test::JackServer::start();
  // One client lists the ports for the whole program (see tests/support/jack).
  if (server_->running()) ports_ = jack_midi::Client::open("e2e-ports");
}

void EditorAndDevice::TearDownTestSuite() {
  ports_.reset();  // before the server goes
  server_.reset();
  bus_.reset();
}

void EditorAndDevice::SetUp() {
  ASSERT_TRUE(server_->running()) << server_->error();
  ASSERT_NE(ports_, nullptr);
  ASSERT_FALSE(bus_->address().empty()) << bus_->failure();
  logind_.emplace(bus_->address(), dbus_test::FakeLogind::Locks::granted);
  ASSERT_TRUE(logind_->failure().empty()) << logind_->failure();

  // The process id separates test programs running at once, the count separates tests within one:
  // the second test of process 4242 gets "MirelE2E4242x2".
  static int count = 0;
  ++count;
  client_ = "MirelE2E" + std::to_string(::getpid()) + "x" + std::to_string(count);
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Parameterized tests have slashes in their names, which would otherwise become nested folders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  folder_ = (std::filesystem::temp_directory_path() / ("mirel-e2e-" + std::to_string(::getpid())) / name).string();
  std::filesystem::create_directories(folder_);
  trafficFile_.emplace(folder_ + "/traffic.jsonl");
  editorFile_.emplace(folder_ + "/editor.log");
}

void EditorAndDevice::TearDown() {
  // A test that failed while it held the server still lets it go on.
  server_->resume();
  if (editor_) {
    // Has to come before stop(), after which an editor that ended by itself could no longer be
    // told from one that was stopped.
    EXPECT_FALSE(editor_->exited()) << "the editor ended by itself: " << describeStatus(editor_->status());
    // SIGTERM ends it as closing its window does, its ports closed (a JACK client that
    // dies with open ports stalls the server).
    editor_->stop();
    const auto status = editor_->status();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the editor did not end cleanly: " << describeStatus(status);
    editor_.reset();
  }
  if (sim_) {
    sim_->write("quit\n");
    EXPECT_TRUE(sim_->waitForExit(std::chrono::seconds(10))) << "mirel-sim did not quit";
    sim_.reset();
  }
  // The server removes the clients of a program that has ended; the next test must not
  // find this one's ports.
  EXPECT_TRUE(eventually([&] { return midiPorts(client_).empty() && editorPorts().empty(); }))
      << testing::PrintToString(midiPorts(""));
  logind_.reset();
  // The expectations above count too, so an unclean shutdown also keeps the files and prints the
  // logs.
  if (HasFailure()) {
    std::cerr << tails() << "(all files in " << folder_ << ")\n";
  } else {
    // With an error code, a failed removal doesn't throw out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void EditorAndDevice::startSim(const SimStart& start) {
  std::vector<std::string> argv{MIREL_SIM_PATH, "--midi", "jack", "--client-name", client_, "--log", trafficFile_->path()};
  argv.insert(argv.end(), start.options.begin(), start.options.end());
  if (!start.script.empty()) {
    const std::string script = folder_ + "/sim.script";
    // The stream closes at the end of this block, so the script is fully written before the
    // simulator starts.
    std::ofstream out(script);
    for (const auto& line : start.script) out << line << "\n";
    argv.insert(argv.end(), {"--script", script});
  }
  test_support::ChildProcess::Options options;
  options.outputFile = folder_ + "/sim.out";
  // sim() and the "quit" in TearDown() write to this pipe.
  options.inputPipe = true;
  options.deathSignal = SIGKILL;
  sim_ = test_support::ChildProcess::start(argv, options);
  ASSERT_TRUE(sim_.has_value());
  ASSERT_TRUE(eventually([&] { return midiPorts(client_).size() == 2; })) << tail(folder_ + "/sim.out", 20);
}

// Returns once the process is started, without waiting for its ports; initializes() does the
// waiting.
void EditorAndDevice::startEditor() {
  test_support::ChildProcess::Options options;
  options.outputFile = editorFile_->path();
  options.deathSignal = SIGKILL;
  editor_ = test_support::ChildProcess::start({MIREL_EDITOR_PATH}, options);
  ASSERT_TRUE(editor_.has_value());
}

// A child that outlives `limit` is killed and waited for again, but yields no status, so callers
// can tell a forced end from an exit.
std::optional<int> EditorAndDevice::quit(test_support::ChildProcess& child, std::chrono::milliseconds limit) {
  ::kill(child.pid(), SIGTERM);
  if (child.waitForExit(limit)) return child.status();
  ::kill(child.pid(), SIGKILL);
  child.waitForExit(std::chrono::seconds(5));
  return std::nullopt;
}

// Clearing `editor_` makes TearDown() skip its own checks of the editor, so the test must judge
// the returned status. None also means that no editor was running.
std::optional<int> EditorAndDevice::quitEditor(std::chrono::milliseconds limit) {
  if (!editor_) return std::nullopt;
  const std::optional<int> status = quit(*editor_, limit);
  editor_.reset();
  return status;
}

void EditorAndDevice::renewServer() {
  if (sim_) {
    ::kill(sim_->pid(), SIGKILL);
    sim_->waitForExit(std::chrono::seconds(5));
    sim_.reset();
  }
  server_.reset();
  // The listing client is kept for the next one of its name: it must know first that
  // its server has gone (the new one may have the same name).
  EXPECT_TRUE(eventually([&] { return ports_->gone(); }, std::chrono::seconds(10)));
  ports_.reset();
  server_ = jack_test::JackServer::start();
  ASSERT_TRUE(server_->running()) << server_->error();
  ports_ = jack_midi::Client::open("e2e-ports");
  ASSERT_NE(ports_, nullptr);
}

void EditorAndDevice::sim(const std::string& command) { ASSERT_TRUE(sim_ && sim_->write(command + "\n")); }

bool EditorAndDevice::eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return jack_test::JackServer::waitUntil(condition, limit);
}

// Entries are only ever appended, so an index taken earlier stays valid as a `from`, while a
// reference to an entry may dangle after the next call. An unreadable line fails the test without
// stopping it and is left out.
const std::vector<Entry>& EditorAndDevice::traffic() {
  for (const std::string& line : trafficFile_->newLines()) {
    if (auto entry = parseEntry(line)) {
      traffic_.push_back(std::move(*entry));
    } else {
      ADD_FAILURE() << "not a traffic log line: " << line;
    }
  }
  return traffic_;
}

const std::vector<std::string>& EditorAndDevice::editorLog() {
  for (std::string& line : editorFile_->newLines()) editorLog_.push_back(std::move(line));
  return editorLog_;
}

std::size_t EditorAndDevice::editorLines(std::string_view prefix) {
  std::size_t count = 0;
  for (const std::string& line : editorLog()) {
    if (std::string_view(line).substr(0, prefix.size()) == prefix) ++count;
  }
  return count;
}

// The order is checked even after a timeout, so a missing or misplaced step is reported before a
// shortage of keep-alives.
testing::AssertionResult EditorAndDevice::initializes(std::size_t from, int keepAlives, std::size_t* end) {
  const bool done = eventually([&] {
    const auto& log = traffic();
    if (!initializationDone(log, from)) return false;
    const auto acks = findAll(log, from, [](const Entry& e) { return e.isOut(kKeepAliveAck); });
    return acks.size() >= static_cast<std::size_t>(keepAlives);
  });
  const testing::AssertionResult inOrder = initializedInOrder(traffic(), from, end);
  if (!inOrder) return inOrder;
  if (!done) return testing::AssertionFailure() << "fewer than " << keepAlives << " keep-alives were acknowledged";
  return testing::AssertionSuccess();
}

std::vector<std::string> EditorAndDevice::editorPorts() const { return midiPorts(kEditorClient); }

// Matches anywhere in the port name; an empty string matches every port, which TearDown() uses to
// print them all.
std::vector<std::string> EditorAndDevice::midiPorts(std::string_view containing) const {
  std::vector<std::string> found;
  for (const std::string& name : ports_->ports(jack_midi::Client::Kind::all)) {
    if (name.find(containing) != std::string::npos) found.push_back(name);
  }
  return found;
}

// Reads the files afresh, so lines already taken by traffic() or editorLog() appear here too.
std::string EditorAndDevice::tails() {
  std::ostringstream out;
  out << "--- editor log (last lines)\n" << tail(editorFile_->path(), 40);
  out << "--- traffic log (last lines)\n" << tail(trafficFile_->path(), 40);
  out << "--- mirel-sim output (last lines)\n" << tail(folder_ + "/sim.out", 10);
  return out.str();
}

}  // namespace e2e
