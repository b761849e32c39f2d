/*
 * Draws a drop-down's face and runs its menu, a separate pop-up window built anew on each opening.
 * The menu reads labels, checked row and actions straight from its drop-down; a chosen row closes
 * the menu and reports its index to rowChosen(), which tells entries from actions. Arrow keys on
 * the face take the same way without a menu. The owner shows a new state through setEntries(),
 * which updates the face and refills a menu that is still open. Either side may go first: the menu
 * watches the drop-down through a QPointer, and the drop-down's destructor removes the menu.
 */
#include "ui/shared/app_dropdown.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/shared/key_step_model.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

using constants::AppColors;

namespace {

constexpr int faceRadius = 6;
constexpr int facePadding = 10;
constexpr int iconSize = 16;
constexpr int iconPadding = 6;
constexpr int menuRadius = 6;
constexpr int menuGap = 2;
constexpr int menuInset = 4;        // between the menu's edge and its rows
constexpr int visibleRows = 10;     // more rows scroll
constexpr int rowPadding = 12;
constexpr int checkArea = 24;       // the check mark at the right end of a row

// One generated row: the entry's label, bold with a check mark when it is the chosen one.
class MenuRow final : public QWidget {
 public:
  MenuRow(QString label, bool checked, Qt::Alignment alignment, int width, std::function<void()> onChosen,
          QWidget* parent)
      : QWidget(parent), label_(std::move(label)), checked_(checked), alignment_(alignment), onChosen_(std::move(onChosen)) {
    setFixedSize(width, DropdownBase::rowHeight);
    // Without this attribute Qt sends no HoverEnter and HoverLeave, which event() turns into the
    // highlight.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A label cut with an ellipsis shows whole under the pointer.
    const QRect area = rect().adjusted(rowPadding, 0, -checkArea, 0);
    // The same font and area as in paintEvent(), so the tooltip appears just when the painted
    // label is cut.
    const QFontMetrics metrics(appFont(13, checked_ ? QFont::Bold : QFont::Normal));
    if (metrics.horizontalAdvance(label_) > area.width()) setToolTip(label_);
  }

  void setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
  }
  void choose() {
    if (onChosen_) onChosen_();
  }
  bool isChecked() const { return checked_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
      setHighlighted(e->type() == QEvent::HoverEnter);
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(appColor(AppColors::keyFace));
      painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 4, 4);
    }
    const QRect textArea = rect().adjusted(rowPadding, 0, -checkArea, 0);
    painter.setFont(appFont(13, checked_ ? QFont::Bold : QFont::Normal));
    painter.setPen(appColor(checked_ ? AppColors::value : AppColors::label));
    const QString shown = painter.fontMetrics().elidedText(label_, Qt::ElideRight, textArea.width());
    painter.drawText(textArea, static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
    if (checked_) {
      const double x = width() - checkArea / 2.0 - 1;
      const double y = height() / 2.0;
      QPainterPath tick;
      tick.moveTo(x - 5, y);
      tick.lineTo(x - 1.5, y + 3.5);
      tick.lineTo(x + 5, y - 3.5);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(appColor(AppColors::accent), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPath(tick);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Chosen on release, and only with the pointer still inside: sliding off the row before
    // letting go cancels the choice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
  }

 private:
  QString label_;
  bool checked_;
  Qt::Alignment alignment_;
  std::function<void()> onChosen_;
  bool highlighted_ = false;
};

}  // namespace

// The open menu: a pop-up window under the face with rounded corners, its rows in a
// column that scrolls past ten rows. A click outside it closes it (on the face it only
// closes it, without opening it again); Escape closes it; Up, Down and Enter choose.
class DropdownMenu final : public QWidget {
 public:
  // Has no parent, so it is a window of its own, and WA_DeleteOnClose makes close() also end its
  // life. The scroll area must exist before fill(), which puts the rows into it.
  DropdownMenu(DropdownBase* anchor, int rowWidth)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
        anchor_(anchor),
        rowWidth_(rowWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(menuInset, menuInset, menuInset, menuInset);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(darkScrollAreaStyle());
    outer->addWidget(scroll_);
    fill();
  }

