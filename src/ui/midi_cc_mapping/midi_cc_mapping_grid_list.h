#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_model.h"
#include "ui/shared/app_dropdown.h"

class QScrollArea;

namespace ui {

class DialogGridRow;

// The content of the MIDI CC mapping dialog: a header bar ("PARAMETER", "CC NUMBER" over
// each column), and under it a scrolling grid of two columns holding the model's groups
// row by row, the grid's rows in alternating shades. A group has one row of 38 per
// channel: the parameter's name in the group's first row, the channel, and a drop-down
// of "Not Mapped" and the CC numbers. Picking reports (position, number); the
// drop-downs show what present() was last given (empty for a number not offered).
class MidiCCMappingGridList : public QWidget {
 public:
  using Dropdown = AppAutoCloseDropdown<int>;
  using OnChanged = std::function<void(int position, int number)>;

  static constexpr int slotHeight = 38;

  // `isInitialized`: the drop-downs close their menus when it reads false.
  MidiCCMappingGridList(core::Stream<bool> isInitialized, OnChanged onChanged, QWidget* parent = nullptr);

  // Shows the numbers; another model gets a new grid.
  void present(const MidiCCMappingView& view);

  // The groups, in order.
  const std::vector<QWidget*>& items() const { return items_; }
  // The row of list position `position`; null for an empty slot or one the model lacks.
  DialogGridRow* slotRow(int position) const;
  Dropdown* dropdown(int position) const;
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  void rebuild(const MidiCCMappingView& view);

  core::Stream<bool> isInitialized_;
  OnChanged onChanged_;
  QScrollArea* scroll_;
  std::optional<midi::DeviceType> shownType_;
  std::vector<QWidget*> items_;
  std::map<int, DialogGridRow*> slots_;  // by list position
};

}  // namespace ui
