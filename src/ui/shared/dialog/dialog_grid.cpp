/*
 * Provides the title bar and the rows for two-column grids, both measured by DialogGrid so that
 * bar and rows line up. DialogGridHeader puts two equal HeaderHalf bars side by side, and
 * DialogGridRow sets two labels beside a control it is given. The row also keeps the control's
 * accessible name and description, which setGroupName can complete later.
 */
#include "ui/shared/dialog/dialog_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "constants/app_styles.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;

namespace {

// One half of the header: a raised bar with its two label pictures.
class HeaderHalf final : public QWidget {
 public:
  HeaderHalf(const std::string& leftImage, const std::string& rightImage, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The same padding as in DialogGridRow, so the left picture starts at the same x as the
    // parameter names below it.
    row->setContentsMargins(DialogGrid::rowPadding, 0, DialogGrid::rowPadding, 0);
    row->setSpacing(0);
    row->addWidget(new AssetImage(leftImage), 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new AssetImage(rightImage), 0, Qt::AlignRight | Qt::AlignVCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColor(AppColors::panelRaised));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
  }
};

}  // namespace

DialogGridHeader::DialogGridHeader(const std::string& leftImage, const std::string& rightImage, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(DialogGrid::headerHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(DialogGrid::columnGap);
  // Equal stretch shares out what the gap leaves: at a width of 680 each half gets (680 - 24) / 2
  // = 328.
  row->addWidget(new HeaderHalf(leftImage, rightImage, this), 1);
  row->addWidget(new HeaderHalf(leftImage, rightImage, this), 1);
}

DialogGridRow::DialogGridRow(const std::string& paramName, const std::string& channel, QWidget* control,
                             QWidget* parent)
    : QWidget(parent),
      paramName_(textLabel(14, AppColors::value, QFont::Normal, this, paramName)),
      channel_(textLabel(14, AppColors::value, QFont::Normal, this, channel)),
      control_(control) {
  // Fixed even for an empty channel, so the controls of all rows start at the same x. In a row 328
  // wide with a control of 132, the name keeps 328 - 16 - 64 - 132 = 116.
  channel_->setFixedWidth(DialogGrid::channelWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(DialogGrid::rowPadding, 0, DialogGrid::rowPadding, 0);
  row->setSpacing(0);
  row->addWidget(paramName_, 1, Qt::AlignVCenter);
  row->addWidget(channel_, 0, Qt::AlignVCenter);
  row->addWidget(control_, 0, Qt::AlignVCenter);
  // Named by the channel beside it, or by the parameter where the row has no channel
  // ("USB 1/2"); the parameter, printed only on a group's first row, is its description.
  control_->setAccessibleName(QString::fromStdString(channel.empty() ? paramName : channel));
  // Empty on rows that do not print their parameter, until setGroupName supplies it.
  if (!channel.empty()) control_->setAccessibleDescription(QString::fromStdString(paramName));
}

// Changes only the description, not the printed label. A row without a channel ignores the call,
// as its control already carries the parameter as its name.
void DialogGridRow::setGroupName(const std::string& name) {
  if (!channel_->text().isEmpty()) control_->setAccessibleDescription(QString::fromStdString(name));
}

}  // namespace ui
