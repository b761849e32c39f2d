#pragma once

#include <optional>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// The MIDI control change number of every mappable mixer parameter (66 positions on a
// Mirel, 94 on a MirelMax; 0 means not mapped). Follows the device's global setting
// dumps and its default list; the MIDI CC mapping dialog edits it, keeping a copy to
// go back to on Cancel. A number is given to one position at most. Lists are replaced,
// never changed in place; the list is empty until the first dump and keeps its values
// across reconnections. Loop thread only.
class MidiCCMappingService {
 public:
  MidiCCMappingService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                       ParameterChangeService& changes);
  MidiCCMappingService(const MidiCCMappingService&) = delete;
  MidiCCMappingService& operator=(const MidiCCMappingService&) = delete;

  // The current list first, then every list stored.
  core::ValueStream<std::vector<int>> data() const { return data_.stream(); }
  // The lists the device itself reported holding: every dump's, and every list of its
  // own MIDI CC changes, which the list above does not follow (it changes with the next
  // dump). Its default list is no report of what it holds. The edit history follows it.
  core::Stream<std::vector<int>> reported() const { return reported_.stream(); }

  // Gives position `index` the number `value` and unmaps any other position that had
  // it (0 unmaps only `index`), then sends the whole list without waiting for an
  // acknowledgement. An index outside the list (any index while it is empty) does
  // nothing. Starts when called; done when handed over.
  core::Stream<core::Unit> update(int value, int index);
  // Stores and sends the whole list `list` (an undo of the dialog). Starts when called;
  // done when handed over.
  core::Stream<core::Unit> update(std::vector<int> list);
  // Keeps the current list to go back to (the dialog opens).
  void storeTemporarily();
  // Stores and sends the list kept by storeTemporarily() (the dialog's Cancel); only
  // logs when nothing was kept.
  core::Stream<core::Unit> reset();
  // Asks the device for its default list (the dialog's Default); the reply replaces
  // the list like any other, and nothing is sent to the device until the next update
  // or reset. Starts when called; done when the device has answered, an error when the
  // request failed (the list is then unchanged).
  core::Stream<core::Unit> setDefault();

 private:
  core::Stream<std::vector<int>> getDataFromGlobalSettingDump() const;
  core::Stream<std::vector<int>> getDataFromAdvPatchDataDump() const;
  // The lists of the device's own MIDI CC changes: reported, not stored.
  core::Stream<std::vector<int>> getDataFromParameterChange() const;

  GlobalSettingDumpService& dumps_;
  AdvPatchDataDumpService& advPatchData_;
  ParameterChangeService& changes_;
  core::ValueHolder<std::vector<int>> data_{{}};
  core::EventSubject<std::vector<int>> reported_;
  std::optional<std::vector<int>> storeData_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
