/*
 * Shows the mapping as groups of drop-downs, two groups side by side, in a scroll area under a
 * fixed header. The first view and each change of device type build the grid anew; other views
 * only set numbers in the drop-downs already there. A map from position to row links the two
 * paths. A pick leaves through the callback with its position and number.
 */
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/shared/dialog/dialog_grid.h"
#include "ui/shared/look.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;

namespace {

constexpr int scrollBarWidth = 8;
constexpr int headerGap = 4;

// One group of the grid: one row per slot on the group's shade.
class GridItem final : public QWidget {
 public:
  // The fixed height gives each row exactly slotHeight, provided addSlot is called slotCount
  // times: the rows share the height equally.
  GridItem(bool isDark, int slotCount, QWidget* parent) : QWidget(parent), isDark_(isDark) {
    setFixedHeight(slotCount * MidiCCMappingGridList::slotHeight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
  }

  void addSlot(QWidget* row) { static_cast<QVBoxLayout*>(layout())->addWidget(row, 1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), appColor(isDark_ ? AppColors::gridShadeDark : AppColors::gridShadeLight));
  }

 private:
  bool isDark_;
};

}  // namespace

MidiCCMappingGridList::MidiCCMappingGridList(core::Stream<bool> isInitialized, OnChanged onChanged, QWidget* parent)
    : QWidget(parent),
      isInitialized_(std::move(isInitialized)),
      onChanged_(std::move(onChanged)),
      scroll_(new QScrollArea(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The header's halves stand over the columns, which leave room for the scroll bar.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, scrollBarWidth, 0);
  header->addWidget(new DialogGridHeader(std::string(AppImages::midiModeLabel),
                                         std::string(AppImages::midiModeLabelCopy), this));
  column->addLayout(header);
  column->addSpacing(headerGap);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Tab goes to the drop-downs and scrolls each into view; the area itself is no stop.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(darkScrollAreaStyle());
  // One step of the scroll bar moves the list by one row.
  scroll_->verticalScrollBar()->setSingleStep(slotHeight);
  column->addWidget(scroll_, 1);
}

// Keeping the widgets while the type is unchanged also keeps the scroll position and the focus
// when a new number arrives.
void MidiCCMappingGridList::present(const MidiCCMappingView& view) {
  if (shownType_ != view.type) {
    rebuild(view);
    return;
  }
  for (const auto& item : view.items)
    for (const auto& select : item.selects)
      if (select) {
        // A position without a row is skipped.
        if (Dropdown* shown = dropdown(select->position)) shown->setValue(select->number);
      }
}

void MidiCCMappingGridList::rebuild(const MidiCCMappingView& view) {
  shownType_ = view.type;
  // Both containers point into the old grid, which is deleted when the new one is set at the end;
  // they are emptied here and refilled for the new widgets.
  items_.clear();
  slots_.clear();
  auto* grid = new QWidget;  // the scroll area deletes the one before
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(DialogGrid::columnGap);
  layout->setVerticalSpacing(0);
  const int slotCount = view.type.channelCount();
  for (std::size_t g = 0; g < view.items.size(); ++g) {
    const MidiCCGridItem& group = view.items[g];
    auto* item = new GridItem(group.isDark, slotCount, grid);
    for (const auto& select : group.selects) {
      if (!select) {
        // A blank widget holds the place of an empty slot, so the rows after it keep their height
        // and stay level with the neighbouring group.
        item->addSlot(new QWidget(item));
        continue;
      }
      const int position = select->position;
      AppDropdownOptions options;
      options.width = DialogGrid::controlWidth;
      // The position is captured by copy, since the view may be gone when the user picks a number.
      auto* dropdown = new Dropdown(isInitialized_, select->number, midiCCNumberChoices(),
                                    [this, position](const int& number) {
                                      if (onChanged_) onChanged_(position, number);
                                    },
                                    options);
      auto* row = new DialogGridRow(select->paramName, select->ch, dropdown, item);
      // Each row of a group is given the name of the group's first slot; when that slot is empty,
      // no name is set.
      if (const auto& first = group.selects.front()) row->setGroupName(first->paramName);
      item->addSlot(row);
      slots_[position] = row;
    }
    // Groups fill the grid from left to right, then down: group 5 lands in row 2, column 1.
    layout->addWidget(item, static_cast<int>(g / 2), static_cast<int>(g % 2));
    items_.push_back(item);
  }
  // The first row below the groups takes up spare height, so the groups stay at the top. Five
  // groups use rows 0 to 2, and (5 + 1) / 2 = 3 is the row that stretches.
  layout->setRowStretch(static_cast<int>((view.items.size() + 1) / 2), 1);
  scroll_->setWidget(grid);
}

// Null when the position has no row in the grid now shown. The pointer is good only until the next
// rebuild.
DialogGridRow* MidiCCMappingGridList::slotRow(int position) const {
  const auto found = slots_.find(position);
  return found == slots_.end() ? nullptr : found->second;
}

MidiCCMappingGridList::Dropdown* MidiCCMappingGridList::dropdown(int position) const {
  DialogGridRow* row = slotRow(position);
  // The cast relies on rebuild() giving every row it stores a Dropdown as its control.
  return row == nullptr ? nullptr : static_cast<Dropdown*>(row->control());
}

}  // namespace ui
