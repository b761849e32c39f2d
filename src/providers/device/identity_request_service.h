#pragma once

#include "core/stream.h"
#include "models/midi/identity.h"
#include "providers/device/parameter/midi/midi_message_service.h"

namespace providers {

// Sends the identity request and formats the accepted reply's version ("0111" →
// "1.11"). Loop thread only.
class IdentityRequestService {
 public:
  explicit IdentityRequestService(MidiMessageService& messages) : messages_(messages) {}

  // One attempt (no retry of its own, 1000 ms): the accepted reply, or one error.
  core::Stream<midi::IdentityReply> send();

 private:
  MidiMessageService& messages_;
};

}  // namespace providers
