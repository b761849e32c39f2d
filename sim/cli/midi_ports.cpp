#include "sim/cli/midi_ports.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace sim {
namespace {

void quiet(const char*) {}

bool jackServerRuns() {
  // Ask without starting a server, and without JACK's complaints on stderr.
  jack_set_error_function(quiet);
  jack_set_info_function(quiet);
  jack_status_t status{};
  jack_client_t* client = jack_client_open("mirel-sim-probe", JackNoStartServer, &status);
  if (client) jack_client_close(client);
  return client != nullptr;
}

bool alsaSequencerExists() {
  std::error_code ec;
  return std::filesystem::exists("/dev/snd/seq", ec);
}

RtMidi::Api apiOf(MidiSystem system) { return system == MidiSystem::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK; }

}  // namespace

std::optional<MidiSystem> MidiPorts::choose(MidiSystem wanted, std::string& why) {
  const bool jack = (wanted == MidiSystem::automatic || wanted == MidiSystem::jack) && jackServerRuns();
  if (jack) return MidiSystem::jack;
  const bool alsa = (wanted == MidiSystem::automatic || wanted == MidiSystem::alsa) && alsaSequencerExists();
  if (alsa) return MidiSystem::alsa;
  why = wanted == MidiSystem::alsa ? "the ALSA sequencer is not there (no /dev/snd/seq)"
        : wanted == MidiSystem::jack
            ? "no JACK server runs (start one: jackd --no-realtime -d dummy -r 48000 -p 128)"
            : "no JACK server runs and the ALSA sequencer is not there (start JACK: jackd --no-realtime -d dummy "
              "-r 48000 -p 128)";
  return std::nullopt;
}

MidiPorts::MidiPorts(MidiSystem system, std::string clientName, std::string inputName, std::string outputName,
                     OnBlock onBlock)
    : system_(system),
      clientName_(std::move(clientName)),
      inputName_(std::move(inputName)),
      outputName_(std::move(outputName)),
      onBlock_(std::move(onBlock)) {}

MidiPorts::~MidiPorts() {
  close();
  if (output_ || input_) {
    // RtMidi 5.0 frees a JACK output's buffer before it closes the client, while the
    // client's process thread may still be reading it. With the ports closed the
    // process thread stops touching the buffer; let a few cycles pass first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool MidiPorts::open(std::string& error) {
  if (isOpen()) return true;
  try {
    if (output_ && input_) {
      // JACK: the clients stayed, only the ports went (see close()).
      output_->openVirtualPort(outputName_);
      input_->openVirtualPort(inputName_);
      open_ = true;
      return true;
    }
    auto output = std::make_unique<RtMidiOut>(apiOf(system_), clientName_);
    output->openVirtualPort(outputName_);
    auto input = std::make_unique<RtMidiIn>(apiOf(system_), clientName_, 1024);
    input->ignoreTypes(false, false, false);  // SysEx, clock and active sensing all come in
    input->setCallback(&MidiPorts::received, this);
    input->openVirtualPort(inputName_);
    output_ = std::move(output);
    input_ = std::move(input);
    open_ = true;
    return true;
  } catch (const RtMidiError& e) {
    error = e.getMessage();
    return false;
  }
}

void MidiPorts::close() {
  if (!open_) return;
  open_ = false;
  if (system_ == MidiSystem::jack) {
    // The ports go, the clients stay: destroying a JACK output of RtMidi 5.0 while its
    // client runs can crash (see the destructor), and closing a JACK port removes it.
    input_->closePort();
    output_->closePort();
    return;
  }
  // ALSA keeps a virtual port until its client goes.
  input_.reset();
  output_.reset();
}

void MidiPorts::send(const std::vector<int>& block) {
  // A closed JACK output would keep the block and send it once reopened.
  if (!open_ || block.empty()) return;
  std::vector<unsigned char> bytes;
  bytes.reserve(block.size());
  for (const int b : block) bytes.push_back(static_cast<unsigned char>(b & 0xFF));
  try {
    output_->sendMessage(&bytes);
  } catch (const RtMidiError&) {
    // A port that went away under us: the message is lost, as on a real cable.
  }
}

void MidiPorts::received(double, std::vector<unsigned char>* message, void* self) {
  if (!message || message->empty()) return;
  static_cast<MidiPorts*>(self)->onBlock_(std::vector<int>(message->begin(), message->end()));
}

std::string MidiPorts::describe() const {
  return std::string(system_ == MidiSystem::alsa ? "ALSA" : "JACK") + ": client " + clientName_ + ", input port \"" +
         inputName_ + "\", output port \"" + outputName_ + "\"";
}

}  // namespace sim
