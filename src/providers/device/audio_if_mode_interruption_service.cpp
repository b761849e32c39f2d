/*
 * Reduces three sources to one flag: a usbAudioIFMode change sets it, while a global setting dump
 * or a mode reset event clears it. The latest event wins.
 */
#include "providers/device/audio_if_mode_interruption_service.h"

#include "core/log.h"
#include "core/log_failure.h"
#include "models/parameter/parameter_change.h"
#include "providers/device/mode_reset.h"

namespace providers {

using parameter::ParameterType;

AudioIfModeInterruptionService::AudioIfModeInterruptionService(GlobalSettingDumpService& dumps,
                                                               ParameterChangeService& changes,
                                                               DeviceInitializationService& initialization) {
  auto fromChanges = changes.onReceived()
                         .filter([](const parameter::ParameterChange& c) {
                           return c.parameterType() == ParameterType::usbAudioIFMode;
                         })
                         .map([](const parameter::ParameterChange&) { return true; });
  // The content of the dump is ignored; its arrival alone is the sign of life.
  auto fromDumps = dumps.onReceived().map([](const parameter::GlobalSettingDump&) { return false; });
  const auto onError = core::logFailure("Following the audio interface restart");
  // The callbacks use isInterrupted_, so subscriptions_ is declared after it and is thus destroyed
  // first; keep that order.
  subscriptions_.add(core::merge(fromChanges, fromDumps).listen([this](bool v) { isInterrupted_.add(v); }, onError));
  subscriptions_.add(
      modeResetEvents(initialization).listen([this](DeviceInitializationEvent) { isInterrupted_.add(false); }, onError));
}

}  // namespace providers
