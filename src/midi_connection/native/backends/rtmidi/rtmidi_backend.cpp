#include "midi_connection/native/backends/rtmidi/rtmidi_backend.h"

#include <jack/jack.h>
#include <unistd.h>

#include <RtMidi.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "midi_connection/native/backends/rtmidi/port_naming.h"

namespace midi_connection::rtmidi_backend {

namespace {

// Collects what RtMidi reports through its error callback during one call (RtMidi
// reports on the calling thread). With a callback set, RtMidi neither throws nor
// writes to stderr.
class ErrorTrap {
 public:
  static void onError(RtMidiError::Type type, const std::string& /*text*/, void* self) {
    if (type != RtMidiError::DEBUG_WARNING) static_cast<ErrorTrap*>(self)->failed_ = true;
  }
  // Whether an error was reported since the last take().
  bool take() { return std::exchange(failed_, false); }

 private:
  bool failed_ = false;
};

constexpr char kAlsaSequencerDevice[] = "/dev/snd/seq";

RtMidi::Api rtApi(Api api) { return api == Api::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK; }

// libjack writes a few lines to stderr each time no server answers; the device
// watch looks for one every second.
void quietJack(const char* /*line*/) {}

// Our own client of a running JACK server: lists its MIDI ports in the order RtMidi
// numbers them, and learns when the server goes away. Never starts a server.
class JackSession {
 public:
  static std::shared_ptr<JackSession> connect() {
    jack_status_t status{};
    jack_client_t* client =
        jack_client_open(std::string(kClientName).c_str(), static_cast<jack_options_t>(JackNoStartServer), &status);
    if (client == nullptr) return nullptr;
    auto session = std::shared_ptr<JackSession>(new JackSession(client));
    jack_on_shutdown(client, &JackSession::onShutdown, session.get());
    return session;
  }
  // A client whose server went away is left alone: closing it crashes inside libjack.
  ~JackSession() {
    if (!gone()) jack_client_close(client_);
  }
  JackSession(const JackSession&) = delete;
  JackSession& operator=(const JackSession&) = delete;

  bool gone() const { return gone_.load(); }

  // Full names of the MIDI ports of one direction: sources (JACK output ports) for
  // our inputs, destinations for our outputs.
  std::vector<std::string> portNames(PortDirection direction) const {
    const unsigned long flags = direction == PortDirection::input ? JackPortIsOutput : JackPortIsInput;
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (ports == nullptr) return names;
    for (const char** port = ports; *port != nullptr; ++port) names.emplace_back(*port);
    jack_free(static_cast<void*>(ports));
    return names;
  }

  bool hasPort(const std::string& fullName) const { return jack_port_by_name(client_, fullName.c_str()) != nullptr; }

 private:
  explicit JackSession(jack_client_t* client) : client_(client) {}
  // libjack's thread.
  static void onShutdown(void* self) { static_cast<JackSession*>(self)->gone_ = true; }

  jack_client_t* client_;
  std::atomic<bool> gone_{false};
};

// Keeps RtMidi objects whose JACK server went away, unused, until the process ends:
// destroying one unregisters its port on the dead client and closes the client,
// which crashes inside libjack. Each costs a few hundred bytes, once per port that
// was open when a server stopped.
template <class Midi>
void abandon(std::unique_ptr<Midi> midi) {
  static std::mutex mutex;
  static auto* abandoned = new std::vector<const void*>();  // never freed, on purpose
  std::lock_guard lock(mutex);
  abandoned->push_back(midi.release());
}

// Closes an RtMidi port object, or abandons it when its JACK server is gone.
template <class Midi>
void closeMidi(std::unique_ptr<Midi>& midi, const std::shared_ptr<JackSession>& session) {
  if (session && session->gone()) {
    abandon(std::move(midi));
  } else {
    midi.reset();
  }
}

// RtMidi 5.0 frees a JACK output's queue before it closes the output's client, so a
// process cycle still running at that moment reads freed memory. A closed JACK
// output therefore has its port closed at once (the port leaves the graph, and every
// later cycle of its client returns without touching the queue) and the object itself
// is destroyed only once it has been closed for a while.
class RetiredOutputs {
 public:
  static constexpr std::chrono::milliseconds kGrace{1000};

  void retire(std::unique_ptr<RtMidiOut> midi, std::shared_ptr<JackSession> session) {
    midi->closePort();
    std::lock_guard lock(mutex_);
    retired_.push_back({std::chrono::steady_clock::now(), std::move(midi), std::move(session)});
  }

