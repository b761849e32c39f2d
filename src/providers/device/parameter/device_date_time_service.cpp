/*
 * Sends a date and time to the device and drives the displayed clock through one switch, clockOn_:
 * an answer to send() turns it on, clear() turns it off, and the constructor's subscription
 * translates it into the values of dateTime_.
 */
#include "providers/device/parameter/device_date_time_service.h"

#include <chrono>

#include "core/log.h"
#include "core/log_failure.h"
#include "models/parameter/parameter_change.h"

namespace providers {

using namespace std::chrono_literals;

DeviceDateTimeService::DeviceDateTimeService(ParameterChangeService& changes, LocalClock& clock)
    : changes_(changes), clock_(clock) {
  // switchMap drops the running ticks when clockOn_ changes, so no late tick can overwrite the
  // empty value after clear().
  subscriptions_.add(clockOn_.stream()
                         .switchMap([this](bool on) -> core::Stream<std::optional<LocalDateTime>> {
                           if (!on) return core::just(std::optional<LocalDateTime>());
                           return core::periodic(1000ms).map(
                               [this](std::int64_t) { return std::optional<LocalDateTime>(clock_.now()); });
                         })
                         .listen([this](const std::optional<LocalDateTime>& t) { dateTime_.add(t); },
                                 core::logFailure("The clock display")));
}

core::Stream<bool> DeviceDateTimeService::send(const LocalDateTime& time) {
  // Only the last two digits of the year are sent: 2031 goes out as 31.
  const parameter::ParameterChange change(
      parameter::ParameterType::dateTime,
      parameter::DateTimeData(time.year % 100, time.month, time.day, time.hour, time.minute, time.second));
  // The tap ignores the answer's value, so false starts the clock too; an error carries no value
  // and does not.
  return changes_.sendRequest(change).tap([this](bool) { clockOn_.add(true); });
}

core::Stream<bool> DeviceDateTimeService::sendNow() {
  // The clock is read on listening, so a stream kept for later does not send an outdated time.
  return core::defer([this] { return send(clock_.now()); });
}

}  // namespace providers
