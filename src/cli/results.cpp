/*
 * Renders each command's result either as lines for a person (text) or as a JSON value (toJson),
 * with the result's type picking the overload. The functions build and return values and print
 * nothing. Helpers shared by several overloads keep the same thing looking the same: portList and
 * portLines both mark the device through isMarked, and settingJson serves the get and set results.
 * Column layout goes through padded, which counts characters, not bytes. A monitor entry has
 * logLine in place of toJson.
 */
#include "cli/results.h"

#include <algorithm>
#include <utility>

#include "providers/monitor/message_meaning.h"
#include "traffic_log/traffic_line.h"

namespace cli {
namespace {

using json::Value;
using midi_connection::MidiDevice;

// Knows only the plural in -s: 1 gives "1 change", 0 and 2 give "0 changes" and "2 changes".
std::string plural(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

bool isMarked(const MidiDevice& port, const std::optional<MidiDevice>& device) { return device && port == *device; }

Value portList(const std::vector<MidiDevice>& ports, const std::optional<MidiDevice>& device) {
  Value::Array list;
  for (const MidiDevice& port : ports) list.emplace_back(Value::Object{{"name", port.name}, {"device", isMarked(port, device)}});
  return Value(std::move(list));
}

std::string portLines(const std::vector<MidiDevice>& ports, const std::optional<MidiDevice>& device) {
  if (ports.empty()) return "  (none)\n";
  std::string lines;
  for (const MidiDevice& port : ports) lines += "  " + port.name + (isMarked(port, device) ? "   (the Mirel)" : "") + "\n";
  return lines;
}

Value pair(const PortNames& names) { return Value::Object{{"input", names.input}, {"output", names.output}}; }

std::string_view stateName(SdCard::State state) {
  switch (state) {
    case SdCard::State::usable: return "usable";
    case SdCard::State::invalid: return "invalid";
    case SdCard::State::none: return "none";
    case SdCard::State::unknown: break;
  }
  // Reached for State::unknown and for a value outside the enum; leaving out a default case lets a
  // compiler warn when a new state is added.
  return "unknown";
}

// A pad's file or MIDI note that is "none" is null; a number is a number.
Value settingJson(const SettingValue& setting) {
  Value value(setting.value);
  if (setting.isNumber) {
    // stoi throws when the text does not start with a number or does not fit an int, so isNumber
    // must be set only for values that do.
    value = Value(std::stoi(setting.value));
  } else if (setting.value == "none" && (setting.key.ends_with(".file") || setting.key.ends_with(".midiNote"))) {
    value = Value();
  }
  return Value::Object{{"key", setting.key}, {"label", setting.label}, {"value", std::move(value)}};
}

Value stepsJson(const providers::RestorePlan& plan) {
  Value::Array changes;
  for (const auto& step : plan.steps) {
    changes.emplace_back(Value::Object{{"item", step.item}, {"current", step.current}, {"stored", step.stored}});
  }
  return Value(std::move(changes));
}

Value skippedJson(const providers::RestorePlan& plan) {
  Value::Array skipped;
  for (const auto& item : plan.skipped) {
    skipped.emplace_back(Value::Object{
        {"item", item.item}, {"current", item.current}, {"stored", item.stored}, {"reason", item.reason}});
  }
  return Value(std::move(skipped));
}

// Counts UTF-8 code points by skipping continuation bytes, whose top bits are 10. "é" is C3 A9: C3
// & C0 is C0 and counts, A9 & C0 is 80 and does not, which gives 1.
std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string oneLine(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

std::string text(const PortsResult& result) {
  std::string text = "MIDI inputs (from devices):\n" + portLines(result.inputs, result.input) +
                     "MIDI outputs (to devices):\n" + portLines(result.outputs, result.output);
  // found() has to imply that both input and output are set, since both are dereferenced here.
  if (result.found()) text += "The Mirel: " + result.input->name + " / " + result.output->name + "\n";
  if (result.askedForIdentity.empty()) return text;
  text += "A Mirel whose port names do not say which is its editor port; these are asked who they are when "
          "connecting (mirel-cli info):\n";
  for (const PortNames& names : result.askedForIdentity) text += "  " + names.input + " / " + names.output + "\n";
  return text;
}

// The device member is null when no pair was found; askedForIdentity is an array in either case,
// empty when no port is to be asked.
Value toJson(const PortsResult& result) {
  Value::Array asked;
  for (const PortNames& names : result.askedForIdentity) asked.push_back(pair(names));
  return Value::Object{{"inputs", portList(result.inputs, result.input)},
                       {"outputs", portList(result.outputs, result.output)},
                       {"device", result.found() ? pair({result.input->name, result.output->name}) : Value()},
                       {"askedForIdentity", std::move(asked)}};
}

std::string text(const InfoResult& result) {
  std::string card = "unknown";
  switch (result.sdCard.state) {
    case SdCard::State::usable:
      card = result.sdCard.used + " / " + result.sdCard.capacity + " used, " + result.sdCard.remaining +
             " of recording left";
      break;
    case SdCard::State::invalid: card = "Invalid SD Card"; break;
    case SdCard::State::none: card = "No SD Card"; break;
    case SdCard::State::unknown: break;
  }
  return "Model:     " + result.model + "\nFirmware:  " + result.firmware + "\nPorts:     " + result.ports.input +
         " / " + result.ports.output + "\nSD card:   " + card + "\n";
}

Value toJson(const InfoResult& result) {
  Value::Object card{{"state", std::string(stateName(result.sdCard.state))}};
  // The sizes are in the document for a usable card alone, so a reader has to look at state before
  // asking for them.
  if (result.sdCard.state == SdCard::State::usable) {
    card.emplace_back("used", result.sdCard.used);
    card.emplace_back("capacity", result.sdCard.capacity);
    card.emplace_back("remainingRecordingTime", result.sdCard.remaining);
  }
  return Value::Object{{"model", result.model},
                       {"firmware", result.firmware},
                       {"input", result.ports.input},
                       {"output", result.ports.output},
                       {"sdCard", std::move(card)}};
}

std::string text(const SettingResult& result) { return result.setting.value + "\n"; }

Value toJson(const SettingResult& result) { return settingJson(result.setting); }

std::string text(const SettingsResult& result) {
  // The first pass finds the widest key and value, the second pads to those widths plus two
  // spaces, so the labels line up. A longest key of 13 gives a column of 15.
  std::size_t keyWidth = 0;
  std::size_t valueWidth = 0;
  for (const auto& v : result.settings) {
    keyWidth = std::max(keyWidth, v.key.size());
    // Measured in characters because padded fills in characters; a byte count would widen the
    // column for each multi-byte character.
    valueWidth = std::max(valueWidth, characterCount(v.value));
  }
  std::string text;
  for (const auto& v : result.settings) text += padded(v.key, keyWidth + 2) + padded(v.value, valueWidth + 2) + v.label + "\n";
  return text;
}

Value toJson(const SettingsResult& result) {
  Value::Array list;
  for (const auto& v : result.settings) list.push_back(settingJson(v));
  return Value::Object{{"model", result.model}, {"firmware", result.firmware}, {"settings", Value(std::move(list))}};
}

// Shows the value as given, while the JSON form carries the value held in setting.
std::string text(const SetResult& result) {
  return result.setting.label + " (" + result.setting.key + ") is " + result.given + ".\n";
}

Value toJson(const SetResult& result) { return settingJson(result.setting); }

std::string text(const BackupResult& result) {
  return "The " + result.model + "'s settings were saved to " + result.file + ".\n";
}

Value toJson(const BackupResult& result) {
  return Value::Object{{"file", result.file}, {"model", result.model}, {"firmware", result.firmware}};
}

std::string text(const PlanResult& result) {
  const providers::RestorePlan& plan = result.plan;
  if (plan.empty()) return "The device already holds every setting of this snapshot.\n";
  // dryRun changes the wording only: three steps read "3 changes would be sent:" or "3 changes to
  // send:".
  std::string text = plural(plan.steps.size(), "change") + (result.dryRun ? " would be sent" : " to send") + ":\n";
  for (const auto& step : plan.steps) text += "  " + stepLine(step) + "\n";
  for (const auto& item : plan.skipped) {
    text += "Left as it is: " + item.item + ": " + item.current + " -> " + item.stored + " (" + item.reason + ")\n";
  }
  return text;
}

// The document does not say whether this was a dry run. A finished restore uses "applied" in place
// of "changes", with entries of the same shape.
Value toJson(const PlanResult& result) {
  return Value::Object{{"changes", stepsJson(result.plan)}, {"skipped", skippedJson(result.plan)}};
}

std::string text(const RestoredResult& result) {
  std::string text = "Restore complete: " + plural(result.plan.steps.size(), "change") + " applied.\n";
  for (const auto& item : result.plan.skipped) text += "Left as it is: " + item.item + " (" + item.reason + ")\n";
  return text;
}

Value toJson(const RestoredResult& result) {
  return Value::Object{{"applied", stepsJson(result.plan)}, {"skipped", skippedJson(result.plan)}};
}

std::string text(const AddFileResult& result) {
  const providers::AddFileOutcome& outcome = result.outcome;
  // A failure yields empty text here; its message and advice are in the JSON form.
  if (!outcome.added) return {};
  return outcome.message + " (" + providers::padFolder(outcome.pad) + "/" + outcome.cardName + ", 48 kHz, " +
         std::to_string(outcome.output.bits) + "-bit, " + (outcome.output.channels == 1 ? "mono" : "stereo") +
         (outcome.replaced ? ", replaced" : "") + ")\n";
}

Value toJson(const AddFileResult& result) {
  const providers::AddFileOutcome& outcome = result.outcome;
  // outcome.pad counts from 0 and the document from 1, so pad 0 is written as 1. padFolder gets
  // the number that counts from 0.
  Value::Object document{{"added", outcome.added},
                         {"pad", outcome.pad + 1},
                         {"file", outcome.cardName},
                         {"folder", providers::padFolder(outcome.pad)},
                         {"replaced", outcome.replaced}};
  // Without input there is nothing to report about the source or the conversion, so both members
  // are left out.
  if (outcome.input) {
    document.emplace_back("source", Value::Object{{"format", outcome.input->format},
                                                  {"sampleRate", outcome.input->sampleRate},
                                                  {"channels", outcome.input->channels},
                                                  {"bits", outcome.input->bits}});
    document.emplace_back("converted", Value::Object{{"sampleRate", sound_file::kDeviceSampleRate},
                                                     {"channels", outcome.output.channels},
                                                     {"bits", outcome.output.bits},
                                                     {"frames", static_cast<std::int64_t>(outcome.output.frames)},
                                                     {"bytes", static_cast<std::int64_t>(outcome.output.bytes)},
                                                     {"resampled", outcome.output.resample}});
  }
  Value::Array warnings;
  for (const auto& w : outcome.warnings) warnings.emplace_back(w);
  document.emplace_back("warnings", Value(std::move(warnings)));
  // A reader tests added first: these four members are absent on success.
  if (!outcome.added) {
    document.emplace_back("failure", providers::failureName(outcome.failure));
    document.emplace_back("message", outcome.message);
    document.emplace_back("advice", outcome.advice);
    document.emplace_back("stillInFileTransferMode", outcome.stillInFileTransferMode);
  }
  return Value(std::move(document));
}

std::string text(const monitor::TrafficEntry& entry) {
  // The time fills 10 columns and the direction 5. The hex bytes on the second line are indented
  // by 10, which puts them under the direction; a time longer than 10 characters would shift the
  // first line. The ellipsis marks an entry flagged as truncated.
  return padded(monitor::timeText(entry.t), 10) + (entry.direction == traffic_log::Direction::in ? "in   " : "out  ") +
         monitor::describeBlock(entry.bytes) + "\n          " + traffic_log::hexText(entry.bytes) +
         (entry.truncated ? " …" : "") + "\n";
}

std::string logLine(const monitor::TrafficEntry& entry) {
  return traffic_log::trafficLine(entry.t, entry.direction, entry.bytes) + "\n";
}

std::string stepLine(const providers::RestoreStep& step) {
  return step.item + ": " + step.current + " -> " + step.stored;
}

// Fills up to width characters and never cuts: a text already that long comes back unchanged, with
// no space after it, which is why the settings table adds 2 to its widths. padded("é", 3) appends
// two spaces although the text has two bytes.
std::string padded(std::string text, std::size_t width) {
  const std::size_t characters = characterCount(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

}  // namespace cli
