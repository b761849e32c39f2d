/*
 * Turns the settings panel's device data into display text: clock, SD card use, recording time
 * left and the question before an audio mode change. An absent value gives a placeholder, so a row
 * has text before the first report.
 */
#include "ui/settings/settings_model.h"

#include "models/midi/recorder_editor_message.h"

namespace ui {

std::string dateTimeText(const std::optional<providers::LocalDateTime>& dateTime) {
  return dateTime ? dateTime->toDisplayText() : std::string(noDateTimeText);
}

std::string sdCardText(const std::optional<providers::SdCardInfo>& info) {
  // No report yet counts as a usable card, so both capacities below fall back to "-- GB" instead
  // of claiming a missing card.
  const int status = info ? info->remainSend().status() : midi::kSdCardUsable;
  if (status == midi::kSdCardUsable) {
    const std::string usage = info ? info->usageCapacityStr() : std::string(noCapacityText);
    const std::string max = info ? info->maxCapacityStr() : std::string(noCapacityText);
    return usage + " / " + max + " Used";
  }
  if (status == midi::kSdCardInvalid) return "Invalid SD Card";
  return "No SD Card";
}

std::string remainingRecTimeText(const std::optional<providers::SdCardInfo>& info) {
  return info ? info->remainingTimeStr() : std::string(noRecTimeText);
}

AudioIfModeQuestion audioIfModeQuestion(int value) {
  // Any nonzero value reads as stereo mix, not just 1.
  const std::string mode = value != 0 ? "Stereo Mix" : "Multi Track";
  return {"Switch to " + mode + "?",
          "Switching the audio interface mode restarts the Mirel's USB audio:\n"
          "recording software using it loses it for a few seconds."};
}

}  // namespace ui
