#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/launch.h"
#include "core/log_failure.h"
#include "core/stream.h"

namespace core {

// The error handler of work whose failure is only worth a log line: each error writes
// "<what> failed: <message>". `what` names the work ("Receiving pad states",
// "Switching the file transfer mode").
//
//   subscriptions_.add(stream.listen(onValue, core::logFailure("Receiving pad states")));
std::function<void(const Error&)> logFailure(std::string what);

// Starts `stream` now, as launch() does, for an outcome nobody waits for (a setting sent,
// an answer to the device): its values are dropped and each error is logged as "<what>
// failed: <message>".
template <class T>
void launchLogged(const Stream<T>& stream, std::string what) {
  launch(stream.tapError(logFailure(std::move(what))));
}

}  // namespace core
