#pragma once

#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/recorder_editor_message_service.h"
#include "providers/device/parameter/sd_card_info.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"

namespace providers {

// The SD card's state (none until the first report of a connection), and what depends
// on the card, fetched again when the device reports a card inserted or removed: the
// card, then the global setting dump, then the pads' files. A newer report cancels the
// chain still under way. Loop thread only.
class SdCardInfoService {
 public:
  SdCardInfoService(RecorderEditorMessageService& recorderEditor, AdvPatchDataDumpService& advPatchData,
                    GlobalSettingDumpService& dumps, SoundPadFileNameService& fileNames);
  SdCardInfoService(const SdCardInfoService&) = delete;
  SdCardInfoService& operator=(const SdCardInfoService&) = delete;

  core::ValueStream<std::optional<SdCardInfo>> sdCardInfo() const { return sdCardInfo_.stream(); }
  // A request for the card's report; the answer also reaches sdCardInfo().
  core::Stream<midi::SdCardRemainSend> fetch() { return recorderEditor_.sendRequest(); }
  void clear() { sdCardInfo_.add(std::nullopt); }

 private:
  RecorderEditorMessageService& recorderEditor_;
  AdvPatchDataDumpService& advPatchData_;
  GlobalSettingDumpService& dumps_;
  SoundPadFileNameService& fileNames_;
  core::ValueHolder<std::optional<SdCardInfo>> sdCardInfo_{std::nullopt};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
