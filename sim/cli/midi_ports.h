#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/cli/alsa_link.h"
#include "sim/control/options.h"

class RtMidiIn;
class RtMidiOut;
namespace jack_midi {
class Client;
class InputPort;
class OutputPort;
}  // namespace jack_midi

namespace sim {

// The device's two MIDI ports: an input the editor writes to and an output it reads
// from. On JACK a client per port (the output's first, so it is named as asked and the
// input's gets JACK's number: "Mirel" and "Mirel-01"); unplugging removes the ports,
// replugging opens them again on the same clients (jack_midi, whose ports open and
// close safely). On the ALSA sequencer RtMidi's virtual ports, or none of its own:
// behind a port that exists already (--connect, see AlsaLink).
// Opened and closed from the main thread; received blocks arrive on a thread of the
// MIDI system (JACK's process thread, RtMidi's ALSA thread).
class MidiPorts {
 public:
  using OnBlock = std::function<void(std::vector<int>)>;
  using OnNews = AlsaLink::OnNews;

  // JACK when its server runs (without starting one), else ALSA when its sequencer
  // exists; none when neither is there, with `why`. On JACK the question leaves a
  // client "<clientName>-probe" for the program's life (JACK clients are never closed,
  // see jack_midi::Client).
  static std::optional<MidiSystem> choose(MidiSystem wanted, const std::string& clientName, std::string& why);

  MidiPorts(MidiSystem system, std::string clientName, std::string inputName, std::string outputName,
            OnBlock onBlock);
  // Behind `target` of the ALSA sequencer, as the client `clientName`; `onNews` tells
  // when the target is connected and lost (on the link's thread).
  MidiPorts(ConnectTarget target, std::string clientName, OnBlock onBlock, OnNews onNews);
  ~MidiPorts();
  MidiPorts(const MidiPorts&) = delete;
  MidiPorts& operator=(const MidiPorts&) = delete;

  // Creates both ports (behind a target: the link, which then looks for the target);
  // false with `error` when the MIDI system refuses.
  bool open(std::string& error);
  // Removes both ports (the device was unplugged).
  void close();
  bool isOpen() const { return open_; }
  // One block as one MIDI event. Ignored while closed.
  void send(const std::vector<int>& block);
  // "JACK: client Mirel, input port "Editor", output port "Editor"" and the like.
  std::string describe() const;

 private:
  static void received(double stamp, std::vector<unsigned char>* message, void* self);
  bool openJack(std::string& error);

  MidiSystem system_;
  std::string clientName_;
  std::string inputName_;
  std::string outputName_;
  OnBlock onBlock_;
  // ALSA
  std::unique_ptr<RtMidiIn> input_;
  std::unique_ptr<RtMidiOut> output_;
  // JACK
  std::unique_ptr<jack_midi::OutputPort> jackOutput_;
  std::unique_ptr<jack_midi::InputPort> jackInput_;
  // behind a target
  std::optional<ConnectTarget> target_;
  OnNews onNews_;
  std::unique_ptr<AlsaLink> link_;
  bool open_ = false;
};

}  // namespace sim
