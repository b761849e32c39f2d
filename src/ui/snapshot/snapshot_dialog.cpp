/*
 * Draws the restore view and its progress bar, and moves one set of widgets through the stages of
 * a restore. The constructor builds everything with the progress row hidden; showDifferences,
 * showProgress and showFinished then refill the same table through showRows and change the texts
 * and buttons. No stage is stored: each method touches only the widgets it names, so whatever an
 * earlier call set on the others stays. Clicks leave through the two callbacks given at
 * construction.
 */
#include "ui/snapshot/snapshot_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "constants/app_styles.h"
#include "ui/shared/elevated_button.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;

namespace {

constexpr int cornerRadius = 5;
constexpr int margin = 24;
constexpr int barHeight = 8;

// Gives "#rrggbb" for use in style sheets; the alpha part of the colour is dropped.
QString hex(std::uint32_t argb) { return appColor(argb).name(QColor::HexRgb); }

// The caller must hand the item to a table, which then owns it. ItemIsEnabled alone leaves the
// cell neither selectable nor editable, yet not greyed out.
QTableWidgetItem* cell(const std::string& text, std::uint32_t argb) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setForeground(appColor(argb));
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

}  // namespace

RestoreProgressBar::RestoreProgressBar(QWidget* parent) : QWidget(parent) { setFixedHeight(barHeight); }

void RestoreProgressBar::setProgress(int applied, int total) {
  // A total of zero or less gives an empty bar instead of a division by zero. The cast comes
  // before the division, so 3 of 8 gives 0.375 and not 0; the clamp keeps the fill inside the
  // track.
  ratio_ = total > 0 ? std::clamp(static_cast<double>(applied) / total, 0.0, 1.0) : 0.0;
  update();
}

void RestoreProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track = QRectF(rect());
  painter.setBrush(appColor(AppColors::separator));
  // A radius of half the height, 4 of 8 pixels, makes the ends half circles.
  painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
  if (ratio_ > 0.0) {
    painter.setBrush(appColor(AppColors::progress));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * ratio_, track.height()), barHeight / 2.0,
                            barHeight / 2.0);
  }
}

