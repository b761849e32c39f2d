/*
 * Builds the editor's main window and carries out what MainState asks of it. State flows one way:
 * MainState hands a MainView to present(), which spreads it over the header, the body, the waiting
 * notice and the file transfer overlay. Taps and keys flow back to MainState, to the snapshot and
 * add-file flows or to the edit history, most of them tested first against the view's
 * contentBlocked flag. The dialogs share the window's one DialogStack, which is kept above the
 * overlay. The constructor creates the widgets before MainState, since present() uses them.
 */
#include "ui/main/main.h"

#include "ui/add_file/add_file_flow.h"
#include "ui/sound_pad/sound_pad.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "core/log.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "ui/main/main_content.h"
#include "ui/main/progress_spinner.h"
#include "ui/settings/settings_rows.h"
#include "ui/midi_monitor/midi_monitor_window.h"
#include "ui/sd_card_test/sd_card_test_dialog.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/backdrop.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/shared/elevated_button.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"
#include "ui/shared/widget_subscription.h"
#include "ui/snapshot/snapshot_flow.h"
#include "ui/sound_pad/sound_pad.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;
using parameter::DialogYesNoOption;

namespace {

constexpr int headerSidePadding = 12;
constexpr int fileTransferWidth = 160;
// Shared by the two image buttons and the four text keys of the header, so changing it resizes
// them all alike.
constexpr int fileTransferHeight = 29;
constexpr int monitorButtonWidth = 130;
// The widest body: the MirelMax's pad rows beside the settings column and the gaps.
constexpr int naturalBodyWidth = 1259;
// Above the settings panel's rows: its title and the space over it.
constexpr int settingsTitleSpace = 58;

std::string path(std::string_view assetPath) { return std::string(assetPath); }

AssetImage* warningIcon() { return new AssetImage(path(AppImages::illegalDeviceIcon)); }

// A caption and what its button does after the dialog has closed.
struct Choice {
  std::string text;
  std::function<void()> then;
};

// A message dialog whose every button closes it first, then does its part.
QPointer<MessageDialog> openWithChoices(QWidget& context, const std::string& title, const std::string& message,
                                        QWidget* icon, std::vector<Choice> choices) {
  MessageDialogOptions options;
  options.message = message;
  options.icon = icon;
  QPointer<MessageDialog> dialog = MessageDialog::show(context, title, std::move(options));
  // Without a dialog the choices are dropped and none of their callbacks runs, so a caller must
  // not count on getting an answer.
  if (dialog == nullptr) return dialog;
  std::vector<DialogAction> actions;
  for (auto& choice : choices) {
    // Each button holds the dialog by QPointer, which turns null once the dialog is deleted, so
    // the closure never keeps a dangling address. An empty then is allowed: such a button only
    // closes.
    actions.push_back(DialogAction{[dialog, then = std::move(choice.then)] {
                                     DialogStack::closeOwn(dialog.data());
                                     if (then) then();
                                   },
                                   std::move(choice.text)});
  }
  dialog->setActions(std::move(actions));
  return dialog;
}

}  // namespace

