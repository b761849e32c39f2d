/*
 * Shows recorded MIDI traffic in a table, with controls to filter, pause, clear and save it. The
 * window owns a MidiMonitorState, which records and reports changes through a callback; changed()
 * gathers those reports into one delayed refresh(), and refresh() brings the table model, buttons,
 * switches and status line into step with the state. The controls change the state and never the
 * table directly. The model keeps its own copy of the shown entry numbers and looks up the entries
 * themselves when the view asks for a cell.
 */
#include "ui/midi_monitor/midi_monitor_window.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <deque>

#include "constants/app_styles.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/elevated_button.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;

namespace {

constexpr int sidePadding = 16;
constexpr int rowHeight = 22;
constexpr int textSize = 12;

// kColumns comes last so that it equals the number of columns. The titles below are indexed by
// these values and must keep the same order.
enum Column { timeColumn, directionColumn, meaningColumn, bytesColumn, kColumns };
constexpr const char* kColumnTitles[kColumns] = {"TIME", "DIR", "MEANING", "BYTES"};

// name() gives "#rrggbb", so the alpha part of the colour is dropped in the style sheet.
QString colorName(std::uint32_t argb) { return appColor(argb).name(); }

// The table in the panel's colours: alternate row shades, a raised header in label
// print, thin dark rails for the scroll bars.
QString tableStyle() {
  // The colours fill the placeholders by number, in the order of the arguments, and %3, %4 and %5
  // occur more than once. A new colour goes at the end, or the later numbers shift.
  return QStringLiteral(
             "QTableView { background: %1; alternate-background-color: %2; color: %3; border: none;"
             " selection-background-color: %4; selection-color: %3; }"
             "QHeaderView::section { background: %5; color: %6; border: none; padding: 4px 6px; }"
             "QTableCornerButton::section { background: %5; border: none; }"
             "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 2px; }"
             "QScrollBar::handle:vertical { background: %4; border-radius: 3px; min-height: 24px; }"
             "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px 2px 0 2px; }"
             "QScrollBar::handle:horizontal { background: %4; border-radius: 3px; min-width: 24px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(colorName(AppColors::gridShadeDark), colorName(AppColors::gridShadeLight), colorName(AppColors::value),
           colorName(AppColors::keyFace), colorName(AppColors::panelRaised), colorName(AppColors::label));
}

QLabel* switchLabel(const char* text, QWidget* parent) {
  return textLabel(textSize, AppColors::label, QFont::Medium, parent, text);
}

}  // namespace

// The state's shown rows for the table view. Rows leave only at the top (the record's
// bound) and arrive only at the bottom until the state rebuilds its rows; then the
// whole table is reset.
class MonitorTableModel : public QAbstractTableModel {
 public:
  explicit MonitorTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  // Brings the rows into step with the state by the smallest change, so selection and scroll
  // position survive ordinary traffic. Example: the table has 5, 6, 7, 8 and the state 7, 8, 9.
  // The last row is 8, so kept is 2; two rows leave at the top, then 9 is inserted as row 2.
  void follow(const MidiMonitorState& state) {
    const auto& numbers = state.shownNumbers();
    // After a filter change or a clear, rows may differ anywhere, not just at the ends, so
    // comparing the ends would give a wrong result.
    if (state_ == nullptr || state.rebuilds() != rebuilds_) {
      beginResetModel();
      state_ = &state;
      rebuilds_ = state.rebuilds();
      numbers_ = numbers;
      endResetModel();
      return;
    }
    // The rows the table shows that are still there: those up to its last one.
    const std::uint64_t last = numbers_.empty() ? 0 : numbers_.back();
    // The binary search relies on entry numbers ascending. When everything the table showed has
    // been dropped, kept is 0 and the steps below replace all rows.
    const auto kept = static_cast<std::size_t>(std::upper_bound(numbers.begin(), numbers.end(), last) - numbers.begin());
    if (numbers_.size() > kept) {
      // Qt takes the last row inclusively, hence the - 1. numbers_ may change only between the
      // begin and end calls, or the view's idea of the rows goes wrong.
      beginRemoveRows({}, 0, static_cast<int>(numbers_.size() - kept) - 1);
      numbers_.erase(numbers_.begin(), numbers_.begin() + static_cast<std::ptrdiff_t>(numbers_.size() - kept));
      endRemoveRows();
    }
    if (numbers.size() > kept) {
      // By now numbers_ holds exactly the kept rows, so the new ones start at index kept.
      beginInsertRows({}, static_cast<int>(kept), static_cast<int>(numbers.size()) - 1);
      numbers_.insert(numbers_.end(), numbers.begin() + static_cast<std::ptrdiff_t>(kept), numbers.end());
      endInsertRows();
    }
  }

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(numbers_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }

