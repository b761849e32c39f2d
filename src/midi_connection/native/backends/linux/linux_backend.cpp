#include "midi_connection/native/backends/linux/linux_backend.h"

#include <jack/jack.h>
#include <unistd.h>

#include <RtMidi.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jack_midi/jack_midi_client.h"
#include "midi_connection/native/backends/linux/alsa_announce.h"
#include "midi_connection/native/backends/linux/alsa_input.h"
#include "midi_connection/native/backends/linux/port_naming.h"

namespace midi_connection::linux_backend {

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

// libjack writes a few lines to stderr each time no server answers; the device
// watch looks for one every second.
void quietJack(const char* /*line*/) {}

// Where the systems' news of ports coming and going goes (their threads): who the
// manager asked to tell, once it asks, and until the backend goes.
struct PortNews {
  void tell() {
    std::lock_guard lock(mutex);
    if (changed) changed();
  }
  std::mutex mutex;
  std::function<void()> changed;
};

// Our client of a running JACK server, named "ferry", without ports: lists the server's
// MIDI ports in the order RtMidi would number them, learns when the server goes away,
// and hears of MIDI ports registered and unregistered (jack_midi's watching client:
// active, but outside the server's cycle). Never starts a server. Each open port has a
// client of its own (jack_midi, which opens and closes them in an order libjack
// survives).
class JackSession {
 public:
  static std::shared_ptr<JackSession> connect(const std::shared_ptr<PortIncarnations>& incarnations,
                                              const std::shared_ptr<PortNews>& news) {
    // The ports the last server was taking away are not this one's; this one's news
    // comes once the client below is open.
    incarnations->allArrived(Api::jack);
    std::unique_ptr<jack_midi::Client> client = jack_midi::Client::open(
        std::string(kClientName), [incarnations, news](const std::string& fullName, bool registered) {
          if (isOwnPort(fullName)) return;
          if (registered) {
            incarnations->arrived(Api::jack, fullName);
          } else {
            incarnations->gone(Api::jack, fullName, true);
          }
          news->tell();
        });
    if (!client) return nullptr;
    return std::shared_ptr<JackSession>(new JackSession(std::move(client)));
  }

  bool gone() const { return client_->gone(); }

  // Full names of the MIDI ports of one direction: sources (JACK output ports) for
  // our inputs, destinations for our outputs.
  std::vector<std::string> portNames(PortDirection direction) const {
    return client_->ports(direction == PortDirection::input ? jack_midi::Client::Kind::sources
                                                            : jack_midi::Client::Kind::destinations);
  }

  bool hasPort(const std::string& fullName) const { return client_->hasPort(fullName); }

 private:
  explicit JackSession(std::unique_ptr<jack_midi::Client> client) : client_(std::move(client)) {}

  std::unique_ptr<jack_midi::Client> client_;
};

// A block as the manager gets it: a System Exclusive message whole, a short message
// as exactly three bytes (padded with 0).
void deliverBlock(const BlockCallback& onBlock, std::span<const std::uint8_t> message) {
  if (message.empty()) return;
  if (message.front() != 0xF0 && message.size() < 3) {
    std::array<std::uint8_t, 3> shortMessage{};
    std::copy(message.begin(), message.end(), shortMessage.begin());
    onBlock(shortMessage);
  } else {
    onBlock(Block(message.data(), message.size()));
  }
}

// A JACK input: a port of ours connected from the device's port. Closing it returns
// once no block callback runs and none will.
class JackInputPort final : public BackendInputPort {
 public:
  JackInputPort(BlockCallback onBlock, std::shared_ptr<JackSession> session)
      : onBlock_(std::move(onBlock)), session_(std::move(session)) {}
  ~JackInputPort() override { close(); }

  bool open(const std::string& fullName) {
    port_ = jack_midi::InputPort::open(std::string(kClientName), std::string(kInputPortName),
                                       [this](std::span<const std::uint8_t> message) { deliverBlock(onBlock_, message); });
    return port_ && port_->connect(fullName);
  }

  bool close() override {
    port_.reset();
    return true;
  }