  // The drop-down's entries or its value changed while the menu is open: the rows show
  // them at once, where the user had scrolled to.
  void refill() {
    // Read before fill() replaces the column and set again after layOut(), when the scroll bar's
    // range fits the new rows; with fewer rows Qt limits the position to what is left.
    const int scrolled = scroll_->verticalScrollBar()->value();
    fill();
    if (const DropdownBase* anchor = anchor_.data()) place(*anchor);
    layOut();
    scroll_->verticalScrollBar()->setValue(scrolled);
  }

  // Action rows are created unchecked, so the index found is an entry's.
  std::optional<std::size_t> checkedRow() const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]->isChecked()) return i;
    return std::nullopt;
  }
  // The entries' rows; the action rows after them are not counted.
  std::size_t rowCount() const { return rows_.size() - actionRows_; }
  std::size_t actionRowCount() const { return actionRows_; }
  // The row of action `k`, for tests and keys.
  QWidget* actionRow(std::size_t k) const { return k < actionRows_ ? rows_[rows_.size() - actionRows_ + k] : nullptr; }

  void showUnder(const QWidget& face) {
    // place() relies on the size fill() has set. The rows are laid out before scrolling, since
    // ensureWidgetVisible() works from their positions; its margin asks for two rows' height
    // around the checked one.
    place(face);
    show();
    layOut();
    for (auto* row : rows_)
      if (row->isChecked()) scroll_->ensureWidgetVisible(row, 0, DropdownBase::rowHeight * 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appColor(AppColors::separator), 1.0));
    painter.setBrush(appColor(AppColors::panelRaised));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), menuRadius, menuRadius);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A press on the face closes the menu; it must not reach the face and open it again.
    const DropdownBase* anchor = anchor_.data();
    if (anchor != nullptr && !rect().contains(event->position().toPoint())) {
      const QRect face(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
      if (face.contains(event->globalPosition().toPoint())) setAttribute(Qt::WA_NoMouseReplay);
    }
    // The base class closes the pop-up on a press outside it, so the attribute has to be set
    // before this call.
    QWidget::mousePressEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Escape:
        close();
        return;
      case Qt::Key_Up:
      case Qt::Key_Down:
        moveHighlight(event->key() == Qt::Key_Down ? 1 : -1);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Without a highlighted row Enter does nothing and the menu stays open.
        if (highlighted_ && *highlighted_ < rows_.size()) rows_[*highlighted_]->choose();
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }

 private:
  // Builds the rows (or the owner's elements) and sizes the menu to them.
  void fill() {
    // Cleared first: the old rows are deleted by setWidget() below, and these pointers must not
    // outlive them.
    rows_.clear();
    actionRows_ = 0;
    highlighted_.reset();
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    column_ = column;
    rowsLayout_ = rows;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const DropdownBase* anchor = anchor_.data();
    // The owner's elements bring their own width; generated rows take the rows' width.
    const bool ownElements = anchor != nullptr && !anchor->options_.menuChildren.empty();
    int width = ownElements ? 0 : rowWidth_;
    if (ownElements) {
      for (const auto& make : anchor->options_.menuChildren) {
        QWidget* child = make ? make() : nullptr;
        if (child == nullptr) continue;
        width = std::max(width, child->sizeHint().width());
        // The layout makes the column the child's parent, so the child is deleted with the column.
        rows->addWidget(child);
      }
    } else if (anchor != nullptr) {
      const auto& labels = anchor->labels_;
      for (std::size_t i = 0; i < labels.size(); ++i) {
        // The row reports its position in labels_, not its text, so duplicate labels stay
        // distinct. An empty checked_ equals no position and marks no row.
        auto* row = new MenuRow(QString::fromStdString(labels[i]), anchor->checked_ == i, anchor->options_.alignment,
                                rowWidth_, [this, i] { chosen(i); }, column);
        rows->addWidget(row);
        rows_.push_back(row);
      }
    }
    if (anchor != nullptr && !anchor->options_.actions.empty()) {
      width = std::max(width, rowWidth_);
      auto* line = new QWidget(column);
      line->setFixedHeight(1);
      line->setStyleSheet(QString("background: %1;").arg(appColor(AppColors::separator).name()));
      rows->addWidget(line);
      // Actions are numbered on from the entries: after three labels, two actions get 3 and 4, and
      // rowChosen() takes the 3 off again. With the owner's elements rows_ is empty here, so
      // actions start at 0.
      const std::size_t entries = rows_.size();
      for (std::size_t k = 0; k < anchor->options_.actions.size(); ++k) {
        auto* row = new MenuRow(QString::fromStdString(anchor->options_.actions[k].label), false, Qt::AlignLeft, width,
                                [this, index = entries + k] { chosen(index); }, column);
        rows->addWidget(row);
        rows_.push_back(row);
        ++actionRows_;
      }
    }
    rows->addStretch(1);
    scroll_->setWidget(column);  // deletes the rows shown before
    const int contentHeight = column->sizeHint().height();
    // The limit is a height, so the separator line and the action rows count towards it too.
    const int shownHeight = std::min(contentHeight, visibleRows * DropdownBase::rowHeight);
    const bool scrolls = contentHeight > shownHeight;
    // Room is added for the scroll bar, so it does not cover the right ends of the rows with their
    // check marks.
    const int scrollBar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    scroll_->setFixedSize(width + scrollBar, shownHeight);
    setFixedSize(width + scrollBar + 2 * menuInset, shownHeight + 2 * menuInset);
  }

  // Under the face, or above it when there is no room under it; never off the screen's
  // sides.
  void place(const QWidget& face) {
    const QRect screen = face.screen() != nullptr ? face.screen()->availableGeometry() : QRect();
    QPoint at = face.mapToGlobal(QPoint(0, face.height() + menuGap));
    if (!screen.isEmpty()) {
      // Goes above only when it fits there; with too little room on both sides it stays under the
      // face.
      if (at.y() + height() > screen.bottom() && face.mapToGlobal(QPoint(0, 0)).y() - menuGap - height() >= screen.top())
        at.setY(face.mapToGlobal(QPoint(0, 0)).y() - menuGap - height());
      // With a left edge of 0, a right edge of 1919 and a menu 300 wide, x ends at 1619 at most.
      // The std::max keeps the upper bound from falling below the lower, which std::clamp does not
      // allow; a menu wider than the screen starts at its left edge.
      at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - width())));
    }
    move(at);
  }

  // Lays the rows out now, so a row can be scrolled into view at once.
  void layOut() {
    // Outside in: the menu's layout sizes the scroll area, whose viewport then gives the column
    // its width.
    layout()->activate();
    rowsLayout_->activate();
    column_->resize(scroll_->viewport()->width(), column_->sizeHint().height());
  }

  // The first Down lands on the first row and the first Up on the last, action rows included;
  // after that the highlight stops at the ends instead of wrapping. Counted in int, so that a step
  // up from row 0 is -1 and can be clamped to 0.
  void moveHighlight(int by) {
    if (rows_.empty()) return;
    if (highlighted_) rows_[*highlighted_]->setHighlighted(false);
    const auto count = static_cast<int>(rows_.size());
    int next = highlighted_ ? static_cast<int>(*highlighted_) + by : (by > 0 ? 0 : count - 1);
    next = std::clamp(next, 0, count - 1);
    highlighted_ = static_cast<std::size_t>(next);
    rows_[*highlighted_]->setHighlighted(true);
    scroll_->ensureWidgetVisible(rows_[*highlighted_], 0, 0);
  }

  void chosen(std::size_t index) {
    // Closed first: the owner's answer to the choice may replace the drop-down.
    QPointer<DropdownBase> anchor = anchor_;
    // Deletion on close waits for the event loop, so this object and the row whose handler is
    // running last through the call below.
    close();
    if (DropdownBase* alive = anchor.data()) alive->rowChosen(index);
  }

  QPointer<DropdownBase> anchor_;
  int rowWidth_;
  QScrollArea* scroll_;
  QWidget* column_ = nullptr;  // the scroll area's, rebuilt by fill()
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<MenuRow*> rows_;  // the entries', then the actions'
  std::size_t actionRows_ = 0;
  // Set by the arrow keys and emptied by fill(); hovering lights a row without changing it.
  std::optional<std::size_t> highlighted_;
};

