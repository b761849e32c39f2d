#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/service_container.h"
#include "providers/device/parameter/midi/traffic_tap.h"
#include "providers/history/edit_history_service.h"
#include "ui/main/main_state.h"

class QLabel;
class QScrollArea;

namespace ui {

class AppImageButton;
class ElevatedButton;
class SnapshotFlow;
class AddFileFlow;
class AppMessageDialogContainer;
class AssetImage;
class Backdrop;
class DialogStack;
class ElidedTextLabel;
class MessageDialog;
class MainContent;
class MidiMonitorWindow;

// The header row, 45 high: the product logo and the word "EDITOR", the application's
// version, the connection indicator and, at the right, the undo and redo buttons with
// what was last undone or redone beside them, the MIDI monitor button (130 x 29,
// lit while the monitor is open) and the file transfer button (160 x 29), which is
// disabled while the header is.
class MainHeader : public QWidget {
 public:
  static constexpr int rowHeight = 45;

  explicit MainHeader(QWidget* parent = nullptr);

  void present(const MainView& view);
  void setOnFileTransferTap(std::function<void()> onTap);
  void setOnBackupTap(std::function<void()> onTap);
  void setOnRestoreTap(std::function<void()> onTap);
  void setOnMonitorTap(std::function<void()> onTap);
  void setMonitorOpen(bool open);
  void setOnUndoTap(std::function<void()> onTap);
  void setOnRedoTap(std::function<void()> onTap);
  // Each button enabled while it has a step to take and the panels can be edited, its
  // tooltip naming the step.
  void presentHistory(const providers::EditHistoryView& view);
  // What the last undo or redo did ("Undone: Battery type"), or why it failed.
  void showHistoryMessage(const std::string& text);

  QLabel* versionText() const { return versionText_; }
  AssetImage* connectedLabel() const { return connectedLabel_; }
  AppImageButton* fileTransferButton() const { return fileTransferButton_; }
  // Backup and restore of the device's settings (Ctrl+S, Ctrl+O), enabled while the
  // panels can be edited.
  ElevatedButton* backupButton() const { return backupButton_; }
  ElevatedButton* restoreButton() const { return restoreButton_; }
  AppImageButton* monitorButton() const { return monitorButton_; }
  // Undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y) of the user's edits.
  ElevatedButton* undoButton() const { return undoButton_; }
  ElevatedButton* redoButton() const { return redoButton_; }
  ElidedTextLabel* historyText() const { return historyText_; }

 private:
  QLabel* versionText_;
  AssetImage* connectedLabel_;
  ElevatedButton* backupButton_;
  ElevatedButton* restoreButton_;
  ElidedTextLabel* historyText_;
  ElevatedButton* undoButton_;
  ElevatedButton* redoButton_;
  AppImageButton* monitorButton_;
  AppImageButton* fileTransferButton_;
  providers::EditHistoryView history_;
  bool blocked_ = true;
};

// The editor's one screen (the window's content): the header above the body, which is
// dimmed and takes no input while blocked; the file transfer overlay in the middle
// while the device is in file transfer mode; and the dialogs, on the window's dialog
// stack. What it shows comes from MainState; this class only draws it and opens the
// dialogs MainState asks for.
//
// The root of the user interface: the one widget that holds the service container. It
// hands each feature the services it needs (MainServices::of, …); the services are
// expected to be started already (providers::startServices).
//
// Make it the top-level window, or the only child of one that has no dialog stack of
// its own. `services` outlives it. UI thread only.
class Main : public QWidget, private MainScreen {
 public:
  // The smallest size at which the body shows whole: both panels hold every row of
  // either model. The MirelMax needs both the widest pad rows (the sound pad panel's 733
  // beside the settings column's 502 and the gaps) and the tallest settings column (its
  // 17 rows of the row table: 1259 x 766). Below it the body scrolls under the header,
  // which stays.
  static QSize naturalSize();
  // The smallest the window can be: the header whole and a little of the body.
  static constexpr QSize minimumWindowSize{1180, 300};

  explicit Main(core::ServiceContainer& services, QWidget* parent = nullptr);
  ~Main() override;

  const MainView& view() const { return state_->view(); }
  MainHeader* header() const { return header_; }
  Backdrop* backdrop() const { return backdrop_; }
  // The body's scroll area, around the backdrop: it scrolls when the window is smaller
  // than naturalSize.
  QScrollArea* bodyScroll() const { return scroll_; }
  // What the dimmed body says to do while there is no device to edit (MainView's
  // waitingText), beside the pads' rows, undimmed; hidden when there is nothing to say.
  QLabel* waitingNotice() const { return waitingNotice_; }
  MainContent* content() const { return content_; }
  // Shown only while the device is in file transfer mode.
  AppMessageDialogContainer* fileTransferOverlay() const { return overlay_; }
  DialogStack* dialogs() const { return dialogs_; }
  SnapshotFlow* snapshots() const { return snapshots_.get(); }
  // Sounds from this computer put on the pads (the pad rows' menus and drops).
  AddFileFlow* addFiles() const { return addFiles_.get(); }
  // The MIDI monitor window while it is open, else null. The header's monitor button
  // and Ctrl+Shift+M open it, and close it when it is open.
  MidiMonitorWindow* monitor() const;
  void toggleMonitor();
  // Undo and redo of the user's last edit; only while the panels can be edited and no
  // dialog is open (a dialog's own Cancel would undo it again).
  void undo();
  void redo();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Tab and Shift+Tab go round the screen's controls in reading order: the header, the
  // settings panel's rows, then the sound pad panel. A dimmed body is passed by.
  bool focusNextPrevChild(bool next) override;

 private:
  void present(const MainView& view) override;
  void closeAllDialogs() override;
  void openErrorDialog(const DialogTexts& texts) override;
  void openResampleDialog(const DialogTexts& texts,
                          std::function<void(parameter::DialogYesNoOption)> onChoice) override;
  void openConvertingDialog() override;
  void openDoneDialog() override;
  void openFactoryResetDialog(const DialogTexts& texts, std::function<void(bool)> onChoice) override;
  void openSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) override;
  void openFileTransferDialog(const std::string& title, std::function<void()> onOk) override;
  void openLinkNotice(const DialogTexts& texts, std::function<void()> onDismiss) override;
  void closeLinkNotice() override;

  void placeOverlay();
  void placeWaitingNotice();
  bool eventFilter(QObject* watched, QEvent* event) override;

  MainServices services_;
  providers::TrafficTap& traffic_;
  providers::EditHistoryService& history_;
  QPointer<MidiMonitorWindow> monitor_;
  MainHeader* header_;
  MainContent* content_;
  Backdrop* backdrop_;
  QScrollArea* scroll_;
  QLabel* waitingNotice_;
  AppMessageDialogContainer* overlay_;
  DialogStack* dialogs_;
  QPointer<MessageDialog> linkNotice_;
  std::unique_ptr<SnapshotFlow> snapshots_;
  std::unique_ptr<AddFileFlow> addFiles_;
  std::unique_ptr<MainState> state_;  // last: made once the screen can show it
};

}  // namespace ui