 private:
  BlockCallback onBlock_;
  std::shared_ptr<JackSession> session_;  // the server watch
  std::unique_ptr<jack_midi::InputPort> port_;
};

// A JACK output: a port of ours connected to the device's port.
class JackOutputPort final : public BackendOutputPort {
 public:
  JackOutputPort(std::string fullName, std::shared_ptr<JackSession> session)
      : fullName_(std::move(fullName)), session_(std::move(session)) {}
  ~JackOutputPort() override { close(); }

  bool open() {
    port_ = jack_midi::OutputPort::open(std::string(kClientName), std::string(kOutputPortName));
    return port_ && port_->connect(fullName_);
  }

  bool send(Block block) override {
    if (!port_ || block.empty() || block.size() > kJackMaxBlockBytes) return false;
    // The device may have gone while the port was open; its data would go nowhere.
    if (port_->gone() || session_->gone() || !session_->hasPort(fullName_)) return false;
    return port_->send(block);
  }

  bool close() override {
    port_.reset();
    return true;
  }

 private:
  std::string fullName_;
  std::shared_ptr<JackSession> session_;
  std::unique_ptr<jack_midi::OutputPort> port_;
};

// RtMidi's number of the port called `fullName` in `midi`'s list, if listed.
std::optional<unsigned int> findPort(RtMidi& midi, const std::string& fullName) {
  const unsigned int count = midi.getPortCount();
  for (unsigned int i = 0; i < count; ++i) {
    if (midi.getPortName(i) == fullName) return i;
  }
  return std::nullopt;
}

// An ALSA sequencer output through RtMidi.
class RtOutputPort final : public BackendOutputPort {
 public:
  explicit RtOutputPort(std::string fullName) : fullName_(std::move(fullName)) {}
  ~RtOutputPort() override { close(); }

  bool open() {
    try {
      midi_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(kClientName));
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
    if (!destinationPresent()) return false;
    errors_.take();
    midi_->sendMessage(block.data(), block.size());
    return !errors_.take();
  }

  bool close() override {
    midi_.reset();
    return true;
  }

 private:
  // The device may have gone while the port was open; its data would then go
  // nowhere.
  bool destinationPresent() {
    const unsigned int count = midi_->getPortCount();
    if (lastNumber_ < count && midi_->getPortName(lastNumber_) == fullName_) return true;
    const std::optional<unsigned int> number = findPort(*midi_, fullName_);
    errors_.take();
    if (!number) return false;
    lastNumber_ = *number;
    return true;
  }

  std::string fullName_;
  ErrorTrap errors_;
  std::unique_ptr<RtMidiOut> midi_;
  unsigned int lastNumber_ = 0;
};

class LinuxBackend final : public MidiBackend {
 public:
  explicit LinuxBackend(LinuxBackendOptions options) : options_(options) {
    if (options_.jack) {
      jack_set_error_function(&quietJack);
      jack_set_info_function(&quietJack);
    }
  }

  ~LinuxBackend() override {
    // The systems' threads may still tell of a change until their watches go (the JACK
    // watcher only stops telling): from now on nobody listens.
    std::lock_guard lock(news_->mutex);
    news_->changed = nullptr;
  }

  std::vector<std::optional<PortInfo>> listPorts(PortDirection direction) override {
    std::vector<ListedPort> ports = enumerate(direction);
    const std::vector<std::string> paths = numbering(direction).assign(ports);
    std::vector<std::optional<PortInfo>> infos;
    infos.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
      const ListedPort& port = ports[i];
      const std::string_view key = port.api == Api::alsa ? alsaAddress(port.fullName) : port.fullName;
      // Read at once with its leaving: news that came since the port was enumerated
      // would otherwise give a leaving port the next suffix, a new port's.
      const std::optional<std::string> suffix = incarnations_->listedSuffix(port.api, key);
      if (suffix) {
        infos.emplace_back(PortInfo{port.fullName, paths[i] + *suffix});
      } else {
        infos.emplace_back(std::nullopt);  // left meanwhile; it keeps its number
      }
    }
    listed(direction) = std::move(ports);
    return infos;
  }

