/*
 * Chooses the MIDI input and output to open for the editor, working only from the listed port
 * names and the last pair used. readPortName() first splits every name into device, port and cable
 * number, whatever naming scheme it follows. The highest cable of each device is then gathered
 * over both directions, because a port can only be judged an editor port against its device's
 * other ports. findEditorPorts() pairs the ports that pass, and identityCandidates() lists pairs
 * of devices where none did. No state is kept between calls.
 */
#include "providers/device/parameter/midi/device_port_rule.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <set>

namespace providers {

using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;

namespace {

constexpr std::string_view kDeviceWord = "Mirel";
constexpr int kEditorCable = 3;
const std::vector<std::string> kInputWords{"Editor", "MIDIIN3"};
const std::vector<std::string> kOutputWords{"Editor", "MIDIOUT3"};

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The number of the last "MIDI n" that stands as words of its own.
std::optional<int> cableIn(std::string_view text) {
  constexpr std::string_view kWord = "MIDI ";
  std::optional<int> cable;
  for (std::size_t at = text.find(kWord); at != std::string_view::npos; at = text.find(kWord, at + 1)) {
    if (at > 0 && isWordChar(text[at - 1])) continue;
    std::size_t end = at + kWord.size();
    // At most four digits are read, so n cannot overflow.
    int n = 0;
    while (end < text.size() && isDigit(text[end]) && end - at - kWord.size() < 4) n = n * 10 + (text[end++] - '0');
    // Rejects a word without digits and a number that runs on into more letters or digits: "MIDI
    // 3b" does not count, nor does "MIDI 12345", where a digit follows the fourth.
    if (end == at + kWord.size() || (end < text.size() && isWordChar(text[end]))) continue;
    cable = n;
  }
  return cable;
}

// The " C:P" address that ends an ALSA port's name in RtMidi's naming, or npos.
std::size_t alsaAddressAt(std::string_view name) {
  // In "Mirel:Mirel MIDI 3 24:2" the last space stands before "24:2". What follows must be digits,
  // one colon and digits, so a last word such as "3" or "a:2" is no address.
  const std::size_t space = name.rfind(' ');
  if (space == std::string_view::npos) return std::string_view::npos;
  const std::string_view address = name.substr(space + 1);
  const std::size_t colon = address.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == address.size()) return std::string_view::npos;
  for (std::size_t i = 0; i < address.size(); ++i)
    if (i != colon && !isDigit(address[i])) return std::string_view::npos;
  return space;
}

// A port with its name already split. It points into the caller's vector, which must outlive it
// and stay unchanged meanwhile.
struct Listed {
  const MidiDevice* port;
  PortName name;
  std::size_t index;
};

std::vector<Listed> readAll(const std::vector<MidiDevice>& ports) {
  std::vector<Listed> out;
  for (std::size_t i = 0; i < ports.size(); ++i) out.push_back({&ports[i], readPortName(ports[i].name), i});
  return out;
}

// The highest cable number seen for each device, inputs and outputs together. A device whose ports
// carry no number has 0, the same as an unknown one.
class Devices {
 public:
  Devices(const std::vector<Listed>& inputs, const std::vector<Listed>& outputs) {
    for (const auto* list : {&inputs, &outputs})
      for (const auto& p : *list) {
        int& most = cables_[p.name.device];
        most = std::max(most, p.name.cable.value_or(0));
      }
  }
  int cables(const std::string& device) const {
    const auto it = cables_.find(device);
    return it == cables_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, int> cables_;
};

bool isEditorPort(const Listed& p, const std::vector<std::string>& words, const Devices& devices) {
  if (!contains(p.port->name, kDeviceWord)) return false;
  for (const auto& word : words)
    if (contains(p.port->name, word)) return true;
  // Without a telling word, cable 3 counts only when it is the device's highest: with a fourth
  // cable listed, the third is not taken. A port without a number never equals 3.
  return p.name.cable == kEditorCable && devices.cables(p.name.device) == kEditorCable;
}

std::optional<MidiDevice> bestEditorPort(const std::vector<const Listed*>& ports) {
  const Listed* best = nullptr;
  for (const Listed* p : ports) {
    // Only a direct port replaces a bridged one, so the result is the first direct port in list
    // order, or else the first bridged one.
    if (!best || (best->name.bridged && !p->name.bridged)) best = p;
  }
  if (!best) return std::nullopt;
  return *best->port;
}

// A JACK client's name without the number JACK adds to a taken name ("Mirel-01" is
// "Mirel"): "-" and two digits at the end.
std::string_view jackClientBase(std::string_view device) {
  // The size check leaves at least one character of the name, so "-01" alone stays whole.
  // "Mirel-1" also stays, having only one digit.
  if (device.size() > 3 && device[device.size() - 3] == '-' && isDigit(device[device.size() - 2]) &&
      isDigit(device.back()))
    return device.substr(0, device.size() - 3);
  return device;
}

// How closely two device names must agree: exactly, or after the JACK number is dropped, so that
// "Mirel" and "Mirel-01" match.
enum class Kin { sameClient, numberedClient };

bool sameDevice(const Listed& in, const Listed& out, Kin kin) {
  // The same hardware can be listed both directly and through a bridge; an input of one kind is
  // never paired with an output of the other.
  if (in.name.bridged != out.name.bridged) return false;
  if (kin == Kin::sameClient) return in.name.device == out.name.device;
  return !in.name.bridged && jackClientBase(in.name.device) == jackClientBase(out.name.device);
}

// The editor ports of one direction, in list order, without `leftover`.
std::vector<const Listed*> editorPorts(const std::vector<Listed>& ports, const std::vector<std::string>& words,
                                       const Devices& devices, const std::optional<std::string>& leftover) {
  std::vector<const Listed*> out;
  // An empty leftover differs from every handle, so then nothing is held back.
  for (const auto& p : ports)
    if (isEditorPort(p, words, devices) && p.port->handleId != leftover) out.push_back(&p);
  return out;
}

// The port of the last pair still listed whose partner is not: none when both or
// neither are.
struct Leftovers {
  std::optional<std::string> input;
  std::optional<std::string> output;
};
Leftovers leftoversOf(const std::optional<MidiDeviceInfo>& lastPair, const std::vector<MidiDevice>& inputs,
                      const std::vector<MidiDevice>& outputs) {
  if (!lastPair) return {};
  const auto listed = [](const std::vector<MidiDevice>& ports, const std::string& handleId) {
    return std::any_of(ports.begin(), ports.end(), [&](const MidiDevice& p) { return p.handleId == handleId; });
  };
  const bool input = listed(inputs, lastPair->inputHandleId);
  const bool output = listed(outputs, lastPair->outputHandleId);
  // With both listed the pair is whole, and with neither there is nothing to hold back. If only
  // the input remains, that input is left out of the search.
  if (input == output) return {};
  return input ? Leftovers{lastPair->inputHandleId, std::nullopt} : Leftovers{std::nullopt, lastPair->outputHandleId};
}

}  // namespace

// The order of the tests matters. Bridge names contain colons too and would otherwise be read as
// JACK clients, and an ALSA name has to be recognised by its ending before its first colon is
// taken as a JACK separator.
PortName readPortName(std::string_view name) {
  PortName out;
  const auto take = [&](std::size_t deviceEnd, std::size_t portStart, bool bridged) {
    out.device = std::string(name.substr(0, deviceEnd));
    out.port = std::string(name.substr(std::min(portStart, name.size())));
    out.bridged = bridged;
  };
  if (name.starts_with("a2j:")) {
    // "a2j:<client> [<number>] (capture): <port>", "(playback)" for the other way.
    std::size_t at = name.find(" (capture): ");
    std::size_t marker = std::string_view(" (capture): ").size();
    if (at == std::string_view::npos) {
      at = name.find(" (playback): ");
      marker = std::string_view(" (playback): ").size();
    }
    // The device part keeps its "a2j:" prefix. Without a marker the whole name is both device and
    // port.
    if (at != std::string_view::npos) take(at, at + marker, true);
    else take(name.size(), 0, true);
  } else if (name.starts_with("Midi-Bridge:")) {
    // "Midi-Bridge:<device>:(capture_<n>) <port>", "(playback_<n>)" for the other way.
    const std::size_t at = name.rfind(":(");
    // A missing ":(" is carried on as npos, so both failures end in the whole-name case below.
    const std::size_t close = at == std::string_view::npos ? at : name.find(") ", at);
    if (close != std::string_view::npos) take(at, close + 2, true);
    else take(name.size(), 0, true);
  } else if (const std::size_t address = alsaAddressAt(name); address != std::string_view::npos) {
    // "<client>:<port> <client number>:<port number>"; the client number tells the device.
    const std::string_view number = name.substr(address + 1, name.find(':', address) - address - 1);
    // "Mirel:Mirel MIDI 3 24:2" gives device "ALSA client 24" and port "Mirel MIDI 3". If the
    // first colon is the one inside the address, there is no client part and the port starts at 0.
    const std::size_t colon = name.find(':');
    out.device = "ALSA client " + std::string(number);
    out.port = std::string(name.substr(colon < address ? colon + 1 : 0, address - (colon < address ? colon + 1 : 0)));
  } else if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
    take(colon, colon + 1, false);  // JACK: "<client>:<port>"
  } else {
    // With no colon the whole name is the device, so "MIDIIN3 (Mirel)" and "MIDIOUT3 (Mirel)"
    // count as two devices and are matched only by the fallback in findEditorPorts().
    take(name.size(), 0, false);
    out.port = std::string(name);
  }
  // Read from the port part, so a number in a separate client name is not mistaken for the cable.
  out.cable = cableIn(out.port);
  return out;
}