// Both callbacks must hold a function: the click handlers call them unchecked, and an empty
// std::function throws. They are moved into the connections, which end with the dialog.
SnapshotDialog::SnapshotDialog(std::function<void()> onApply, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      title_(textLabel(20, AppColors::value, QFont::Medium, this)),
      summary_(textLabel(13, AppColors::label, QFont::Normal, this)),
      table_(new QTableWidget(0, 4, this)),
      progressBar_(new RestoreProgressBar(this)),
      progressText_(textLabel(12, AppColors::label, QFont::Normal, this)),
      applyButton_(new ElevatedButton("Apply", this)),
      closeButton_(new ElevatedButton("Cancel", this)) {
  setFixedSize(dialogWidth, dialogHeight);
  setAccessibleName("Restore snapshot");
  title_->setText("Restore Snapshot");
  summary_->setWordWrap(true);

  table_->setHorizontalHeaderLabels({"Setting", "Device now", "Snapshot", ""});
  table_->verticalHeader()->hide();
  table_->setShowGrid(false);
  table_->setAlternatingRowColors(true);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setFont(appFont(13));
  table_->horizontalHeader()->setFont(appFont(12, QFont::Medium));
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The note column takes what the fixed widths leave: 720 less two margins of 24 is 672, less 200
  // + 150 + 150 leaves about 170 pixels.
  table_->horizontalHeader()->setStretchLastSection(true);
  // Headings sit over their values, which are left-aligned.
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->setColumnWidth(0, 200);
  table_->setColumnWidth(1, 150);
  table_->setColumnWidth(2, 150);
  // The vertical header is hidden, but its section size still sets the height of the rows.
  table_->verticalHeader()->setDefaultSectionSize(26);
  table_->setStyleSheet(QString("QTableWidget { background: %1; alternate-background-color: %2; border: 1px solid %3; }"
                                "QHeaderView::section { background: %4; color: %5; border: none; padding: 4px; }")
                            .arg(hex(AppColors::gridShadeDark), hex(AppColors::gridShadeLight), hex(AppColors::separator),
                                 hex(AppColors::panelRaised), hex(AppColors::label)));

  applyButton_->setAccessibleName("Apply the differences to the device");
  QObject::connect(applyButton_, &QPushButton::clicked, this, [onApply = std::move(onApply)] { onApply(); });
  QObject::connect(closeButton_, &QPushButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(applyButton_);
  buttons->addWidget(closeButton_);

  auto* progressRow = new QHBoxLayout;
  progressRow->setSpacing(12);
  progressRow->addWidget(progressBar_, 1, Qt::AlignVCenter);
  progressRow->addWidget(progressText_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(margin, 16, margin, 16);
  column->setSpacing(12);
  column->addWidget(title_);
  column->addWidget(summary_);
  column->addWidget(table_, 1);
  column->addLayout(progressRow);
  column->addLayout(buttons);
  // The row stays hidden until showProgress, so the differences view opens without it.
  progressBar_->hide();
  progressText_->hide();
}

void SnapshotDialog::showDifferences(const std::string& summary, const std::vector<DifferenceRow>& rows) {
  summary_->setText(QString::fromStdString(summary));
  showRows(rows);
  applyButton_->setVisible(true);
  // Apply needs at least one row that can be sent. Rows that all read "not sent: ..." disable it,
  // as does an empty list, while a "sent last: ..." note still counts as a change to send.
  applyButton_->setEnabled(std::any_of(rows.begin(), rows.end(), [](const DifferenceRow& r) {
    return !isWarningNote(r.note);
  }));
  closeButton_->setText("Cancel");
  closeButton_->setVisible(true);
}

// Rebuilds the whole table on each call. Shrinking the row count deletes the surplus items, and
// setItem deletes the item it replaces, so nothing from an earlier call remains.
void SnapshotDialog::showRows(const std::vector<DifferenceRow>& rows) {
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const DifferenceRow& row = rows[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, cell(row.item, AppColors::label));
    table_->setItem(r, 1, cell(row.current, AppColors::value));
    table_->setItem(r, 2, cell(row.stored, AppColors::accent));
    table_->setItem(r, 3, cell(row.note, isWarningNote(row.note) ? AppColors::warning : AppColors::label));
  }
}

// Expects the rows in their state for this moment, as the table takes its notes from them and not
// from the counts. Hiding both buttons means neither callback can be clicked while the restore
// runs; the summary keeps its earlier text.
void SnapshotDialog::showProgress(int applied, int total, const std::vector<DifferenceRow>& rows) {
  showRows(rows);
  title_->setText("Restoring…");
  progressBar_->show();
  progressText_->show();
  progressBar_->setProgress(applied, total);
  progressText_->setText(QString("%1 / %2").arg(applied).arg(total));
  applyButton_->hide();
  closeButton_->hide();
}

void SnapshotDialog::showFinished(const std::string& title, const std::string& text, bool stopped,
                                  const std::vector<DifferenceRow>& rows) {
  showRows(rows);
  title_->setText(QString::fromStdString(title));
  summary_->setText(QString::fromStdString(text));
  // A style sheet colour takes precedence over the palette colour that textLabel gave the summary.
  summary_->setStyleSheet(QString("color: %1;").arg(hex(stopped ? AppColors::warning : AppColors::value)));
  applyButton_->hide();
  closeButton_->setText("Close");
  // showProgress hid this button, so it has to be shown again for the user to leave the dialog.
  closeButton_->show();
}

void SnapshotDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(appColor(AppColors::separator), 1.0));
  painter.setBrush(appColor(AppColors::panel));
  // A pen 1 wide is centred on its path, so the half pixel inset puts the border on whole pixels
  // inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

}  // namespace ui