  // A row whose entry the record has dropped since the last follow() shows nothing
  // until the next one removes it.
  QVariant data(const QModelIndex& index, int role) const override {
    if (state_ == nullptr || !index.isValid() || static_cast<std::size_t>(index.row()) >= numbers_.size()) return {};
    // Looked up anew each time instead of keeping a pointer, since the record drops old entries
    // between refreshes.
    const monitor::TrafficEntry* entry = state_->entryOf(numbers_[static_cast<std::size_t>(index.row())]);
    if (entry == nullptr) return {};
    // Time is in label colour and an incoming direction in the accent colour; the other columns
    // return nothing and keep the style sheet's colour.
    if (role == Qt::ForegroundRole) {
      if (index.column() == timeColumn) return appColor(AppColors::label);
      if (index.column() != directionColumn) return {};
      return appColor(entry->direction == traffic_log::Direction::in ? AppColors::accent : AppColors::label);
    }
    // Other roles leave before rowOf(), which makes the texts of all four columns for a single
    // cell. The tooltip repeats the cell's text, so one cut off by its column can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const MonitorRow row = MidiMonitorState::rowOf(*entry);
    switch (index.column()) {
      case timeColumn: return QString::fromStdString(row.time);
      case directionColumn: return QString::fromStdString(row.direction);
      case meaningColumn: return QString::fromStdString(row.meaning);
      default: return QString::fromStdString(row.hex);
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Answering the display role alone leaves font and alignment to what the window sets on the
    // header.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(kColumnTitles[section]);
  }

 private:
  const MidiMonitorState* state_ = nullptr;
  std::uint64_t rebuilds_ = 0;
  // A copy, because the state's list changes as soon as traffic is recorded, while the view must
  // see rows change only inside follow().
  std::deque<std::uint64_t> numbers_;  // the entry number of each row
};

// Builds the widgets first and the state last: the state's callback leads to refresh(), which
// touches nearly all of them. The button and switch callbacks use state_ only when clicked, after
// it is set.
MidiMonitorWindow::MidiMonitorWindow(providers::TrafficTap& tap, QWidget* parent)
    : QWidget(parent, Qt::Window),
      table_(new QTableView(this)),
      model_(new MonitorTableModel(this)),
      pauseButton_(new ElevatedButton("Pause", this)),
      clearButton_(new ElevatedButton("Clear", this)),
      saveButton_(new ElevatedButton("Save…", this)),
      keepAliveSwitch_(nullptr),
      inSwitch_(nullptr),
      outSwitch_(nullptr),
      status_(textLabel(textSize, AppColors::label, QFont::Normal, this)),
      notice_(textLabel(textSize, AppColors::value, QFont::Normal, this)) {
  setWindowTitle(QStringLiteral("MIDI Monitor — Mirel Editor"));
  resize(defaultSize);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, appColor(AppColors::panel));
  setPalette(palette);
  setAutoFillBackground(true);

