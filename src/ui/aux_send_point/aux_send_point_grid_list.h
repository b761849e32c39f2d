#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "ui/aux_send_point/aux_send_point_model.h"
#include "ui/shared/app_dropdown.h"

namespace ui {

class DialogGridRow;

// The content of the aux send point dialog: a header bar ("AUX SEND", "SEND POINT" over
// each column), and under it the columns of AUX1 (left) and AUX2 (right) with one row
// per channel spread evenly over the height: the bus's name in the first row, the
// channel ("CH1") and a drop-down of "Pre Fader" and "Post Fader". Choosing reports
// (channel, bus, state); the drop-downs show what present() was last given.
class AuxSendPointGridList : public QWidget {
 public:
  using Dropdown = AppAutoCloseDropdown<providers::AuxPrePostState>;
  using OnChanged = std::function<void(int channel, int bus, providers::AuxPrePostState state)>;

  // `isInitialized`: the drop-downs close their menus when it reads false.
  AuxSendPointGridList(core::Stream<bool> isInitialized, OnChanged onChanged, QWidget* parent = nullptr);

  // Shows the rows; a model with another number of channels gets new rows.
  void present(const AuxSendPointView& view);

  // The rows of the column of `bus` (0 or 1), top to bottom.
  const std::vector<DialogGridRow*>& rows(int bus) const { return rows_.at(static_cast<std::size_t>(bus)); }
  // The drop-down of `channel` in the column of `bus`; null when there is no such row.
  Dropdown* dropdown(int bus, int channel) const;

 private:
  void rebuild(const AuxSendPointView& view);

  core::Stream<bool> isInitialized_;
  OnChanged onChanged_;
  std::array<QWidget*, 2> columns_{};
  std::array<std::vector<DialogGridRow*>, 2> rows_;
};

}  // namespace ui
