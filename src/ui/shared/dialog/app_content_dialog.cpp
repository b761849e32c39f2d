/*
 * Builds the frame of an editing dialog around content and buttons that the caller has already
 * made. The constructor stacks a title row and a button row of fixed height with the content
 * stretching between them, and paintEvent draws the panel behind all three. With `height` 400 the
 * middle gets 400 - 41 - 64 = 295. Buttons from contentDialogButton are passed in as actions and
 * become children of the button row when its layout takes them.
 */
#include "ui/shared/dialog/app_content_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr double cornerRadius = 5.0;
constexpr int sidePadding = 20;
constexpr int buttonGap = 8;
constexpr int buttonBottomPadding = 14;
}  // namespace

AppContentDialog::AppContentDialog(QWidget* content, std::string titleImage, std::vector<QWidget*> actions, int height,
                                   std::vector<QWidget*> leadingActions, QWidget* parent)
    : QWidget(parent), content_(content), titleRow_(new QWidget(this)), buttonRow_(new QWidget(this)) {
  setFixedSize(dialogWidth, height);
  // Read before titleImage is moved into the AssetImage below; after that its text could no longer
  // be looked up.
  setAccessibleName(assetText(titleImage));

  titleRow_->setFixedHeight(titleRowHeight);
  auto* title = new QHBoxLayout(titleRow_);
  title->setContentsMargins(sidePadding, 0, sidePadding, 0);
  title->addWidget(new AssetImage(std::move(titleImage)), 0, Qt::AlignLeft | Qt::AlignVCenter);
  title->addStretch(1);

  buttonRow_->setFixedHeight(buttonRowHeight);
  auto* buttons = new QHBoxLayout(buttonRow_);
  buttons->setContentsMargins(sidePadding, 0, sidePadding, buttonBottomPadding);
  buttons->setSpacing(buttonGap);
  for (QWidget* action : leadingActions) buttons->addWidget(action, 0, Qt::AlignBottom);
  // The stretch stands between the two groups even when there are no leading actions, so the
  // actions still end at the right.
  buttons->addStretch(1);
  for (QWidget* action : actions) buttons->addWidget(action, 0, Qt::AlignBottom);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(titleRow_);
  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(sidePadding, 0, sidePadding, 0);
  // The middle layout is added with or without content, so its stretch holds the button row at the
  // bottom in both cases.
  if (content_ != nullptr) middle->addWidget(content_);
  column->addLayout(middle, 1);
  column->addWidget(buttonRow_);
  // Tab goes through the content before the buttons: the row last among the children.
  buttonRow_->raise();
}

void AppContentDialog::paintEvent(QPaintEvent*) {
  using constants::AppColors;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(appColor(AppColors::separator), 1.0));
  painter.setBrush(appColor(AppColors::panel));
  // A pen 1 wide is centred on its path: moved in by half a pixel, the line fills whole pixels and
  // its outer half is not cut off at the widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

AppImageButton* contentDialogButton(std::string_view image, std::function<void()> onTap,
                                    std::optional<DialogKey> key) {
  AppImageButtonOptions options;
  options.onTap = std::move(onTap);
  auto* button = new AppImageButton(std::string(image), std::move(options));
  if (key) setDialogKey(*button, *key);
  return button;
}

}  // namespace ui
