/*
 * Runs received messages through one parser for the listeners of onReceived and uses the same
 * parser to pick the reply to a request, so a requested dump reaches those listeners too.
 */
#include "providers/device/parameter/global_setting_dump_service.h"

#include "providers/device/parameter/received_records.h"

namespace providers {

GlobalSettingDumpService::GlobalSettingDumpService(MidiMessageService& messages) : messages_(messages) {
  subscriptions_.add(publishParsed(messages_.onReceived(), parameter::parseGlobalSettingDump,
                                   "Receive global setting dump: ", onReceived_));
}

core::Stream<parameter::GlobalSettingDump> GlobalSettingDumpService::sendRequest() {
  return messages_.sendRequest(parameter::buildGlobalSettingDumpReq(), parameter::parseGlobalSettingDump);
}

}  // namespace providers
