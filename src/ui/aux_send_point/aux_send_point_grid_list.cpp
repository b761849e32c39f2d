/*
 * Lays out the header and two empty bus columns once, then fills them from the views given to
 * present(). While the row counts match, present() only sets the drop-downs' values; otherwise
 * rebuild() replaces the rows of both columns. Choices travel the other way, from a drop-down to
 * onChanged_.
 */
#include "ui/aux_send_point/aux_send_point_grid_list.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "ui/shared/dialog/dialog_grid.h"

namespace ui {

using constants::AppImages;
using providers::AuxPrePostState;

namespace {
constexpr int headerGap = 8;
}  // namespace

AuxSendPointGridList::AuxSendPointGridList(core::Stream<bool> isInitialized, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), isInitialized_(std::move(isInitialized)), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      new DialogGridHeader(std::string(AppImages::auxLabel), std::string(AppImages::sendPointLabel), this));
  column->addSpacing(headerGap);
  auto* content = new QHBoxLayout;
  content->setSpacing(DialogGrid::columnGap);
  for (auto& busColumn : columns_) {
    busColumn = new QWidget(this);
    auto* rows = new QVBoxLayout(busColumn);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    content->addWidget(busColumn, 1);
  }
  column->addLayout(content, 1);
}

void AuxSendPointGridList::present(const AuxSendPointView& view) {
  for (std::size_t bus = 0; bus < columns_.size(); ++bus) {
    // Comparing counts is enough: labels depend only on bus and position, so rows of equal number
    // already carry the right ones. Going from six channels to eight differs at bus 0 and rebuilds
    // both columns, states included, hence the return.
    if (rows_[bus].size() != view.columns[bus].size()) {
      rebuild(view);
      return;
    }
  }
  for (std::size_t bus = 0; bus < columns_.size(); ++bus)
    for (std::size_t i = 0; i < rows_[bus].size(); ++i)
      static_cast<Dropdown*>(rows_[bus][i]->control())->setValue(view.columns[bus][i].state);
}

void AuxSendPointGridList::rebuild(const AuxSendPointView& view) {
  for (std::size_t bus = 0; bus < columns_.size(); ++bus) {
    for (DialogGridRow* row : rows_[bus]) delete row;
    rows_[bus].clear();
    // Relies on the constructor having given each column a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(columns_[bus]->layout());
    for (const AuxSendPointRow& shown : view.columns[bus]) {
      // Copied out of the row, because the lambda below runs long after the view may be gone.
      const int channel = shown.channel;
      const int onBus = shown.bus;
      AppDropdownOptions options;
      options.width = DialogGrid::controlWidth;
      auto* dropdown = new Dropdown(isInitialized_, shown.state, auxSendPointChoices(),
                                    [this, channel, onBus](const AuxPrePostState& state) {
                                      if (onChanged_) onChanged_(channel, onBus, state);
                                    },
                                    options);
      auto* row = new DialogGridRow(shown.paramName, shown.channelLabel, dropdown, columns_[bus]);
      // Only the first row has a paramName, so its text is handed to every row as the group name.
      // The loop body runs only for a non-empty column, so front() exists.
      row->setGroupName(view.columns[bus].front().paramName);
      layout->addWidget(row, 1);
      rows_[bus].push_back(row);
    }
  }
}

AuxSendPointGridList::Dropdown* AuxSendPointGridList::dropdown(int bus, int channel) const {
  // Tested while still signed: a negative index cast to size_t would become a huge one.
  if (bus < 0 || bus >= static_cast<int>(rows_.size())) return nullptr;
  const auto& column = rows_[static_cast<std::size_t>(bus)];
  if (channel < 0 || channel >= static_cast<int>(column.size())) return nullptr;
  return static_cast<Dropdown*>(column[static_cast<std::size_t>(channel)]->control());
}

}  // namespace ui
