/*
 * Sends the identity request and passes on the reply that checkIdentityReply accepts, with its
 * version formatted; errors go through to the listener.
 */
#include "providers/device/identity_request_service.h"

#include "core/log.h"
#include "models/midi/sysex.h"

namespace providers {

core::Stream<midi::IdentityReply> IdentityRequestService::send() {
  // With retryCount 0 a missing reply fails after one attempt, so repeating is up to the caller.
  return messages_.sendRequest(midi::SysEx::buildUnivNonRTSysEx(), midi::AppSysEx::checkIdentityReply,
                               RequestOptions{.retryCount = 0})
      .map([](const midi::IdentityReply& reply) {
        auto formatted = midi::formatVersionStr(reply);
        core::log("Receive identity reply (version formatted): " + formatted.toString());
        return formatted;
      });
}

}  // namespace providers