  // Destroys what has been closed long enough (what belongs to a server that went
  // away is kept: see abandon()).
  void reap() {
    std::vector<Retired> done;
    {
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      for (auto it = retired_.begin(); it != retired_.end();) {
        if (now - it->since >= kGrace) {
          done.push_back(std::move(*it));
          it = retired_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Retired& retired : done) closeMidi(retired.midi, retired.session);
  }

  // At the end of the backend: what is still too fresh to destroy is kept until the
  // process ends.
  ~RetiredOutputs() {
    reap();
    for (Retired& retired : retired_) abandon(std::move(retired.midi));
  }

 private:
  struct Retired {
    std::chrono::steady_clock::time_point since;
    std::unique_ptr<RtMidiOut> midi;
    std::shared_ptr<JackSession> session;
  };
  std::mutex mutex_;
  std::vector<Retired> retired_;
};

// RtMidi's number of the port called `fullName` in `midi`'s list, if listed.
std::optional<unsigned int> findPort(RtMidi& midi, const std::string& fullName) {
  const unsigned int count = midi.getPortCount();
  for (unsigned int i = 0; i < count; ++i) {
    if (midi.getPortName(i) == fullName) return i;
  }
  return std::nullopt;
}

class RtInputPort final : public BackendInputPort {
 public:
  RtInputPort(BlockCallback onBlock, std::shared_ptr<JackSession> session)
      : onBlock_(std::move(onBlock)), session_(std::move(session)) {}
  ~RtInputPort() override { close(); }

  bool open(Api api, const std::string& fullName) {
    try {
      midi_ = std::make_unique<RtMidiIn>(rtApi(api), std::string(kClientName));
    } catch (const RtMidiError&) {
      return false;
    }
    midi_->setErrorCallback(&ErrorTrap::onError, &errors_);
    midi_->ignoreTypes(false, false, false);
    midi_->setCallback(&RtInputPort::onMessage, this);
    const std::optional<unsigned int> number = findPort(*midi_, fullName);
    if (!number) return false;
    midi_->openPort(*number, std::string(kInputPortName));
    return !errors_.take() && midi_->isPortOpen();
  }

  bool close() override {
    // Destroying the RtMidiIn closes its client, which waits for a running callback.
    closeMidi(midi_, session_);
    return true;
  }

 private:
  // RtMidi's thread (JACK's process thread or the ALSA input thread).
  static void onMessage(double /*timeStamp*/, std::vector<unsigned char>* message, void* self) {
    if (message == nullptr || message->empty()) return;
    const auto& onBlock = static_cast<RtInputPort*>(self)->onBlock_;
    if (message->front() != 0xF0 && message->size() < 3) {
      std::array<std::uint8_t, 3> shortMessage{};
      std::copy(message->begin(), message->end(), shortMessage.begin());
      onBlock(shortMessage);
    } else {
      onBlock(Block(message->data(), message->size()));
    }
  }

  BlockCallback onBlock_;
  std::shared_ptr<JackSession> session_;  // keeps the server watch of a JACK port
  ErrorTrap errors_;
  std::unique_ptr<RtMidiIn> midi_;
};

class RtOutputPort final : public BackendOutputPort {
 public:
  RtOutputPort(Api api, std::string fullName, std::shared_ptr<JackSession> session,
               std::shared_ptr<RetiredOutputs> retired)
      : api_(api), fullName_(std::move(fullName)), session_(std::move(session)), retired_(std::move(retired)) {}
  ~RtOutputPort() override { close(); }

  bool open() {
    try {
      midi_ = std::make_unique<RtMidiOut>(rtApi(api_), std::string(kClientName));
    } catch (const RtMidiError&) {
      return false;
    }
    midi_->setErrorCallback(&ErrorTrap::onError, &errors_);
    const std::optional<unsigned int> number = findPort(*midi_, fullName_);
    if (!number) return false;
    midi_->openPort(*number, std::string(kOutputPortName));
    return !errors_.take() && midi_->isPortOpen();
  }

  bool send(Block block) override {
    if (!midi_ || block.empty()) return false;
    if (api_ == Api::jack && block.size() > kJackMaxBlockBytes) return false;
    if (!destinationPresent()) return false;
    errors_.take();
    midi_->sendMessage(block.data(), block.size());
    return !errors_.take();
  }

  bool close() override {
    if (midi_ && api_ == Api::jack && !(session_ && session_->gone())) {
      retired_->retire(std::move(midi_), session_);
    } else {
      closeMidi(midi_, session_);
    }
    return true;
  }

 private:
  // The device may have gone while the port was open; its data would then go
  // nowhere. A JACK port whose server went away would wait forever for room.
  bool destinationPresent() {
    if (api_ == Api::jack) return session_ && !session_->gone() && session_->hasPort(fullName_);
    const unsigned int count = midi_->getPortCount();
    if (lastNumber_ < count && midi_->getPortName(lastNumber_) == fullName_) return true;
    const std::optional<unsigned int> number = findPort(*midi_, fullName_);
    errors_.take();
    if (!number) return false;
    lastNumber_ = *number;
    return true;
  }

  Api api_;
  std::string fullName_;
  std::shared_ptr<JackSession> session_;
  std::shared_ptr<RetiredOutputs> retired_;
  ErrorTrap errors_;
  std::unique_ptr<RtMidiOut> midi_;
  unsigned int lastNumber_ = 0;
};

class RtMidiBackend final : public MidiBackend {
 public:
  explicit RtMidiBackend(RtMidiBackendOptions options) : options_(options) {
    if (options_.jack) {
      jack_set_error_function(&quietJack);
      jack_set_info_function(&quietJack);
    }
  }

  std::vector<std::optional<PortInfo>> listPorts(PortDirection direction) override {
    std::vector<ListedPort> ports = enumerate(direction);
    const std::vector<std::string> paths = numbering(direction).assign(ports);
    std::vector<std::optional<PortInfo>> infos;
    infos.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) infos.emplace_back(PortInfo{ports[i].fullName, paths[i]});
    listed(direction) = std::move(ports);
    return infos;
  }

  std::uint32_t countPorts(PortDirection direction) override {
    return static_cast<std::uint32_t>(enumerate(direction).size());
  }

  std::unique_ptr<BackendInputPort> openInput(std::uint32_t portNumber, BlockCallback onBlock) override {
    const std::vector<ListedPort>& ports = listed(PortDirection::input);
    if (portNumber >= ports.size()) return nullptr;
    const ListedPort& target = ports[portNumber];
    std::shared_ptr<JackSession> session = sessionFor(target.api);
    if (target.api == Api::jack && !session) return nullptr;
    auto port = std::make_unique<RtInputPort>(std::move(onBlock), std::move(session));
    if (!port->open(target.api, target.fullName)) return nullptr;
    return port;
  }

  std::unique_ptr<BackendOutputPort> openOutput(std::uint32_t portNumber) override {
    const std::vector<ListedPort>& ports = listed(PortDirection::output);
    if (portNumber >= ports.size()) return nullptr;
    const ListedPort& target = ports[portNumber];
    std::shared_ptr<JackSession> session = sessionFor(target.api);
    if (target.api == Api::jack && !session) return nullptr;
    auto port = std::make_unique<RtOutputPort>(target.api, target.fullName, std::move(session), retired_);
    if (!port->open()) return nullptr;
    return port;
  }

 private:
  // An RtMidi input and output object of the ALSA sequencer, used for listing only.
  struct AlsaListers {
    ErrorTrap errors;
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
  };

  std::vector<ListedPort> enumerate(PortDirection direction) {
    retired_->reap();
    std::vector<ListedPort> ports;
    if (AlsaListers* alsa = alsaListers()) {
      RtMidi& midi = direction == PortDirection::input ? static_cast<RtMidi&>(*alsa->in)
                                                       : static_cast<RtMidi&>(*alsa->out);
      const unsigned int count = midi.getPortCount();
      for (unsigned int i = 0; i < count; ++i) {
        std::string name = midi.getPortName(i);
        if (!name.empty() && !isOwnPort(name)) ports.push_back({Api::alsa, std::move(name)});
      }
      alsa->errors.take();
    }
    if (const std::shared_ptr<JackSession> jack = jackSession()) {
      for (std::string& name : jack->portNames(direction)) {
        if (!isOwnPort(name)) ports.push_back({Api::jack, std::move(name)});
      }
    }
    return ports;
  }

  AlsaListers* alsaListers() {
    if (!options_.alsa) return nullptr;
    if (!alsaTried_) {
      alsaTried_ = true;
      // Without the sequencer device there is nothing to try (and RtMidi would say so
      // on stderr).
      if (access(kAlsaSequencerDevice, R_OK | W_OK) != 0) return nullptr;
      auto listers = std::make_unique<AlsaListers>();
      try {
        listers->in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, std::string(kClientName));
        listers->out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(kClientName));
        listers->in->setErrorCallback(&ErrorTrap::onError, &listers->errors);
        listers->out->setErrorCallback(&ErrorTrap::onError, &listers->errors);
        alsa_ = std::move(listers);
      } catch (const RtMidiError&) {
        // No sequencer on this machine: ALSA contributes no ports.
      }
    }
    return alsa_.get();
  }

