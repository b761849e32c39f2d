#pragma once

#include <QPointer>
#include <memory>

#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_state.h"
#include "ui/shared/dialog/app_content_dialog.h"

class QLabel;

namespace ui {

class AppImageButton;
class MidiCCMappingGridList;

// Shows the MIDI control change number of every mappable mixer parameter and lets the
// user pick another (or "Not Mapped"); each pick goes to the device at once. The editing
// dialog frame titled "MIDI PARAMETER MAPPING", 590 high: the grid, "Default Settings"
// at the left (loads the device's defaults into the grid), beside it what the last pick
// took from another parameter, and "OK" (sends the defaults when they were loaded, and
// keeps the picks, one step to undo) and "Cancel" (sends back the mapping the dialog
// opened with) at the right. Opening it keeps the mapping to go back to. What it shows follows the
// device while it is open. The services outlive it. UI thread only.
class MidiCCMappingDialog : public AppContentDialog {
 public:
  static constexpr int dialogHeight = 590;

  MidiCCMappingDialog(providers::MidiCCMappingService& mapping, providers::DeviceInitializationService& initialization,
                      providers::EditHistoryService& history, QWidget* parent = nullptr);
  ~MidiCCMappingDialog() override;

  // Opens the dialog on the dialog stack of `context`'s window and returns at once with
  // it (null when that window has no dialog stack, which is logged).
  static QPointer<MidiCCMappingDialog> show(QWidget& context, providers::MidiCCMappingService& mapping,
                                            providers::DeviceInitializationService& initialization,
                                            providers::EditHistoryService& history);

  MidiCCMappingGridList* grid() const { return grid_; }
  AppImageButton* defaultButton() const { return default_; }
  AppImageButton* okButton() const { return ok_; }
  AppImageButton* cancelButton() const { return cancel_; }
  // Which parameter the last pick took its number from; empty when none.
  QLabel* notice() const { return notice_; }

 private:
  void accept();
  void cancel();

  std::unique_ptr<MidiCCMappingDialogState> state_;
  MidiCCMappingGridList* grid_;
  AppImageButton* default_;
  AppImageButton* ok_;
  AppImageButton* cancel_;
  QLabel* notice_ = nullptr;
};

}  // namespace ui