  // Makes a click handler for one flag of the filter. It flips that flag in a copy of the current
  // filter and hands the whole filter back, so the other flags stay as they are.
  const auto toggle = [this](bool monitor::TrafficFilter::*field) {
    return [this, field] {
      monitor::TrafficFilter filter = state_->filter();
      filter.*field = !(filter.*field);
      setFilter(filter);
    };
  };
  // These starting values last until the refresh() at the end of the constructor, which sets the
  // switches from the state's filter.
  keepAliveSwitch_ = new AppSwitch(false, toggle(&monitor::TrafficFilter::hideKeepAlives), this);
  inSwitch_ = new AppSwitch(true, toggle(&monitor::TrafficFilter::showIn), this);
  outSwitch_ = new AppSwitch(true, toggle(&monitor::TrafficFilter::showOut), this);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  bar->addWidget(textLabel(16, AppColors::label, QFont::DemiBold, this, "MIDI MONITOR"), 0, Qt::AlignVCenter);
  bar->addSpacing(24);
  bar->addWidget(switchLabel("HIDE KEEP-ALIVES", this), 0, Qt::AlignVCenter);
  bar->addWidget(keepAliveSwitch_, 0, Qt::AlignVCenter);
  bar->addSpacing(16);
  bar->addWidget(switchLabel("IN", this), 0, Qt::AlignVCenter);
  bar->addWidget(inSwitch_, 0, Qt::AlignVCenter);
  bar->addSpacing(8);
  bar->addWidget(switchLabel("OUT", this), 0, Qt::AlignVCenter);
  bar->addWidget(outSwitch_, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  bar->addWidget(pauseButton_);
  bar->addWidget(clearButton_);
  bar->addWidget(saveButton_);

  table_->setModel(model_);
  table_->setFont(appFont(textSize));
  table_->setShowGrid(false);
  table_->setAlternatingRowColors(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->verticalHeader()->hide();
  // The hidden header still rules the row heights. Fixed sections spare the view from measuring
  // contents as rows stream in.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  table_->horizontalHeader()->setFont(appFont(11, QFont::Medium));
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The byte column is last and takes whatever width the others leave.
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(timeColumn, 80);
  table_->setColumnWidth(directionColumn, 48);
  table_->setColumnWidth(meaningColumn, 380);
  table_->setStyleSheet(tableStyle());

  auto* footer = new QHBoxLayout;
  footer->addWidget(status_, 0, Qt::AlignVCenter);
  footer->addSpacing(24);
  footer->addWidget(notice_, 1, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(sidePadding, 12, sidePadding, 12);
  column->setSpacing(10);
  column->addLayout(bar);
  column->addWidget(table_, 1);
  column->addLayout(footer);

  // The button's text is not changed here: the state reports the change, and refresh() sets the
  // text from paused().
  connect(pauseButton_, &QPushButton::clicked, this, [this] { state_->setPaused(!state_->paused()); });
  connect(clearButton_, &QPushButton::clicked, this, [this] {
    state_->clear();
    // Takes away a message about an earlier save along with the rows.
    showNotice("", false);
  });
  connect(saveButton_, &QPushButton::clicked, this, [this] { askWhereToSave(); });
  auto* saveKey = new QShortcut(QKeySequence::Save, this);
  connect(saveKey, &QShortcut::activated, this, [this] { askWhereToSave(); });
  auto* closeKey = new QShortcut(QKeySequence::Close, this);
  connect(closeKey, &QShortcut::activated, this, &QWidget::close);

  // From here on traffic can be recorded and changed() called.
  state_ = std::make_unique<MidiMonitorState>(tap, [this] { changed(); });
  refresh();
}

MidiMonitorWindow::~MidiMonitorWindow() = default;

// Runs for each reported change, which may be far more often than the table can usefully be
// redrawn. The first call starts a timer and later ones return until it fires, so a burst of 50
// blocks within refreshPeriodMs costs one refresh. With this as the timer's context, nothing runs
// once the window is gone.
void MidiMonitorWindow::changed() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(refreshPeriodMs, this, [this] { refresh(); });
}

void MidiMonitorWindow::refresh() {
  // Cleared first, so a change reported from here on schedules a new refresh.
  refreshPending_ = false;
  QScrollBar* bar = table_->verticalScrollBar();
  // Must be read before follow(), because new rows raise the maximum. At 300 of 300 the table
  // keeps following the newest row; at 120 of 300 the user is reading older rows and the view is
  // not sent to the bottom. A table without overflow has 0 of 0 and counts as at the bottom.
  const bool atBottom = bar->value() >= bar->maximum();
  model_->follow(*state_);
  if (atBottom) table_->scrollToBottom();
  pauseButton_->setText(state_->paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  keepAliveSwitch_->setValue(state_->filter().hideKeepAlives);
  inSwitch_->setValue(state_->filter().showIn);
  outSwitch_->setValue(state_->filter().showOut);
  status_->setText(QString::fromStdString(state_->statusText()));
}

void MidiMonitorWindow::setFilter(monitor::TrafficFilter filter) {
  state_->setFilter(filter);
  // Refreshes at once so a click shows without the timer's delay. The timer started by the state's
  // own report still fires and refreshes once more, which does no harm.
  refresh();
}

void MidiMonitorWindow::askWhereToSave() {
  // The dialog runs its own event loop, so recording goes on meanwhile and the file gets the rows
  // as they are once a path is chosen.
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save MIDI traffic"),
                                                    QStringLiteral("mirel-traffic.jsonl"),
                                                    QStringLiteral("Traffic logs (*.jsonl);;All files (*)"));
  // An empty path means the user cancelled.
  if (!path.isEmpty()) saveTo(path.toStdString());
}

void MidiMonitorWindow::saveTo(const std::string& path) {
  // A value here is the reason the write failed; none means success.
  if (const auto failure = state_->save(path)) {
    showNotice(*failure, true);
    return;
  }
  // Counted right after the write, before the event loop can bring in more traffic.
  const std::size_t rows = state_->rowCount();
  showNotice("Saved " + std::to_string(rows) + (rows == 1 ? " message to " : " messages to ") + path, false);
}

void MidiMonitorWindow::showNotice(const std::string& text, bool failed) {
  notice_->setText(QString::fromStdString(text));
  QPalette palette = notice_->palette();
  // Set on success as well, or the warning colour of an earlier failure would stay on the next
  // message.
  palette.setColor(QPalette::WindowText, appColor(failed ? AppColors::warning : AppColors::value));
  notice_->setPalette(palette);
}

}  // namespace ui
