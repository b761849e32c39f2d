#pragma once

#include <array>
#include <string>
#include <vector>

#include "models/midi/identity.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "ui/shared/app_dropdown_model.h"

namespace ui {

// What the aux send point dialog shows, derived without Qt.

// The dialog is taller on a MirelMax: it has eight channels to list, a Mirel six.
int auxSendPointDialogHeight(midi::DeviceType type);

// "CH1" for channel 0 … "CH8" for channel 7.
std::string auxChannelLabel(int channel);

// The two choices of every row's drop-down: "Pre Fader" and "Post Fader".
const std::vector<AppDropdownMenuItem<providers::AuxPrePostState>>& auxSendPointChoices();

// One channel's row in the column of one aux bus.
struct AuxSendPointRow {
  int channel = 0;
  int bus = 0;
  std::string paramName;     // "AUX1 SEND" / "AUX2 SEND" in the column's first row, else empty
  std::string channelLabel;  // "CH1" …
  providers::AuxPrePostState state = providers::AuxPrePostState::pre;
  friend bool operator==(const AuxSendPointRow&, const AuxSendPointRow&) = default;
};

// The dialog's two columns, AUX1 (bus 0) at the left and AUX2 (bus 1) at the right,
// with one row per channel of the model. A row shows the table's entry for its bus and
// channel, or pre while the table has no such entry (before the first dump).
struct AuxSendPointView {
  midi::DeviceType type = midi::DeviceType::mirel;
  int height = auxSendPointDialogHeight(midi::DeviceType::mirel);
  std::array<std::vector<AuxSendPointRow>, 2> columns;
  friend bool operator==(const AuxSendPointView&, const AuxSendPointView&) = default;
};

AuxSendPointView auxSendPointView(const providers::AuxPrePostTable& table, midi::DeviceType type);

}  // namespace ui
