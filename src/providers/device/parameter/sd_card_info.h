#pragma once

#include <string>

#include "models/midi/recorder_editor_message.h"

namespace providers {

// The SD card as the settings panel shows it, from the device's SD card report.
class SdCardInfo {
 public:
  explicit SdCardInfo(midi::SdCardRemainSend remainSend) : remainSend_(std::move(remainSend)) {}

  const midi::SdCardRemainSend& remainSend() const { return remainSend_; }
  std::string usageCapacityStr() const;  // "7.45 GB"
  std::string maxCapacityStr() const;
  std::string remainingTimeStr() const;  // "5:03:09", "144:00:00"

  friend bool operator==(const SdCardInfo&, const SdCardInfo&) = default;

 private:
  midi::SdCardRemainSend remainSend_;
};

// A capacity in GiB with " GB": from 100 GiB on the whole number (rounded down);
// below it the shortest decimal text of the quotient that reads back as the same
// number, with at least one digit after the point, cut (not rounded) to 4 characters:
// 1.0 GB, 7.45 GB, 0.5 GB, 100 GB.
std::string formatCapacity(midi::CapacityBytes bytes);

}  // namespace providers