  std::uint32_t countPorts(PortDirection direction) override {
    return static_cast<std::uint32_t>(enumerate(direction).size());
  }

  void watchPorts(std::function<void()> changed) override {
    {
      std::lock_guard lock(news_->mutex);
      news_->changed = std::move(changed);
    }
    // Both systems start listening when first used; make sure they are.
    alsaListers();
    jackSession();
  }

  std::vector<std::string> systems() override {
    std::vector<std::string> names;
    if (alsaListers() != nullptr) names.emplace_back("ALSA");
    if (jackSession() != nullptr) names.emplace_back("JACK");
    return names;
  }

  std::unique_ptr<BackendInputPort> openInput(std::uint32_t portNumber, BlockCallback onBlock) override {
    const std::vector<ListedPort>& ports = listed(PortDirection::input);
    if (portNumber >= ports.size()) return nullptr;
    const ListedPort& target = ports[portNumber];
    if (target.api == Api::alsa) {
      return AlsaInputPort::open(target.fullName, std::move(onBlock));
    }
    std::shared_ptr<JackSession> session = jackSession();
    if (!session) return nullptr;
    auto port = std::make_unique<JackInputPort>(std::move(onBlock), std::move(session));
    if (!port->open(target.fullName)) return nullptr;
    return port;
  }

  std::unique_ptr<BackendOutputPort> openOutput(std::uint32_t portNumber) override {
    const std::vector<ListedPort>& ports = listed(PortDirection::output);
    if (portNumber >= ports.size()) return nullptr;
    const ListedPort& target = ports[portNumber];
    if (target.api == Api::alsa) {
      auto port = std::make_unique<RtOutputPort>(target.fullName);
      if (!port->open()) return nullptr;
      return port;
    }
    std::shared_ptr<JackSession> session = jackSession();
    if (!session) return nullptr;
    auto port = std::make_unique<JackOutputPort>(target.fullName, std::move(session));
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
        if (!isOwnPort(name) && !incarnations_->leaving(Api::jack, name)) ports.push_back({Api::jack, std::move(name)});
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
      if (alsa_) {
        // Without the announce port ALSA's ports are still listed, and counted once a
        // second.
        alsaWatch_ = AlsaAnnounceWatch::open(
            [incarnations = incarnations_, news = news_](const AlsaAnnouncement& announcement) {
              if (announcement.kind == AlsaAnnouncement::Kind::portExited) {
                incarnations->gone(Api::alsa,
                                   std::to_string(announcement.client) + ":" + std::to_string(announcement.port));
              }
              news->tell();
            });
      }
    }
    return alsa_.get();
  }

  // The session with the running JACK server, connecting when there is none yet and
  // after the last one went away; nullptr when no server runs.
  std::shared_ptr<JackSession> jackSession() {
    if (!options_.jack) return nullptr;
    if (jack_ && jack_->gone()) jack_.reset();
    if (!jack_) jack_ = JackSession::connect(incarnations_, news_);
    return jack_;
  }

  DuplicateNumbering& numbering(PortDirection direction) {
    return direction == PortDirection::input ? inputNumbering_ : outputNumbering_;
  }
  std::vector<ListedPort>& listed(PortDirection direction) {
    return direction == PortDirection::input ? inputPorts_ : outputPorts_;
  }

  LinuxBackendOptions options_;
  std::shared_ptr<PortNews> news_ = std::make_shared<PortNews>();
  std::shared_ptr<PortIncarnations> incarnations_ = std::make_shared<PortIncarnations>();
  bool alsaTried_ = false;
  std::unique_ptr<AlsaListers> alsa_;
  std::unique_ptr<AlsaAnnounceWatch> alsaWatch_;
  std::shared_ptr<JackSession> jack_;
  DuplicateNumbering inputNumbering_;
  DuplicateNumbering outputNumbering_;
  std::vector<ListedPort> inputPorts_;
  std::vector<ListedPort> outputPorts_;
};

}  // namespace

std::unique_ptr<MidiBackend> makeLinuxBackend(LinuxBackendOptions options) {
  return std::make_unique<LinuxBackend>(options);
}

}  // namespace midi_connection::linux_backend
