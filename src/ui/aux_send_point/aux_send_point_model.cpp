/*
 * Computes the dialog's view from a send point table and a device type, keeping no state of its
 * own. auxSendPointView() walks both buses and the model's channels, and stateAt() looks up each
 * cell.
 */
#include "ui/aux_send_point/aux_send_point_model.h"

#include <cstddef>

namespace ui {

using providers::AuxPrePostState;
using providers::AuxPrePostTable;

namespace {

// The table's entry, or pre where it has none.
AuxPrePostState stateAt(const AuxPrePostTable& table, int bus, int channel) {
  // A negative index turns into a huge unsigned one, so the upper-bound test below rejects it as
  // well.
  const auto row = static_cast<std::size_t>(bus);
  const auto column = static_cast<std::size_t>(channel);
  if (row >= table.size() || column >= table[row].size()) return AuxPrePostState::pre;
  return table[row][column];
}

}  // namespace

int auxSendPointDialogHeight(midi::DeviceType type) { return type == midi::DeviceType::mirelMax ? 452 : 376; }

std::string auxChannelLabel(int channel) { return "CH" + std::to_string(channel + 1); }

const std::vector<AppDropdownMenuItem<AuxPrePostState>>& auxSendPointChoices() {
  static const std::vector<AppDropdownMenuItem<AuxPrePostState>> choices{{"Pre Fader", AuxPrePostState::pre},
                                                                         {"Post Fader", AuxPrePostState::post}};
  return choices;
}

AuxSendPointView auxSendPointView(const AuxPrePostTable& table, midi::DeviceType type) {
  static const std::array<std::string, 2> busNames{"AUX1 SEND", "AUX2 SEND"};
  AuxSendPointView view;
  view.type = type;
  view.height = auxSendPointDialogHeight(type);
  for (int bus = 0; bus < 2; ++bus) {
    auto& column = view.columns[static_cast<std::size_t>(bus)];
    // The device type, not the table, sets the number of rows, so an empty table still gives a
    // full column. On bus 1, channel 0 becomes "AUX2 SEND", "CH1", pre; channel 1 has an empty
    // name and "CH2".
    for (int channel = 0; channel < type.channelCount(); ++channel)
      column.push_back({channel, bus, channel == 0 ? busNames[static_cast<std::size_t>(bus)] : "",
                        auxChannelLabel(channel), stateAt(table, bus, channel)});
  }
  return view;
}

}  // namespace ui
