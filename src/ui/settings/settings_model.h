#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "providers/device/parameter/sd_card_info.h"
#include "providers/platform/local_clock.h"

namespace ui {

// What the settings panel's text rows read, without Qt.

// Until the device's clock has been set.
inline constexpr std::string_view noDateTimeText = "---- / -- / --     --:--:--";
// A capacity or a recording time the device has not reported yet.
inline constexpr std::string_view noCapacityText = "-- GB";
inline constexpr std::string_view noRecTimeText = "--:--:--";

// "2024 / 03 / 05     09:07:03" (five spaces between date and time, 24-hour clock);
// noDateTimeText without one.
std::string dateTimeText(const std::optional<providers::LocalDateTime>& dateTime);

// The card's use: "7.45 GB / 29.7 GB Used" for a usable card, also before the device
// has reported one ("-- GB / -- GB Used"); "Invalid SD Card" for a card the device
// cannot use; "No SD Card" for any other status.
std::string sdCardText(const std::optional<providers::SdCardInfo>& info);

// The recording time left on the card as the device reports it, whatever the card's
// status ("5:03:09"); noRecTimeText before the first report.
std::string remainingRecTimeText(const std::optional<providers::SdCardInfo>& info);

// The question asked before the audio interface mode changes: the device restarts its
// USB audio interface, so a recording program using it as its sound card loses it for
// a few seconds. `value` is the mode chosen (1 stereo mix, 0 multi track).
struct AudioIfModeQuestion {
  std::string title;
  std::string message;
  friend bool operator==(const AudioIfModeQuestion&, const AudioIfModeQuestion&) = default;
};
AudioIfModeQuestion audioIfModeQuestion(int value);
// The button that goes ahead; the other is "Cancel", which leaves everything as it was.
inline constexpr std::string_view audioIfModeConfirmText = "Switch";

}  // namespace ui