MainHeader::MainHeader(QWidget* parent)
    : QWidget(parent),
      versionText_(textLabel(12, AppColors::value, QFont::Normal, this)),
      connectedLabel_(new AssetImage(path(AppImages::connectedLabelOff), this)),
      backupButton_(new ElevatedButton("BACKUP", this)),
      restoreButton_(new ElevatedButton("RESTORE", this)),
      historyText_(new ElidedTextLabel(12, AppColors::value, this)),
      undoButton_(new ElevatedButton("UNDO", this)),
      redoButton_(new ElevatedButton("REDO", this)),
      monitorButton_(new AppImageButton(path(AppImages::midiMonitorButtonOff),
                                        AppImageButtonOptions{path(AppImages::midiMonitorButtonOn), monitorButtonWidth,
                                                              fileTransferHeight, false, false, nullptr},
                                        this)),
      fileTransferButton_(new AppImageButton(path(AppImages::fileTransferButtonOff),
                                             AppImageButtonOptions{path(AppImages::fileTransferButtonOn),
                                                                   fileTransferWidth,
                                                                   fileTransferHeight,
                                                                   false,
                                                                   true,
                                                                   nullptr},
                                             this)) {
  setFixedHeight(rowHeight);
  // Every button of the header prints its caption as the panel's keys do (MIDI MONITOR,
  // FILE TRANSFER): capitals in the keys' bold, letter-spaced type, at their height.
  QFont keyCaption = appFont(11, QFont::Bold);
  keyCaption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  // The keys take their height from fileTransferHeight but keep the width their captions need.
  for (ElevatedButton* key : {undoButton_, redoButton_, backupButton_, restoreButton_}) {
    key->setFont(keyCaption);
    key->setFixedHeight(fileTransferHeight);
  }

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(headerSidePadding, 0, headerSidePadding, 0);
  row->setSpacing(0);
  row->addWidget(new AssetImage(path(AppImages::tolvaneMirelLogo), this), 0, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(new AssetImage(path(AppImages::editor), this), 0, Qt::AlignVCenter);
  row->addSpacing(24);
  row->addWidget(versionText_, 0, Qt::AlignVCenter);
  row->addSpacing(24);
  row->addWidget(connectedLabel_, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  // The free room of the row, the text standing at its right end beside Undo.
  historyText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The only item of the row with a stretch factor: it takes up what the others leave, which
  // pushes the buttons after it to the right edge.
  row->addWidget(historyText_, 1, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(undoButton_, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(redoButton_, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  // An empty history view gives Undo and Redo their disabled look and their "Nothing to ..."
  // tooltips until the history reports its first view.
  presentHistory({});
  backupButton_->setToolTip("Save every setting of the device to a snapshot file (Ctrl+S)");
  restoreButton_->setToolTip("Compare a snapshot file with the device and restore it (Ctrl+O)");
  row->addWidget(backupButton_, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(restoreButton_, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  row->addWidget(monitorButton_, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  row->addWidget(fileTransferButton_, 0, Qt::AlignVCenter);
}

void MainHeader::present(const MainView& view) {
  const std::string version = view.versionText;
  versionText_->setText(QString::fromStdString(version));
  // Hidden, the label takes no width, but the fixed spacings on both sides of it stay, so the
  // connected label keeps a gap of 48 from the logo.
  versionText_->setVisible(!version.empty());
  connectedLabel_->setAssetPath(path(view.initialized ? AppImages::connectedLabelOn : AppImages::connectedLabelOff));
  fileTransferButton_->setIsActive(view.fileTransferButton.isOn);
  fileTransferButton_->setIsDisabled(view.fileTransferButton.disabled);
  backupButton_->setEnabled(!view.flags.contentBlocked);
  restoreButton_->setEnabled(!view.flags.contentBlocked);
  blocked_ = view.flags.contentBlocked;
  // Undo and Redo depend on blocked_ as well as on the history, so the stored view is presented
  // again once blocked_ is updated. Called before that line, it would enable them by the previous
  // state.
  presentHistory(history_);
}

void MainHeader::setOnFileTransferTap(std::function<void()> onTap) { fileTransferButton_->setOnTap(std::move(onTap)); }

void MainHeader::setOnBackupTap(std::function<void()> onTap) {
  // Each call adds a connection and replaces none: set twice, one click would run both callbacks.
  // The restore, undo and redo setters work the same way, and Main calls each of them once.
  QObject::connect(backupButton_, &QPushButton::clicked, this, std::move(onTap));
}

void MainHeader::setOnRestoreTap(std::function<void()> onTap) {
  QObject::connect(restoreButton_, &QPushButton::clicked, this, std::move(onTap));
}
void MainHeader::setOnMonitorTap(std::function<void()> onTap) { monitorButton_->setOnTap(std::move(onTap)); }

void MainHeader::setMonitorOpen(bool open) { monitorButton_->setIsActive(open); }

void MainHeader::setOnUndoTap(std::function<void()> onTap) {
  QObject::connect(undoButton_, &QPushButton::clicked, this, std::move(onTap));
}

void MainHeader::setOnRedoTap(std::function<void()> onTap) {
  QObject::connect(redoButton_, &QPushButton::clicked, this, std::move(onTap));
}

void MainHeader::presentHistory(const providers::EditHistoryView& view) {
  // Kept so that present() can work out the buttons again when only the blocking changes. With
  // undo holding "Hall TIME", the tooltip reads "Undo Hall TIME (Ctrl+Z)" and stays so while
  // blocked; only the enabling follows blocked_.
  history_ = view;
  undoButton_->setEnabled(view.undo.has_value() && !blocked_);
  undoButton_->setToolTip(QString::fromStdString(view.undo ? "Undo " + *view.undo + " (Ctrl+Z)" : "Nothing to undo"));
  undoButton_->setAccessibleDescription(QString::fromStdString(view.undo.value_or("")));
  redoButton_->setEnabled(view.redo.has_value() && !blocked_);
  redoButton_->setToolTip(
      QString::fromStdString(view.redo ? "Redo " + *view.redo + " (Ctrl+Shift+Z)" : "Nothing to redo"));
  redoButton_->setAccessibleDescription(QString::fromStdString(view.redo.value_or("")));
}

void MainHeader::showHistoryMessage(const std::string& text) { historyText_->setWholeText(QString::fromStdString(text)); }

QSize Main::naturalSize() {
  int height = 0;
  // Takes the tallest settings column of all device models, so the size does not depend on which
  // one is connected. A model with 12 rows of 50 would need 58 + 600 = 658, and the header's
  // height is added once at the end.
  for (const midi::DeviceType model : midi::DeviceType::values()) {
    const auto rows = static_cast<int>(settingsRows(model).size());
    height = std::max(height, settingsTitleSpace + rows * settingsRowHeight(model));
  }
  return {naturalBodyWidth, MainHeader::rowHeight + height};
}

Main::Main(core::ServiceContainer& services, QWidget* parent)
    : QWidget(parent),
      services_(MainServices::of(services)),
      traffic_(services.get<providers::MidiDeviceService>().traffic()),
      history_(services.get<providers::EditHistoryService>()),
      header_(new MainHeader(this)),
      content_(new MainContent(SettingsServices::of(services), SoundPadServices::of(services))),
      backdrop_(new Backdrop(true, content_, this)),
      scroll_(new QScrollArea(this)),
      waitingNotice_(textLabel(16, AppColors::value, QFont::Medium, backdrop_)),
      overlay_(nullptr),
      dialogs_(nullptr) {
  setMinimumSize(minimumWindowSize);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  // Below its natural size the body scrolls; the header stays.
  backdrop_->setMinimumSize(naturalSize().width(), naturalSize().height() - MainHeader::rowHeight);
  // setWidget() moves the backdrop into the scroll area, which owns it from then on. Being
  // resizable, it grows with the viewport but stops shrinking at its minimum size, where the
  // scroll bars take over.
  scroll_->setWidget(backdrop_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Keeps the scroll area, and its bars below, out of the Tab order, so the focus moves among the
  // controls alone.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setPalette(palette);
  scroll_->viewport()->setAutoFillBackground(true);
  for (QScrollBar* bar : {scroll_->verticalScrollBar(), scroll_->horizontalScrollBar()}) {
    bar->setStyleSheet(darkScrollBarStyle());
    bar->setFocusPolicy(Qt::NoFocus);
  }
  column->addWidget(scroll_, 1);

  // Not dimmed with the body, and no obstacle to the pointer.
  waitingNotice_->setAlignment(Qt::AlignCenter);
  waitingNotice_->setAttribute(Qt::WA_TransparentForMouseEvents);
  waitingNotice_->setAutoFillBackground(true);
  QPalette noticePalette = waitingNotice_->palette();
  noticePalette.setColor(QPalette::Window, appColor(AppColors::panelRaised));
  waitingNotice_->setPalette(noticePalette);
  waitingNotice_->setContentsMargins(24, 14, 24, 14);
  waitingNotice_->hide();
  // The notice is in no layout, so eventFilter() has to watch the sound pad to learn when its free
  // area changes.
  content_->soundPad()->installEventFilter(this);

  const DialogTexts overlayTexts = fileTransferOverlayTexts();
  AppMessageDialogOptions overlay;
  overlay.message = overlayTexts.message;
  overlay.icon = new AssetImage(path(AppImages::fileTransferModeIcon));
  // A child of Main outside the column layout, so that it can lie over the body: placeOverlay()
  // has to centre it by hand.
  overlay_ = new AppMessageDialogContainer(overlayTexts.title, std::move(overlay), this);
  overlay_->hide();

  // The dialogs lie over everything, the overlay included.
  QWidget* window = parent == nullptr ? this : this->window();
  // A stack the window already has is used again, so that undo(), redo() and closeAllDialogs() see
  // the dialogs opened on it from other places too. A new one is made only when there is none.
  dialogs_ = DialogStack::of(window);
  if (dialogs_ == nullptr) dialogs_ = new DialogStack(window);

  MainScreen& screen = *this;
  // Comes after the overlay and the dialog stack because MainState receives this object as its
  // screen, and present() uses both without a null test.
  state_ = std::make_unique<MainState>(services_, screen);
  header_->setOnFileTransferTap([this] { state_->onFileTransferButtonTap(); });

  snapshots_ = std::make_unique<SnapshotFlow>(*this, SnapshotServices::of(services));
  // The keys work where the buttons do: while the panels can be edited.
  const auto whenEditable = [this](void (SnapshotFlow::*run)()) {
    // The returned closure copies this and the member pointer, so it outlives the local helper.
    // The flag is read at each press, not when the button or key is connected, which matters for
    // the keys: unlike the buttons, they are not disabled while the content is blocked.
    return [this, run] {
      if (!view().flags.contentBlocked) (snapshots_.get()->*run)();
    };
  };
  header_->setOnBackupTap(whenEditable(&SnapshotFlow::backup));
  header_->setOnRestoreTap(whenEditable(&SnapshotFlow::restore));
  auto* backupKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  QObject::connect(backupKey, &QShortcut::activated, this, whenEditable(&SnapshotFlow::backup));
  auto* restoreKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
  QObject::connect(restoreKey, &QShortcut::activated, this, whenEditable(&SnapshotFlow::restore));
  addFiles_ = std::make_unique<AddFileFlow>(*this, AddFileServices::of(services));
  content_->soundPad()->setOnAddFile([this](int pad, std::optional<std::string> file) {
    // A request made while the content is blocked is dropped, not kept for later.
    if (!view().flags.contentBlocked) addFiles_->add(pad, std::move(file));
  });
  header_->setOnMonitorTap([this] { toggleMonitor(); });
  // A text field with the focus keeps its own Ctrl+Z (it takes the shortcut first).
  header_->setOnUndoTap([this] { undo(); });
  header_->setOnRedoTap([this] { redo(); });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this, [this] { undo(); });
  // One QShortcut for each key sequence, both ending in redo(), so the two keys and the button
  // pass the same tests.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { redo(); });
  listen(this, history_.view(), "Following the edit history",
         [this](const providers::EditHistoryView& view) { header_->presentHistory(view); });
  listen(this, history_.onMessage(), "Following the edit history",
         [this](const std::string& text) { header_->showHistoryMessage(text); });
  // From the monitor's window too: the same keys close it.
  auto* monitorKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), this);
  monitorKey->setContext(Qt::ApplicationShortcut);
  connect(monitorKey, &QShortcut::activated, this, [this] { toggleMonitor(); });
}

Main::~Main() = default;

MidiMonitorWindow* Main::monitor() const { return monitor_.data(); }

void Main::undo() {
  // Repeats the test behind the disabled button because the shortcut arrives here without passing
  // through it. An open dialog holds undo back as well, so the values do not change underneath it.
  // redo() follows the same rule.
  if (!view().flags.contentBlocked && dialogs_->count() == 0) history_.undo();
}

void Main::redo() {
  if (!view().flags.contentBlocked && dialogs_->count() == 0) history_.redo();
}

// The monitor is a window of its own, so the editor stays usable beside it. Closed, it
// is deleted: it records nothing and the link only tests for a listener.
void Main::toggleMonitor() {
  // The pointer turns null by itself when the window is deleted, whether this method or the
  // window's own close button closed it, so the next call opens a new monitor.
  if (monitor_ != nullptr) {
    monitor_->close();
    return;
  }
  monitor_ = new MidiMonitorWindow(traffic_, this);
  monitor_->setAttribute(Qt::WA_DeleteOnClose);
  // Beside the editor, or where there is no room for that, below its header.
  if (const QScreen* screen = window()->screen()) {
    const QRect frame = window()->frameGeometry();
    const QRect area = screen->availableGeometry();
    // Mapped to screen coordinates, since the two rectangles passed along with it, the editor's
    // frame and the free screen area, are in those as well.
    const int headerBottom = mapToGlobal(QPoint(0, MainHeader::rowHeight)).y();
    const ScreenRect place =
        monitorPlacement({frame.left(), frame.top(), frame.width(), frame.height()}, headerBottom,
                         {area.left(), area.top(), area.width(), area.height()},
                         MidiMonitorWindow::defaultSize.width(), MidiMonitorWindow::defaultSize.height());
    // Its frame will be as the editor's: the content gets what the frame leaves.
    const QRect inner = window()->geometry();
    // frameGeometry() includes the title bar and borders, geometry() does not. With a frame of
    // 1300 × 840 around a content of 1284 × 801 the difference is 16 × 39, so a place of 600 × 800
    // gives the monitor a content of 584 × 761. resize() takes the content's size, while move()
    // takes the frame's corner.
    const QSize frameExtra(frame.width() - inner.width(), frame.height() - inner.height());
    monitor_->resize(place.width - frameExtra.width(), place.height - frameExtra.height());
    monitor_->move(place.left, place.top);
  }
  // The header is the connection's context: if it is deleted before the monitor while Main goes
  // down, the connection ends with it and the callback cannot reach a dead header.
  connect(monitor_.data(), &QObject::destroyed, header_, [header = header_] { header->setMonitorOpen(false); });
  header_->setMonitorOpen(true);
  monitor_->show();
  monitor_->raise();
  monitor_->activateWindow();
}

void Main::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlay();
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
  // LayoutRequest counts too, because rows can change inside the panel while its own size stays
  // the same. The event is only observed: it goes on to the base class and is not swallowed here.
  if (watched == content_->soundPad() && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                                          event->type() == QEvent::LayoutRequest))
    placeWaitingNotice();
  return QWidget::eventFilter(watched, event);
}

// In the sound pad panel's empty part between its rows and its footer: it hides none of
// the rows, and scrolls with the body.
void Main::placeWaitingNotice() {
  // isHidden() tells whether the notice itself was hidden, not whether it is on the screen. Before
  // the window is first shown, a notice with a text is therefore placed all the same.
  if (waitingNotice_->isHidden()) return;
  SoundPad* pads = content_->soundPad();
  // Carries out a pending layout now; otherwise freeArea() could still be measured from the rows'
  // previous positions.
  if (pads->layout() != nullptr) pads->layout()->activate();
  const QRect free = pads->freeArea();
  // At least 8 stay free at the left and right. In a free area of 500 × 100, a notice that wants
  // 520 × 47 becomes 484 × 47 and stands 8 from the left and 26 from the top of that area.
  const QSize box = waitingNotice_->sizeHint().boundedTo(QSize(free.width() - 16, free.height()));
  // freeArea() is in the sound pad's coordinates, but the notice is a child of the backdrop, so
  // the corner is converted before it is used.
  const QPoint topLeft = pads->mapTo(backdrop_, QPoint(free.left() + (free.width() - box.width()) / 2,
                                                       free.top() + (free.height() - box.height()) / 2));
  waitingNotice_->setGeometry(QRect(topLeft, box));
  waitingNotice_->raise();
}

// Tries the focus move within this widget first and leaves the key to Qt's own order only when
// that reports no move.
bool Main::focusNextPrevChild(bool next) { return moveFocusWithin(*this, next) || QWidget::focusNextPrevChild(next); }

void Main::placeOverlay() {
  const QSize box = overlay_->size();
  // In a window of 1280 × 800, an overlay of 480 × 300 lands at 400, 250. It runs on each resize,
  // also while the overlay is hidden, and again when present() shows it.
  overlay_->move((width() - box.width()) / 2, (height() - box.height()) / 2);
}

void Main::present(const MainView& view) {
  header_->present(view);
  content_->present(view);
  backdrop_->setBlocked(view.flags.contentBlocked);
  waitingNotice_->setText(QString::fromStdString(view.waitingText));
  waitingNotice_->setVisible(!view.waitingText.empty());
  // Comes after the text and the visibility are set: placing returns early for a hidden notice,
  // and the box is sized from the new text.
  placeWaitingNotice();
  overlay_->setVisible(view.fileTransferOn);
  if (view.fileTransferOn) {
    placeOverlay();
    overlay_->raise();
    // The overlay lies over the screen, never over a dialog: an open dialog must stay
    // answerable whatever the device reports meanwhile.
    dialogs_->raise();
  }
}

void Main::closeAllDialogs() { dialogs_->closeAll(); }

void Main::openErrorDialog(const DialogTexts& texts) { MessageDialog::showError(*this, texts.message, texts.title); }

void Main::openResampleDialog(const DialogTexts& texts, std::function<void(DialogYesNoOption)> onChoice) {
  // Binds one option to a callback without arguments, as Choice needs. Each of the three buttons
  // gets its own copy of onChoice, so "Create" reports others, "Overwrite" yes and "Cancel" no.
  auto choose = [onChoice](DialogYesNoOption option) { return [onChoice, option] { onChoice(option); }; };
  openWithChoices(*this, texts.title, texts.message, warningIcon(),
                  {{"Create", choose(DialogYesNoOption::others)},
                   {"Overwrite", choose(DialogYesNoOption::yes)},
                   {"Cancel", choose(DialogYesNoOption::no)}});
}

void Main::openConvertingDialog() {
  MessageDialogOptions options;
  options.icon = new ProgressSpinner;
  // No actions are set and the returned pointer is not kept, so this class takes the dialog down
  // through closeAllDialogs().
  MessageDialog::show(*this, "Now Processing", std::move(options));
}

void Main::openDoneDialog() { MessageDialog::showDone(*this); }

void Main::openFactoryResetDialog(const DialogTexts& texts, std::function<void(bool)> onChoice) {
  // Cancel reports false instead of staying silent, so the caller hears of either button.
  openWithChoices(*this, texts.title, texts.message, warningIcon(),
                  {{"Reset", [onChoice] { onChoice(true); }}, {"Cancel", [onChoice] { onChoice(false); }}});
}

void Main::openSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) {
  SdCardTestDialog::show(*this, services_.sdCardTest, testTime);
}

void Main::openFileTransferDialog(const std::string& title, std::function<void()> onOk) {
  // "OK" switches first, then the dialog closes; "Cancel" only closes it.
  MessageDialogOptions options;
  // Does not use openWithChoices(), which would close the dialog before running the callback. onOk
  // is called without a test for empty, so the caller has to pass a real function.
  QPointer<MessageDialog> dialog = MessageDialog::show(*this, title, std::move(options));
  if (dialog == nullptr) return;
  auto close = [dialog] { DialogStack::closeOwn(dialog.data()); };
  dialog->setActions({DialogAction{[onOk = std::move(onOk), close] {
                                     onOk();
                                     close();
                                   },
                                   "OK"},
                      DialogAction{close, "Cancel"}});
}

void Main::openLinkNotice(const DialogTexts& texts, std::function<void()> onDismiss) {
  // Remembered so that closeLinkNotice() can close this one dialog and leave the others open.
  // onDismiss belongs to the OK button.
  linkNotice_ = openWithChoices(*this, texts.title, texts.message, warningIcon(), {{"OK", std::move(onDismiss)}});
}

void Main::closeLinkNotice() {
  // The pointer is null when the notice could not be opened or is already deleted, for example
  // after OK. Clearing it afterwards makes a second call do nothing.
  if (linkNotice_ != nullptr) dialogs_->close(linkNotice_.data());
  linkNotice_.clear();
}

}  // namespace ui
