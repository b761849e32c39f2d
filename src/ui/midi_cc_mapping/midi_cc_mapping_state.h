#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/history/edit_history_service.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_model.h"

namespace ui {

// The MIDI CC mapping dialog without Qt: the grid it shows, kept up to date with the
// device's list and model, and what its controls do. Every pick is stored and sent at
// once (the whole list). Default loads the device's default list into the grid and
// sends nothing yet; OK then sends the list shown, so the device holds what the user
// saw when the dialog closed. Cancel sends back the list as it was when the dialog
// opened, defaults loaded or not; OK keeps the picks, as one step of the edit history.
//
// Created when the dialog opens: it keeps the list as it is then, to go back to on
// Cancel. The services outlive it. Loop thread only.
class MidiCCMappingDialogState {
 public:
  MidiCCMappingDialogState(providers::MidiCCMappingService& mapping,
                           providers::DeviceInitializationService& initialization,
                           providers::EditHistoryService& history);
  MidiCCMappingDialogState(const MidiCCMappingDialogState&) = delete;
  MidiCCMappingDialogState& operator=(const MidiCCMappingDialogState&) = delete;

  // The current grid first, then every change.
  core::ValueStream<MidiCCMappingView> view() const { return view_.stream(); }
  // What the last pick took from another parameter (midiCCTakenText), empty when it took
  // nothing; emptied by Default.
  core::ValueStream<std::string> notice() const { return notice_.stream(); }
  // The device did not answer Default (told while the dialog is open).
  core::Stream<core::Unit> onDefaultFailed() const { return defaultFailed_.stream(); }

  // The user picked `number` (0: not mapped) for the parameter at `position`; a
  // position that had the number loses it. Nothing happens before the first dump.
  void pick(int position, int number);
  // The Default button.
  void setDefault();
  // The Cancel button (the dialog closes).
  void cancel();
  // The OK button (the dialog closes).
  void accept();

 private:
  providers::MidiCCMappingService& mapping_;
  providers::EditHistoryService& history_;
  std::vector<int> opened_;  // the list when the dialog opened
  // The device's default list is shown and not sent yet (Default answered, no pick since).
  bool defaultsUnsent_ = false;
  core::ValueHolder<MidiCCMappingView> view_;
  core::ValueHolder<std::string> notice_{{}};
  core::EventSubject<core::Unit> defaultFailed_;
  core::SubscriptionBag requests_;       // Default requests under way
  core::SubscriptionBag subscriptions_;  // last: cancelled first
};

}  // namespace ui
