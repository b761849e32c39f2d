/*
 * Publishes the SD card reports found among the received messages and asks the device for one on
 * demand.
 */
#include "providers/device/parameter/recorder_editor_message_service.h"

#include "providers/device/parameter/received_records.h"

namespace providers {

RecorderEditorMessageService::RecorderEditorMessageService(MidiMessageService& messages) : messages_(messages) {
  subscriptions_.add(publishParsed(messages_.onReceived(), midi::parseSdCardRemainSend,
                                   "Receive sd card remain send: ", onReceived_));
}

core::Stream<midi::SdCardRemainSend> RecorderEditorMessageService::sendRequest() {
  // The parser also serves as the reply test: a message it yields no report for is not the answer.
  return messages_.sendRequest(midi::buildSdCardRemainReq(), midi::parseSdCardRemainSend);
}

}  // namespace providers
