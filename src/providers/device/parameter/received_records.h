#pragma once

#include <string>
#include <utility>

#include "core/log.h"
#include "core/log_failure.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "models/midi/message.h"

namespace providers {

// The receiving side of a message service: every complete message goes through
// `parse` (message → optional record); each record is logged as `logPrefix` followed
// by its text form and published on `out`. Messages of other kinds are dropped.
template <class Parse, class Record>
core::Subscription publishParsed(const core::Stream<midi::Message>& received, Parse parse, std::string logPrefix,
                                 core::EventSubject<Record>& out) {
  return received.listen(
      [parse, logPrefix, &out](const midi::Message& message) {
        if (auto record = parse(message)) {
          core::log(logPrefix + record->toString());
          out.add(std::move(*record));
        }
      },
      core::logFailure("Receiving device messages"));
}

}  // namespace providers
