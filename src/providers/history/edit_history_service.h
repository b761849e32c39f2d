#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/history/edit_history.h"
#include "providers/snapshot/snapshot_service.h"

namespace providers {

// What the undo and redo controls show: the names of the steps they would take, none
// when there is nothing to take or the device cannot take it now (not initialized, or
// in file transfer mode).
struct EditHistoryView {
  std::optional<std::string> undo;
  std::optional<std::string> redo;
  bool operator==(const EditHistoryView&) const = default;
};

// The user's edits, undone and redone. The screens make their edits through the
// operations below, which call the same service operation the screen would and record
// the setting's value before and after; undo sends the value before through that
// operation again (the table, the screens and the device follow as for any edit), redo
// the value after.
//
// What the device does itself wins: when it reports a setting (a parameter change, a
// patch data report, a new dump) with a value other than the one the editor last sent,
// every step of that setting is dropped, on both sides. The reports are the state
// services' own (their reported() streams): what they took in from the device, by their
// rules; the history reads no device message itself, and a setting of the setting table
// marked undoable needs nothing here. A report of the value the
// editor sent is not a change. The steps are kept across reconnections of the same
// device and cleared when a device of another model or firmware is initialized, and
// when the device's settings were replaced as a whole: a factory reset it confirmed, or
// a restore that changed something (an undo would take back part of either).
//
// Not recorded: the audio interface mode (changing it restarts the device's USB audio
// and ends the connection; a key press should not do that), the play buttons, the SD
// card tests, file transfer mode, the clock and the factory reset (actions, not
// settings), and the pads' file assignments (the device reads the file and may ask to
// resample it; the file may be gone from the card). Loop thread only.
class EditHistoryService {
 public:
  using Kind = SettingId::Kind;

  EditHistoryService(DeviceInitializationService& initialization, FileTransferModeService& fileTransfer,
                     ParameterService& parameters, RecorderModeService& recorderMode, EfxParamService& efxParams,
                     AuxPrePostService& auxSendPoints, MidiCCMappingService& midiCcMap,
                     SoundPadMidiNoteService& padMidiNotes, FactoryResetService& factoryReset,
                     SnapshotService& snapshots);
  EditHistoryService(const EditHistoryService&) = delete;
  EditHistoryService& operator=(const EditHistoryService&) = delete;

  core::ValueStream<EditHistoryView> view() const { return view_.stream(); }
  // What the user is told after an undo or redo ("Undone: Battery type"), or why it
  // failed; an empty text when that no longer holds: at the next edit, factory reset,
  // restore or initialization of a device.
  core::Stream<std::string> onMessage() const { return onMessage_.stream(); }

  // The edits, recorded and passed on to the services (same results).
  core::Stream<core::Unit> updateCommonSetting(parameter::CommonSetting setting, int value);
  core::Stream<core::Unit> updateChannelSetting(parameter::ChannelSetting setting, int channel, int value);
  core::Stream<bool> sendRecorderMode(int mode);
  core::Stream<core::Unit> updateEfxParam(int index, int value);
  core::Stream<core::Unit> updateAuxSendPoint(int bus, int channel, AuxPrePostState state);
  void updatePadMidiNote(int pad, int note);
  // The MIDI CC dialog closed with OK: one step from the list as it was when the dialog
  // opened to the list now. (Its picks were sent as they were made; Cancel sends the
  // first list back and records nothing.)
  void recordMidiCcMap(const std::vector<int>& before);

  // Undoes or redoes one step; false when there was none or the device cannot take it now.
  bool undo();
  bool redo();

 private:
  struct DeviceIdentity {
    midi::DeviceType model;
    std::optional<std::string> firmware;
    bool operator==(const DeviceIdentity&) const = default;
  };

  void record(Edit edit);
  core::Stream<bool> sendMode(int mode, std::optional<std::string> name);
  void apply(const Edit& edit, const EditValue& value, const std::string& done);
  void sent(const SettingId& setting, const EditValue& value);
  void forget(const SettingId& setting);
  // The device reports `value` for `setting`.
  void reported(const SettingId& setting, const EditValue& value);
  // What a state service reports, for every setting of its kind that has steps.
  void reportedSettings(const ParameterService::Report& report);
  void reportedList(Kind kind, const std::function<std::optional<EditValue>(const SettingId&)>& valueOf);
  void takeInitialized();
  // The device's settings were replaced as a whole: no step holds any more.
  void clearAll();
  // What the user is told after an undo or redo; untell() once it no longer holds.
  void tell(std::string text);
  void untell();
  bool ready() const;
  void show();
  std::vector<int> padNotes() const;
  static std::vector<int> notesOf(const SoundPadMidiNoteTable& table);

  DeviceInitializationService& initialization_;
  FileTransferModeService& fileTransfer_;
  ParameterService& parameters_;
  RecorderModeService& recorderMode_;
  EfxParamService& efxParams_;
  AuxPrePostService& auxSendPoints_;
  MidiCCMappingService& midiCcMap_;
  SoundPadMidiNoteService& padMidiNotes_;

  EditHistory history_;
  std::map<SettingId, EditValue> sent_;  // the value the editor last sent, per setting with steps
  std::optional<DeviceIdentity> device_;
  bool initialized_ = false;
  bool fileTransferOn_ = false;
  core::ValueHolder<EditHistoryView> view_{{}};
  core::EventSubject<std::string> onMessage_;
  bool told_ = false;  // the last message was not emptied since
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
