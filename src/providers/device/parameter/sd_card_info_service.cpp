/*
 * Keeps the latest SD card report for display and refreshes what depends on the card when the
 * device signals a card change. Reports are stored as they arrive, whoever asked for them. A card
 * change starts a chain of requests, each begun when the one before it has answered: the report,
 * the global setting dump, then the sound pad file names.
 */
#include "providers/device/parameter/sd_card_info_service.h"

#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

SdCardInfoService::SdCardInfoService(RecorderEditorMessageService& recorderEditor,
                                     AdvPatchDataDumpService& advPatchData, GlobalSettingDumpService& dumps,
                                     SoundPadFileNameService& fileNames)
    : recorderEditor_(recorderEditor), advPatchData_(advPatchData), dumps_(dumps), fileNames_(fileNames) {
  subscriptions_.add(recorderEditor_.onReceived().listen(
      [this](const midi::SdCardRemainSend& report) { sdCardInfo_.add(SdCardInfo(report)); },
      core::logFailure("Receiving SD card reports")));

  // Only the kind of data is tested, not the state in it, so each such dump starts a refresh.
  auto insertions = advPatchData_.onReceived().filter([](const parameter::AdvPatchDataDump& dump) {
    return std::holds_alternative<parameter::SdInsertedStateData>(dump.data());
  });
  // A further card change abandons a refresh still under way and starts over.
  subscriptions_.add(insertions
                         .switchMap([this](const parameter::AdvPatchDataDump&) {
                           // The results are ignored here. endOnError() sits inside the outer
                           // switchMap, so it applies to one refresh and not to the subscription
                           // that waits for the next card change.
                           return fetch()
                               .switchMap([this](const midi::SdCardRemainSend&) { return dumps_.sendRequest(); })
                               .switchMap([this](const parameter::GlobalSettingDump&) { return fileNames_.fetch(); })
                               .endOnError();
                         })
                         .listen([](bool) { core::log("SD card inserted state changed. Fetch SD card info."); },
                                 core::logFailure("Fetching after an SD card change")));
}

}  // namespace providers