  // The session with the running JACK server, connecting when there is none yet and
  // after the last one went away; nullptr when no server runs.
  std::shared_ptr<JackSession> jackSession() {
    if (!options_.jack) return nullptr;
    if (jack_ && jack_->gone()) jack_.reset();
    if (!jack_) jack_ = JackSession::connect();
    return jack_;
  }

  std::shared_ptr<JackSession> sessionFor(Api api) { return api == Api::jack ? jackSession() : nullptr; }

  DuplicateNumbering& numbering(PortDirection direction) {
    return direction == PortDirection::input ? inputNumbering_ : outputNumbering_;
  }
  std::vector<ListedPort>& listed(PortDirection direction) {
    return direction == PortDirection::input ? inputPorts_ : outputPorts_;
  }

  RtMidiBackendOptions options_;
  std::shared_ptr<RetiredOutputs> retired_ = std::make_shared<RetiredOutputs>();
  bool alsaTried_ = false;
  std::unique_ptr<AlsaListers> alsa_;
  std::shared_ptr<JackSession> jack_;
  DuplicateNumbering inputNumbering_;
  DuplicateNumbering outputNumbering_;
  std::vector<ListedPort> inputPorts_;
  std::vector<ListedPort> outputPorts_;
};

}  // namespace

std::unique_ptr<MidiBackend> makeRtMidiBackend(RtMidiBackendOptions options) {
  return std::make_unique<RtMidiBackend>(options);
}

}  // namespace midi_connection::rtmidi_backend
