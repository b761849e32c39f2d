/*
 * Turns the raw fields of an SD card report into display text: capacities are parsed to bytes and
 * then formatted, and the remaining time is printed directly.
 */
#include "providers/device/parameter/sd_card_info.h"

#include <charconv>
#include <cstdio>

namespace providers {

std::string formatCapacity(midi::CapacityBytes bytes) {
  // The division drops the fraction: 199.9 GiB reads 199 GB.
  if (bytes >= 100 * midi::kGibibyte) return midi::toDecimalString(bytes / midi::kGibibyte) + " GB";
  // Plain (never exponent) notation, so a few bytes read 0.00 rather than 9.31e-10.
  char digits[400];
  const double gib = midi::capacityIn(bytes, midi::kGibibyte);
  const auto result = std::to_chars(digits, digits + sizeof digits, gib, std::chars_format::fixed);
  std::string text(digits, result.ptr);
  // A whole number such as 5 comes out without a point; it becomes 5.0 before the cut.
  if (text.find('.') == std::string::npos) text += ".0";
  // 8000000000 bytes are 7.4505... GiB and read 7.45; 99.96 reads 99.9.
  if (text.size() > 4) text.resize(4);
  return text + " GB";
}

std::string SdCardInfo::usageCapacityStr() const {
  return formatCapacity(midi::parseSdCardCapacity(remainSend_.usageCapacity()));
}

std::string SdCardInfo::maxCapacityStr() const {
  return formatCapacity(midi::parseSdCardCapacity(remainSend_.maxCapacity()));
}

std::string SdCardInfo::remainingTimeStr() const {
  char text[48];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", remainSend_.hours(), remainSend_.minutes(), remainSend_.seconds());
  return text;
}

}  // namespace providers
