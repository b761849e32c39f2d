#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "midi_connection/midi_types.h"

namespace providers {

// Which of the computer's MIDI ports are the device's editor ports, read from the names
// the MIDI systems give them. The same device shows up under different names:
//
//   the device names its ports          "Mirel:Mirel Editor 20:2"    (ALSA: client:port C:P)
//                                       "Mirel:Editor"               (JACK: client:port)
//   Windows                             "MIDIIN3 (Mirel)" / "MIDIOUT3 (Mirel)"
//   Linux's USB-MIDI driver, unnamed    "Mirel:Mirel MIDI 3 20:2"    (the third cable)
//   PipeWire's MIDI bridge (JACK)       "Midi-Bridge:Maker Mirel at usb-…:(capture_2) Mirel MIDI 3"
//   a2jmidid (JACK)                     "a2j:Mirel [20] (capture): Mirel MIDI 3"
//
// A bridge relays the ports of the ALSA sequencer to JACK clients, more slowly than the
// sequencer itself, so a device reachable both ways is taken on its direct ports.

// What a port's name tells.
struct PortName {
  // The same for every port of one device in one MIDI system: the ALSA client number,
  // the bridge's device, the JACK client; the whole name when nothing tells.
  std::string device;
  // The part that names the port within its device, alike for its input and output
  // ("Mirel MIDI 3" for both "(capture_2) Mirel MIDI 3" and "(playback_2) Mirel MIDI 3").
  std::string port;
  bool bridged = false;        // relayed by PipeWire's MIDI bridge or a2jmidid
  std::optional<int> cable;    // n of the USB-MIDI driver's "MIDI n", as a whole word
  friend bool operator==(const PortName&, const PortName&) = default;
};

PortName readPortName(std::string_view name);

// The device's editor ports, by name, or none in a direction where no name says so:
// - a port whose name contains "Mirel" and "Editor", or "MIDIIN3" (inputs) / "MIDIOUT3"
//   (outputs), case-sensitive;
// - or a port whose name contains "Mirel" and the USB-MIDI driver's "MIDI 3" (not
//   "MIDI 30"), of a device that shows no fourth cable: the device's editor port is its
//   third cable; on a device with more cables the number says nothing, and its ports
//   are asked who they are (identityCandidates).
// Which two make the pair:
// - one device's input and output before ports of two devices: of one client (ALSA
//   client, bridge device, a2j client, JACK client), else of JACK clients whose names
//   differ only by the number JACK gives a taken client name ("Mirel" and "Mirel-01":
//   mirel-sim has a client per port); ports of two devices are paired only when no
//   device offers both;
// - never a port left over from `lastPair`, the pair last published, when its partner
//   is no longer listed: the rest of a device that went (a JACK server takes a dead
//   client's ports away one at a time, slowly when it stalled), which names cannot tell
//   from a live device's port (a new mirel-sim gets the same client names, numbered as
//   JACK finds them free);
// - a direct port (pair) before a bridged one; among equals the first in list order.
struct EditorPorts {
  std::optional<midi_connection::MidiDevice> input;
  std::optional<midi_connection::MidiDevice> output;
};
EditorPorts findEditorPorts(const std::vector<midi_connection::MidiDevice>& inputs,
                            const std::vector<midi_connection::MidiDevice>& outputs,
                            const std::optional<midi_connection::MidiDeviceInfo>& lastPair = std::nullopt);

// The input and output pairs to ask for the device's identity when no name says which
// is the editor port: the ports of each device that has "Mirel" in a port's name and no
// editor port by name in either direction, an input and an output naming the same
// port. Only the direct route's pairs when it has any, else the bridged ones; in the
// inputs' list order. Ports of other devices are never among them.
std::vector<midi_connection::MidiDeviceInfo> identityCandidates(const std::vector<midi_connection::MidiDevice>& inputs,
                                                                const std::vector<midi_connection::MidiDevice>& outputs);

}  // namespace providers
