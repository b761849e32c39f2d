#pragma once

#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/parameter_change_service.h"
#include "providers/platform/local_clock.h"

namespace providers {

// Sets the device's clock to the computer's local date and time at every connection,
// and runs the clock the settings panel shows: none until the device has answered a
// date and time (even with a rejection), then the computer's clock every second,
// starting one second later; none again after clear(). Loop thread only.
class DeviceDateTimeService {
 public:
  DeviceDateTimeService(ParameterChangeService& changes, LocalClock& clock);
  DeviceDateTimeService(const DeviceDateTimeService&) = delete;
  DeviceDateTimeService& operator=(const DeviceDateTimeService&) = delete;

  core::ValueStream<std::optional<LocalDateTime>> dateTime() const { return dateTime_.stream(); }

  // A request: the date and time as given (the year modulo 100); yields the device's
  // acknowledgement. Any answer starts the clock display.
  core::Stream<bool> send(const LocalDateTime& time);
  // send() of the computer's local date and time when listened to.
  core::Stream<bool> sendNow();
  // Stops the clock display.
  void clear() { clockOn_.add(false); }

 private:
  ParameterChangeService& changes_;
  LocalClock& clock_;
  core::ValueHolder<std::optional<LocalDateTime>> dateTime_{std::nullopt};
  core::ValueHolder<bool> clockOn_{false};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