void DropdownBase::rowChosen(std::size_t index) {
  // Must count the way fill() numbers its rows: the owner's elements take no index, so with them
  // index 0 is already the first action.
  const std::size_t entries = options_.menuChildren.empty() ? labels_.size() : 0;
  if (index < entries) return choose(index);
  const std::size_t action = index - entries;
  if (action < options_.actions.size() && options_.actions[action].onChosen) options_.actions[action].onChosen();
}

void DropdownMenuController::open() {
  if (DropdownBase* anchor = anchor_.data()) anchor->openMenu();
}

void DropdownMenuController::close() {
  if (DropdownBase* anchor = anchor_.data()) anchor->closeMenu();
}

bool DropdownMenuController::isOpen() const {
  const DropdownBase* anchor = anchor_.data();
  return anchor != nullptr && anchor->isMenuOpen();
}

DropdownBase::DropdownBase(DropdownMenuController& controller, AppDropdownOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  // A controller serves one drop-down at a time: the one built last with it.
  controller.anchor_ = this;
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  // Tab reaches it, and a click gives it the focus: the keys after a click act on what
  // was clicked, never on a control used before.
  setFocusPolicy(Qt::StrongFocus);
}

DropdownBase::~DropdownBase() {
  // The menu is a window of its own, not a child: it goes with its drop-down.
  if (DropdownMenu* menu = menu_.data()) {
    // deleteLater() rather than delete, because the drop-down may be destroyed from within one of
    // the menu's own calls, such as chosen().
    menu->hide();
    menu->deleteLater();
  }
}

