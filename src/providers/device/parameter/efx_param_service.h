#pragma once

#include <array>
#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// The ten effect parameter values: effect number × 2 + parameter number (effects 0
// Hall, 1 Room, 2 Spring, 3 Delay, 4 Echo; two parameters each). Values are 14-bit,
// stored as the device sends them (no range is known here).
using EfxParams = std::array<int, 10>;

// The device's effect parameters. Follows the device: every global setting dump
// replaces all ten values, and a parameter changed on the device (reported as advanced
// patch data or as a parameter change) replaces one; a position of 10 or more is
// ignored. Keeps its values across reconnections. Lists are replaced, never changed
// in place. Loop thread only.
class EfxParamService {
 public:
  // What the list holds before the first dump.
  static constexpr EfxParams initialData{};

  EfxParamService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                  ParameterChangeService& changes);
  EfxParamService(const EfxParamService&) = delete;
  EfxParamService& operator=(const EfxParamService&) = delete;

  // The current list first, then every list stored (also one equal to the last).
  core::ValueStream<EfxParams> data() const { return data_.stream(); }
  // What the device itself reported, as this service took it in: the whole list after
  // each dump and each of the device's own changes (never after the user's edits). The
  // edit history follows it: the device wins.
  core::Stream<EfxParams> reported() const { return reported_.stream(); }

  // The user's edit (every step of a dial drag): stored at once and sent to the device
  // without waiting for an acknowledgement. An index outside 0–9 does nothing (the
  // returned stream is then done at once). Starts when called; done when handed over.
  core::Stream<core::Unit> update(int index, int value);

  // An effect parameter's place in the list, paramNumber + 2 × efxNumber, when it lies
  // inside the list, else none.
  static std::optional<std::size_t> getIndexFrom(int paramNumber, int efxNumber);

 private:
  core::Stream<EfxParams> getDataFromGlobalSettingDump() const;
  core::Stream<EfxParams> getDataFromAdvPatchDataDump() const;
  core::Stream<EfxParams> getDataFromParameterChange() const;
  // A copy of the current list with `value` at the position of (effect, parameter),
  // or none when that position lies outside the list.
  std::optional<EfxParams> createReplacedList(int paramNumber, int value, int efxNumber) const;
  GlobalSettingDumpService& dumps_;
  AdvPatchDataDumpService& advPatchData_;
  ParameterChangeService& changes_;
  core::ValueHolder<EfxParams> data_{initialData};
  core::EventSubject<EfxParams> reported_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
