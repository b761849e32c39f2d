#include "sim/cli/midi_ports.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "jack_midi/jack_midi_client.h"

namespace sim {
namespace {

void quiet(const char*) {}

bool jackServerRuns(const std::string& clientName) {
  // Ask without starting a server, and without JACK's complaints on stderr. The
  // probe's client is kept for the program's life (JACK clients are never closed).
  jack_set_error_function(quiet);
  jack_set_info_function(quiet);
  return jack_midi::Client::open(clientName + "-probe") != nullptr;
}

bool alsaSequencerExists() {
  std::error_code ec;
  return std::filesystem::exists("/dev/snd/seq", ec);
}

}  // namespace

std::optional<MidiSystem> MidiPorts::choose(MidiSystem wanted, const std::string& clientName, std::string& why) {
  const bool jack = (wanted == MidiSystem::automatic || wanted == MidiSystem::jack) && jackServerRuns(clientName);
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

MidiPorts::MidiPorts(ConnectTarget target, std::string clientName, OnBlock onBlock, OnNews onNews)
    : system_(MidiSystem::alsa),
      clientName_(std::move(clientName)),
      onBlock_(std::move(onBlock)),
      target_(std::move(target)),
      onNews_(std::move(onNews)) {}

MidiPorts::~MidiPorts() { close(); }

bool MidiPorts::open(std::string& error) {
  if (isOpen()) return true;
  if (system_ == MidiSystem::jack) return openJack(error);
  if (target_) {
    link_ = AlsaLink::open(clientName_, *target_, onBlock_, onNews_, error);
    open_ = link_ != nullptr;
    return open_;
  }
  try {
    auto output = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName_);
    output->openVirtualPort(outputName_);
    auto input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName_, 1024);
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

bool MidiPorts::openJack(std::string& error) {
  auto output = jack_midi::OutputPort::open(clientName_, outputName_);
  auto input = jack_midi::InputPort::open(clientName_, inputName_, [this](std::span<const std::uint8_t> message) {
    if (!message.empty()) onBlock_(std::vector<int>(message.begin(), message.end()));
  });
  if (!output || !input) {
    error = "the JACK server refuses client " + clientName_ + " or its ports";
    return false;
  }
  jackOutput_ = std::move(output);
  jackInput_ = std::move(input);
  open_ = true;
  return true;
}

void MidiPorts::close() {
  if (!open_) return;
  open_ = false;
  // JACK: the ports go, their clients are kept for the replug; closing returns once
  // no callback runs.
  jackInput_.reset();
  jackOutput_.reset();
  // ALSA keeps a virtual port until its client goes.
  input_.reset();
  output_.reset();
  link_.reset();
}

void MidiPorts::send(const std::vector<int>& block) {
  if (!open_ || block.empty()) return;
  std::vector<unsigned char> bytes;
  bytes.reserve(block.size());
  for (const int b : block) bytes.push_back(static_cast<unsigned char>(b & 0xFF));
  if (link_) {
    link_->send(block);
    return;
  }
  if (jackOutput_) {
    // A block that finds no room within a second is lost, as on a busy cable.
    jackOutput_->send(bytes);
    return;
  }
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
  if (link_) return link_->describe();
  return std::string(system_ == MidiSystem::alsa ? "ALSA" : "JACK") + ": client " + clientName_ + ", input port \"" +
         inputName_ + "\", output port \"" + outputName_ + "\"";
}

}  // namespace sim