QSize DropdownBase::sizeHint() const { return {options_.width.value_or(defaultWidth), faceHeight}; }

void DropdownBase::openMenu() {
  if (isMenuOpen()) return;
  // At least as wide as the face is now, which can exceed options_.width after growUpTo(): a face
  // grown to 260 with a menuWidth of 200 gets rows 260 wide.
  auto* menu = new DropdownMenu(this, std::max(width(), options_.menuWidth.value_or(options_.width.value_or(defaultWidth))));
  menu_ = menu;
  menu->showUnder(*this);
}

void DropdownBase::closeMenu() {
  if (DropdownMenu* menu = menu_.data()) menu->close();
}

// Visibility is checked as well, because a closed menu still exists until the event loop deletes
// it.
bool DropdownBase::isMenuOpen() const {
  const DropdownMenu* menu = menu_.data();
  return menu != nullptr && menu->isVisible();
}

QWidget* DropdownBase::menu() const { return isMenuOpen() ? menu_.data() : nullptr; }

QWidget* DropdownBase::menuActionRow(std::size_t index) const {
  const DropdownMenu* menu = menu_.data();
  return menu != nullptr && menu->isVisible() ? menu->actionRow(index) : nullptr;
}

std::size_t DropdownBase::menuRowCount() const {
  const DropdownMenu* menu = menu_.data();
  return menu != nullptr && menu->isVisible() ? menu->rowCount() : 0;
}

std::optional<std::size_t> DropdownBase::menuCheckedRow() const {
  const DropdownMenu* menu = menu_.data();
  return menu != nullptr && menu->isVisible() ? menu->checkedRow() : std::nullopt;
}