EditorPorts findEditorPorts(const std::vector<MidiDevice>& inputs, const std::vector<MidiDevice>& outputs,
                            const std::optional<MidiDeviceInfo>& lastPair) {
  const auto in = readAll(inputs);
  const auto out = readAll(outputs);
  const Devices devices(in, out);
  const Leftovers leftovers = leftoversOf(lastPair, inputs, outputs);
  const auto ins = editorPorts(in, kInputWords, devices, leftovers.input);
  const auto outs = editorPorts(out, kOutputWords, devices, leftovers.output);
  // The outer loops set the preference: an exact client match anywhere in the lists beats a
  // numbered one, and any direct pair beats a bridged one. Within a round, list order decides.
  for (const bool bridged : {false, true})
    for (const Kin kin : {Kin::sameClient, Kin::numberedClient})
      for (const Listed* i : ins) {
        if (i->name.bridged != bridged) continue;
        for (const Listed* o : outs)
          if (sameDevice(*i, *o, kin)) return EditorPorts{*i->port, *o->port};
      }
  // No two ports share a device, so each direction is chosen by itself and either may be none.
  return EditorPorts{bestEditorPort(ins), bestEditorPort(outs)};
}

std::vector<MidiDeviceInfo> identityCandidates(const std::vector<MidiDevice>& inputs,
                                               const std::vector<MidiDevice>& outputs) {
  const auto in = readAll(inputs);
  const auto out = readAll(outputs);
  const Devices devices(in, out);
  std::set<std::string> named, mirel;
  for (const auto* list : {&in, &out})
    for (const auto& p : *list) {
      if (contains(p.port->name, kDeviceWord)) mirel.insert(p.name.device);
      if (isEditorPort(p, list == &in ? kInputWords : kOutputWords, devices)) named.insert(p.name.device);
    }
  std::vector<MidiDeviceInfo> direct, bridged;
  for (const auto& i : in) {
    // One recognised editor port, in either direction, rules out the whole device.
    if (!mirel.count(i.name.device) || named.count(i.name.device)) continue;
    // Both parts must be equal, so an input is matched with the output of the same port, not just
    // of the same device.
    const auto o = std::find_if(out.begin(), out.end(), [&](const Listed& candidate) {
      return candidate.name.device == i.name.device && candidate.name.port == i.name.port;
    });
    if (o == out.end()) continue;
    (i.name.bridged ? bridged : direct).push_back(MidiDeviceInfo{i.port->handleId, o->port->handleId});
  }
  // Bridged pairs are offered only when there is no direct one.
  return direct.empty() ? bridged : direct;
}

}  // namespace providers
