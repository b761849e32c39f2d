#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// The device's recorder mode, as the device codes it (the settings panel shows 0 as
// multi-track and 1 as master recording). Follows every global setting dump that
// carries it and the device's own changes; seeded 0 and kept across reconnections.
// Loop thread only.
class RecorderModeService {
 public:
  RecorderModeService(GlobalSettingDumpService& dumps, ParameterChangeService& changes);
  RecorderModeService(const RecorderModeService&) = delete;
  RecorderModeService& operator=(const RecorderModeService&) = delete;

  // The current mode first, then every mode stored (also one equal to the last).
  core::ValueStream<int> recorderMode() const { return recorderMode_.stream(); }
  // The modes the device itself reported (its dumps and its own changes; not the
  // acknowledgements of the editor's requests). The edit history follows it.
  core::Stream<int> reported() const { return reported_.stream(); }

  // Asks the device to switch to `mode` when listened to: true when it acknowledges
  // (the mode is then stored), false when it refuses (nothing changes); when no
  // attempt gets an answer, one error. The settings table of ParameterService is not
  // touched.
  core::Stream<bool> send(int mode);

 private:
  ParameterChangeService& changes_;
  core::ValueHolder<int> recorderMode_{0};
  core::EventSubject<int> reported_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