void DropdownBase::setEntries(std::vector<std::string> labels, std::optional<std::size_t> checked, std::string face) {
  labels_ = std::move(labels);
  checked_ = checked;
  // Compared before face_ is overwritten; assistive tools hear of a changed face, not of new
  // entries behind the same one.
  const bool faceChanged = face != face_;
  face_ = std::move(face);
  showWholeTextIfCut();
  update();
  if (faceChanged) notifyAccessibleValue(*this, accessibleValue());
  refillOpenMenu();
}

void DropdownBase::setMenuChildren(std::vector<MenuChildFactory> menuChildren) {
  options_.menuChildren = std::move(menuChildren);
  refillOpenMenu();
}

void DropdownBase::refillOpenMenu() {
  // A menu closed by a choice must be left alone: refilling deletes its rows, one of which may
  // still be handling the click.
  if (DropdownMenu* menu = menu_.data(); menu != nullptr && menu->isVisible()) menu->refill();
}

QRect DropdownBase::textArea() const {
  // On a face 108 wide the text gets 108 - 10 - 26 = 72.
  return rect().adjusted(facePadding, 0, -(iconPadding + iconSize + 4), 0);
}

QString DropdownBase::shownFaceText() const {
  return QFontMetrics(appFont(13, QFont::Medium))
      .elidedText(QString::fromStdString(face_), Qt::ElideRight, textArea().width());
}

// Replaces the constructor's fixed width by a range and leaves the height fixed. With a width of
// 108, a maxWidth of 200 allows 108 to 200, while 80 keeps 108.
void DropdownBase::growUpTo(int maxWidth) {
  const int width = options_.width.value_or(defaultWidth);
  setMinimumWidth(width);
  setMaximumWidth(std::max(width, maxWidth));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropdownBase::showWholeTextIfCut() {
  const QString whole = QString::fromStdString(face_);
  // An empty string removes the tooltip once the text fits again, for instance after the face has
  // grown.
  setToolTip(shownFaceText() == whole ? QString() : whole);
}

void DropdownBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  showWholeTextIfCut();
}

void DropdownBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColor(AppColors::faceLight));
  painter.drawRoundedRect(QRectF(rect()), faceRadius, faceRadius);
  painter.setFont(appFont(13, QFont::Medium));
  painter.setPen(appColor(AppColors::faceLightText));
  painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter, shownFaceText());
  const QRect icon(width() - iconPadding - iconSize, (height() - iconSize) / 2, iconSize, iconSize);
  painter.drawPixmap(icon, assetPixmap(constants::AppImages::listMenuIcon, devicePixelRatioF()));
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), faceRadius);
}

void DropdownBase::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool alt = event->modifiers().testFlag(Qt::AltModifier);
  // Tested before the steps, as Alt with Down would otherwise move to the next entry.
  if (key == Qt::Key_Space || key == Qt::Key_F4 || (alt && key == Qt::Key_Down)) {
    openMenu();
    return;
  }
  std::optional<KeyStep> step;
  if (key == Qt::Key_Up) step = KeyStep::previous;
  if (key == Qt::Key_Down) step = KeyStep::next;
  if (key == Qt::Key_Home) step = KeyStep::first;
  if (key == Qt::Key_End) step = KeyStep::last;
  if (!step) {
    QWidget::keyPressEvent(event);
    return;
  }
  // A menu of the owner's own elements offers nothing to step through.
  if (!options_.menuChildren.empty()) return;
  const std::optional<int> current = checked_ ? std::optional<int>(static_cast<int>(*checked_)) : std::nullopt;
  // Takes the same path as a choice in the menu; without a target nothing is reported.
  if (const auto target = keyStepTarget(current, static_cast<int>(labels_.size()), *step))
    rowChosen(static_cast<std::size_t>(*target));
}

void DropdownBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (isMenuOpen()) {
    closeMenu();
  } else {
    openMenu();
  }
}

}  // namespace ui
