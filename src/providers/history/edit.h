#pragma once

#include <compare>
#include <string>
#include <variant>
#include <vector>

#include "core/scheduler.h"

namespace providers {

// Which setting of the device an edit changed. Two edits of the same setting have
// equal ids; the device's reports are matched against them.
struct SettingId {
  enum class Kind { commonSetting, channelSetting, recorderMode, efxParam, auxSendPoint, midiCcMap, padMidiNotes };
  Kind kind;
  int code = 0;   // the parameter type's code (common and per-channel settings), the aux bus
  int index = 0;  // the channel or pad, the effect parameter's position, the aux send's channel
  auto operator<=>(const SettingId&) const = default;
};

// A setting's value: one number, or a whole list (the MIDI CC map, the four pads' notes).
using EditValue = std::variant<int, std::vector<int>>;

// One step of the history: a setting, what the user calls it, its value before and after.
struct Edit {
  SettingId setting;
  std::string name;  // "Battery type", "Pad 2 level", …
  EditValue before;
  EditValue after;
  core::TimePoint at{};  // when it last changed (changes close together make one step)
  bool operator==(const Edit&) const = default;
};

}  // namespace providers
