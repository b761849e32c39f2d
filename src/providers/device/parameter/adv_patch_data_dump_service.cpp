/*
 * Turns the device's messages into advanced patch data and sends the requests for it. Incoming
 * messages are read twice: as dumps, published through onReceived_, and as requests from the
 * device, of which the one for the app version is answered. The outgoing requests share one
 * pattern: a built message plus a matcher that runs handleResponse() on incoming messages until
 * one fits. A reply is thus parsed by its request's matcher independently of its publication to
 * the onReceived() listeners.
 */
#include "providers/device/parameter/adv_patch_data_dump_service.h"

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "models/parameter/respondence.h"
#include "providers/device/parameter/received_records.h"

namespace providers {

using parameter::AdvPatchDataType;

AdvPatchDataDumpService::AdvPatchDataDumpService(MidiMessageService& messages, AppVersionService& appVersion)
    : messages_(messages), appVersion_(appVersion) {
  subscriptions_.add(publishParsed(messages_.onReceived(), parameter::parseAdvPatchDataDump,
                                   "Receive advanced patch data dump: ", onReceived_));
  subscriptions_.add(messages_.onReceived().listen(
      [this](const midi::Message& message) {
        // Messages that are no dump request parse to nothing and are skipped here; dumps among
        // them are handled by the subscription above.
        if (const auto type = parameter::parseAdvPatchDataDumpReq(message)) {
          core::log("Receive advanced patch data dump request: " + type->toString());
          handleRequest(*type);
        }
      },
      core::logFailure("Receiving device messages")));
}

void AdvPatchDataDumpService::handleRequest(AdvPatchDataType type) {
  // Sent without waiting for a response, as waitResponse defaults to false. Requests for other
  // types are logged by the caller and get no answer.
  if (type == AdvPatchDataType::appVersion) core::launch(sendAppVersion());
}

core::Stream<parameter::FileNumData> AdvPatchDataDumpService::sendFileNumRequest(int padNumber) {
  // The pad is captured by value because the matcher runs later, once messages come in. A dump for
  // another pad gives none, so it is not taken for this reply.
  return messages_.sendRequest(parameter::buildAdvPatchDataDumpReqFileNum(padNumber), [padNumber](const midi::Message& m) {
    return handleResponse<parameter::FileNumData>(m, AdvPatchDataType::fileNum, padNumber);
  });
}

core::Stream<parameter::FileNameData> AdvPatchDataDumpService::sendFileNameRequest(int padNumber, int indexHigh,
                                                                                   int indexLow) {
  return messages_.sendRequest(parameter::buildAdvPatchDataDumpReqFileName(padNumber, indexHigh, indexLow),
                               [padNumber, indexHigh, indexLow](const midi::Message& m) {
                                 // A late answer to an earlier attempt or index names another
                                 // file: only the asked-for index counts.
                                 auto data = handleResponse<parameter::FileNameData>(m, AdvPatchDataType::fileName, padNumber);
                                 // For example, with index (0, 5) asked for, a late reply for (0,
                                 // 4) has the right type and pad and is turned away only here.
                                 if (data && (data->fileName().indexHigh() != indexHigh ||
                                              data->fileName().indexLow() != indexLow)) {
                                   // An empty optional of the same type as data: the lambda has no
                                   // declared return type, so both returns must agree, and
                                   // std::nullopt would not compile.
                                   return decltype(data){};
                                 }
                                 return data;
                               });
}

core::Stream<parameter::FileNameData> AdvPatchDataDumpService::sendAssignFileNameRequest(int padNumber) {
  // No index is compared here, unlike in sendFileNameRequest(): the request names only a pad, so
  // type and pad identify the reply.
  return messages_.sendRequest(parameter::buildAdvPatchDataDumpReqAssignFileName(padNumber),
                               [padNumber](const midi::Message& m) {
                                 return handleResponse<parameter::FileNameData>(m, AdvPatchDataType::assignFileName,
                                                                                padNumber);
                               });
}

core::Stream<parameter::MidiCCNumberDefaultData> AdvPatchDataDumpService::sendMidiCCNumberDefaultRequest() {
  // This table belongs to no pad, so the type and the kind of data alone decide.
  return messages_.sendRequest(parameter::buildAdvPatchDataDumpReqMidiCCNumberDefault(), [](const midi::Message& m) {
    return handleResponse<parameter::MidiCCNumberDefaultData>(m, AdvPatchDataType::midiCCNumberDefault);
  });
}

core::Stream<bool> AdvPatchDataDumpService::sendAppVersion(bool waitResponse) {
  // Deferred so that the version is read on listening: a stream built early still reports the
  // version current when it is used.
  return core::defer([this, waitResponse]() -> core::Stream<bool> {
    const AppVersion v = appVersion_.appVersion().value();
    auto message = parameter::buildAdvPatchDataDumpAppVersion(v.major, v.minor, v.patch, v.build);
    // True here means only that the message was handed over, not that the device accepted it.
    if (!waitResponse) return messages_.send(message).map([](core::Unit) { return true; });
    return messages_.sendRequest(message, [](const midi::Message& reply) -> std::optional<bool> {
      const auto respondence = parameter::parseRespondence(reply);
      // None means "not the answer to this request", which differs from false: false is an answer
      // and ends the request as a rejection.
      if (!respondence) return std::nullopt;
      if (respondence->parameterType() == parameter::ParameterType::appVersion) return true;
      if (respondence->parameterType() == parameter::ParameterType::errorRes) return false;
      return std::nullopt;
    });
  });
}

}  // namespace providers
