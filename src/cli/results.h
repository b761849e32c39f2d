#pragma once

// What each mirel-cli command found or did, and its two ways of writing it: `text` for a
// terminal, `toJson` for --json (one document). The session gathers a result from the
// services and writes it one way or the other; neither way knows of the services.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/setting_keys.h"
#include "json/json_value.h"
#include "midi_connection/midi_types.h"
#include "providers/add_file/add_file.h"
#include "providers/monitor/traffic_record.h"
#include "providers/snapshot/restore_plan.h"

namespace cli {

// A text of the main screen's dialogs on one line (its line breaks become spaces).
std::string oneLine(std::string_view text);

// `ports`: the computer's MIDI ports, the Mirel's editor ports among them, and the
// pairs of a Mirel whose port names do not say which is its editor port (asked for
// their identity when connecting).
struct PortNames {
  std::string input;
  std::string output;
};
struct PortsResult {
  std::vector<midi_connection::MidiDevice> inputs;
  std::vector<midi_connection::MidiDevice> outputs;
  // The Mirel's editor ports (the device is found when both are).
  std::optional<midi_connection::MidiDevice> input;
  std::optional<midi_connection::MidiDevice> output;
  std::vector<PortNames> askedForIdentity;
  bool found() const { return input && output; }
};
std::string text(const PortsResult& result);
json::Value toJson(const PortsResult& result);

// `info`: the device, its ports and its SD card.
struct SdCard {
  enum class State { unknown, usable, invalid, none };
  State state = State::unknown;
  std::string used;       // the next three when usable
  std::string capacity;
  std::string remaining;  // recording time left
};
struct InfoResult {
  std::string model;
  std::string firmware;
  PortNames ports;
  SdCard sdCard;
};
std::string text(const InfoResult& result);
json::Value toJson(const InfoResult& result);

// `get KEY`: one value (the text is the value alone, for scripts).
struct SettingResult {
  SettingValue setting;
};
std::string text(const SettingResult& result);
json::Value toJson(const SettingResult& result);

// `get`: every value of the device, in a table of key, value and label.
struct SettingsResult {
  std::string model;
  std::string firmware;
  std::vector<SettingValue> settings;
};
std::string text(const SettingsResult& result);
json::Value toJson(const SettingsResult& result);

// `set KEY VALUE`: the value the device holds now, named as the user gave it.
struct SetResult {
  SettingValue setting;
  std::string given;
};
std::string text(const SetResult& result);
json::Value toJson(const SetResult& result);

// `backup FILE`.
struct BackupResult {
  std::string file;
  std::string model;
  std::string firmware;
};
std::string text(const BackupResult& result);
json::Value toJson(const BackupResult& result);

// `restore FILE` before anything is sent: with --dry-run, or when nothing is to send.
struct PlanResult {
  providers::RestorePlan plan;
  bool dryRun = false;
};
std::string text(const PlanResult& result);
json::Value toJson(const PlanResult& result);

// `restore FILE` once every change was acknowledged.
struct RestoredResult {
  providers::RestorePlan plan;
};
std::string text(const RestoredResult& result);
json::Value toJson(const RestoredResult& result);

// `add-file PAD FILE`: how the addition ended. The text names the file put on the card
// (an addition that failed writes nothing: its message is the failure's); the JSON
// document says either way.
struct AddFileResult {
  providers::AddFileOutcome outcome;
};
std::string text(const AddFileResult& result);
json::Value toJson(const AddFileResult& result);

// `monitor`: each block as it comes; with --json one traffic log line.
std::string text(const monitor::TrafficEntry& entry);
std::string logLine(const monitor::TrafficEntry& entry);

// A restore's step as its progress line and plan name it: "Battery type: Alkaline -> Ni-MH".
std::string stepLine(const providers::RestoreStep& step);

// Pads `text` with spaces to `width` characters (UTF-8 code points, so that names with
// accents line up).
std::string padded(std::string text, std::size_t width);

}  // namespace cli
