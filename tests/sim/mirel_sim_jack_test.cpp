// mirel-sim itself, on a real JACK server: its ports, its answers, unplug and replug,
// its script and its traffic log. Real time is waited for here, always with a bound.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>

#include "jack_midi/jack_midi_client.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"
#include "sim_bytes.h"

namespace sim_test {
namespace {

using testing::HasSubstr;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return jack_test::JackServer::waitUntil(condition, limit);
}

// Lists the JACK MIDI ports. One client does all the looking, for the whole suite:
// clients opened and closed while another client starts up can leave the new one out
// of the server's processing, its port connected but never fed.
class PortLister {
 public:
  PortLister() : client_(jack_midi::Client::open("sim-test-ports")) {}

  // The full names ("client:port") of the MIDI ports whose names contain `text`.
  std::vector<std::string> midiPorts(const std::string& text) const {
    std::vector<std::string> names;
    if (!client_) return names;
    for (const std::string& name : client_->ports(jack_midi::Client::Kind::all)) {
      if (name.find(text) != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // Whether the server still has a client of the simulator called `client`.
  bool hasSimClient(const std::string& client) const {
    if (!client_) return false;
    for (const std::string& name : {client, client + "-01", client + "-probe"}) {
      if (client_->hasClient(name)) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<jack_midi::Client> client_;
};

const std::string kIdentityRequest = "F0 7E 00 06 01 F7";
const std::string kIdentityReply = "F0 7E 00 06 02 52 72 00 0B 00 30 31 31 31 F7";
const std::string kVersionRequest = "F0 52 00 00 46 05 F7";

// The editor's end of the cable: a JACK MIDI client connected to the simulator's ports
// (jack_midi, whose ports open and close safely).
class EditorEnd {
 public:
  EditorEnd() : client_(jack_midi::Client::open("sim-test-editor")) {}
  ~EditorEnd() { disconnect(); }

  // Connects to the ports whose names contain `client` and `inputWord` / `outputWord`
  // (the simulator's output is this end's input).
  bool connect(const std::string& client, const std::string& inputWord, const std::string& outputWord) {
    disconnect();
    if (!client_) return false;
    const auto source = find(jack_midi::Client::Kind::sources, client, inputWord);
    const auto destination = find(jack_midi::Client::Kind::destinations, client, outputWord);
    if (!source || !destination) return false;
    in_ = jack_midi::InputPort::open("sim-test-editor", "in", [this](std::span<const std::uint8_t> message) {
      std::lock_guard lock(mutex_);
      messages_.push_back(text(std::vector<int>(message.begin(), message.end())));
    });
    out_ = jack_midi::OutputPort::open("sim-test-editor", "out");
    return in_ && out_ && in_->connect(*source) && out_->connect(*destination);
  }

  void disconnect() {
    in_.reset();
    out_.reset();
  }

  void send(const std::string& hexBytes) {
    std::vector<std::uint8_t> bytes;
    for (int b : hex(hexBytes)) bytes.push_back(static_cast<std::uint8_t>(b));
    if (out_) out_->send(bytes);
  }

  // Sends the identity request until something comes back, as the editor does: a
  // connection just made may take a JACK cycle or two to carry messages.
  bool identify() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      send(kIdentityRequest);
      if (eventually([&] { return messages().size() >= 2; }, std::chrono::milliseconds(500))) return true;
    }
    return false;
  }

  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  std::optional<std::string> find(jack_midi::Client::Kind kind, const std::string& client,
                                  const std::string& word) const {
    for (const std::string& name : client_->ports(kind)) {
      if (name.find(client) != std::string::npos && name.find(word) != std::string::npos) return name;
    }
    return std::nullopt;
  }

  std::mutex mutex_;
  std::vector<std::string> messages_;
  std::unique_ptr<jack_midi::Client> client_;  // lists the ports
  std::unique_ptr<jack_midi::InputPort> in_;
  std::unique_ptr<jack_midi::OutputPort> out_;
};

class MirelSimOnJack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = jack_test::JackServer::start();
    if (server_->running()) ports_ = std::make_unique<PortLister>();
  }
  static void TearDownTestSuite() {
    ports_.reset();  // before the server goes
    server_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    static int count = 0;
    client_ = "MirelSimTest" + std::to_string(::getpid()) + "x" + std::to_string(++count);
    log_ = "/tmp/" + client_ + ".jsonl";
    output_ = "/tmp/" + client_ + ".out";
  }

  void TearDown() override {
    if (sim_) {
      sim_->write("quit\n");
      EXPECT_TRUE(sim_->waitForExit(std::chrono::seconds(10))) << "mirel-sim did not quit";
      sim_.reset();
      // The server removes the clients of a program that has ended; once it has, it
      // stops at once when the suite ends.
      EXPECT_TRUE(eventually([&] { return !ports_->hasSimClient(client_); }));
    }
    ::unlink(log_.c_str());
    ::unlink(output_.c_str());
  }

  void startSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{MIREL_SIM_PATH, "--client-name", client_, "--log", log_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The simulator never outlives this program, whatever way it ends.
    test_support::ChildProcess::Options options;
    options.outputFile = output_;
    options.inputPipe = true;
    options.deathSignal = SIGKILL;
    sim_ = test_support::ChildProcess::start(argv, options);
    ASSERT_TRUE(sim_.has_value());
  }

  std::vector<std::string> jackMidiPorts(const std::string& text) { return ports_->midiPorts(text); }
  std::size_t simPorts() { return jackMidiPorts(client_).size(); }

  std::string file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string client_;
  std::string log_;
  std::string output_;
  std::optional<test_support::ChildProcess> sim_;
  static std::unique_ptr<jack_test::JackServer> server_;
  static std::unique_ptr<PortLister> ports_;
};

std::unique_ptr<jack_test::JackServer> MirelSimOnJack::server_;
std::unique_ptr<PortLister> MirelSimOnJack::ports_;

TEST_F(MirelSimOnJack, AnswersTheIdentityRequestOnItsEditorPorts) {
  startSim();
  ASSERT_TRUE(eventually([&] { return simPorts() == 2; })) << file(output_) << testing::PrintToString(jackMidiPorts(""));
  EXPECT_THAT(jackMidiPorts(client_), testing::UnorderedElementsAre(client_ + ":Editor", client_ + "-01:Editor"));
  EditorEnd editor;
  ASSERT_TRUE(editor.connect(client_, "Editor", "Editor"));
  ASSERT_TRUE(editor.identify()) << file(output_) << file(log_);
  // A request sent again while the first answer was on its way is answered too: the
  // identity reply comes first, the version request after it, nothing else.
  ASSERT_TRUE(eventually([&] {
    const auto received = editor.messages();
    return std::find(received.begin(), received.end(), kVersionRequest) != received.end();
  })) << file(log_);
  const auto received = editor.messages();
  EXPECT_EQ(received.front(), kIdentityReply);
  EXPECT_THAT(received, testing::Each(testing::AnyOf(kIdentityReply, kVersionRequest)));
  const std::string log = file(log_);
  EXPECT_THAT(log, HasSubstr("\"dir\":\"in\",\"bytes\":\"" + kIdentityRequest + "\"}"));
  EXPECT_THAT(log, HasSubstr("\"dir\":\"out\",\"bytes\":\"" + kIdentityReply + "\"}"));
}

TEST_F(MirelSimOnJack, UnplugAndReplugMakeThePortsGoAndComeBack) {
  startSim();
  ASSERT_TRUE(eventually([&] { return simPorts() == 2; })) << file(output_) << testing::PrintToString(jackMidiPorts(""));
  sim_->write("unplug\n");
  ASSERT_TRUE(eventually([&] { return simPorts() == 0; })) << file(output_);
  sim_->write("replug\n");
  ASSERT_TRUE(eventually([&] { return simPorts() == 2; })) << file(output_) << testing::PrintToString(jackMidiPorts(""));
  EditorEnd editor;
  ASSERT_TRUE(editor.connect(client_, "Editor", "Editor"));
  ASSERT_TRUE(editor.identify()) << file(output_) << file(log_);
  EXPECT_EQ(editor.messages().front(), kIdentityReply);
  EXPECT_THAT(file(log_), HasSubstr("\"event\":\"ports-gone\""));
}

TEST_F(MirelSimOnJack, MidiIn3NamingMirelMaxAndAScript) {
  const std::string script = "/tmp/" + client_ + ".script";
  std::ofstream(script) << "# a pad pressed on the device\n@0 press 0\n+100 error 12\n";
  startSim({"--naming", "midiin3", "--model", "mirelMax", "--script", script});
  ASSERT_TRUE(eventually([&] { return simPorts() == 2; })) << file(output_) << testing::PrintToString(jackMidiPorts(""));
  EXPECT_THAT(jackMidiPorts(client_),
              testing::UnorderedElementsAre(client_ + ":MIDIIN3 (Mirel)", client_ + "-01:MIDIOUT3 (Mirel)"));
  EditorEnd editor;
  ASSERT_TRUE(editor.connect(client_, "MIDIIN3", "MIDIOUT3"));
  ASSERT_TRUE(editor.identify()) << file(output_) << file(log_);
  const std::string reply = "F0 7E 00 06 02 52 72 00 0D 00 30 31 30 30 F7";
  // The script's pad may stop meanwhile: look for the reply among what came.
  EXPECT_TRUE(eventually([&] {
    const auto received = editor.messages();
    return std::find(received.begin(), received.end(), reply) != received.end();
  })) << file(output_);
  ASSERT_TRUE(eventually([&] { return file(log_).find("F0 52 00 00 31 10 0C F7") != std::string::npos; }));
  const std::string log = file(log_);
  EXPECT_LT(log.find("F0 52 00 00 45 03 00 01 F7"), log.find("F0 52 00 00 31 10 0C F7"));
  ::unlink(script.c_str());
}

}  // namespace
}  // namespace sim_test
