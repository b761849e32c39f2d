#pragma once

#include <array>
#include <optional>
#include <string>

#include "models/midi/message.h"

namespace midi {

// A capacity in bytes. The device reports capacities as 10 groups of 7 bits, up to
// 70 bits, beyond 64-bit integers; 128 bits hold every value exactly.
__extension__ typedef unsigned __int128 CapacityBytes;

inline constexpr CapacityBytes kMebibyte = CapacityBytes{1} << 20;  // 1,048,576 bytes
inline constexpr CapacityBytes kGibibyte = CapacityBytes{1} << 30;  // 1024 × kMebibyte

// SD card status values of SdCardRemainSend::status; anything else means no card.
inline constexpr int kSdCardUsable = 1;
inline constexpr int kSdCardInvalid = 2;

// A capacity as the device sends it: 10 bytes of 7 bits, least significant first.
class SdCardCapacity {
 public:
  explicit SdCardCapacity(std::array<int, 10> bytes) : bytes_(bytes) {}

  const std::array<int, 10>& bytes() const { return bytes_; }

  std::string toString() const { return "SdCardCapacity"; }
  bool operator==(const SdCardCapacity&) const = default;

 private:
  std::array<int, 10> bytes_;
};

// The device's SD card reply: card status (kSdCardUsable, kSdCardInvalid, other = no
// card), remaining recording time and the used and total capacity. Values as sent.
class SdCardRemainSend {
 public:
  SdCardRemainSend(int status, int hours, int minutes, int seconds, SdCardCapacity usageCapacity,
                   SdCardCapacity maxCapacity)
      : status_(status),
        hours_(hours),
        minutes_(minutes),
        seconds_(seconds),
        usageCapacity_(usageCapacity),
        maxCapacity_(maxCapacity) {}

  int status() const { return status_; }
  int hours() const { return hours_; }
  int minutes() const { return minutes_; }
  int seconds() const { return seconds_; }
  const SdCardCapacity& usageCapacity() const { return usageCapacity_; }
  const SdCardCapacity& maxCapacity() const { return maxCapacity_; }

  std::string toString() const { return "SdCardRemainSend"; }
  bool operator==(const SdCardRemainSend&) const = default;

 private:
  int status_;
  int hours_;
  int minutes_;
  int seconds_;
  SdCardCapacity usageCapacity_;
  SdCardCapacity maxCapacity_;
};

// The SD card request F0 52 00 00 67 01 F7.
Message buildSdCardRemainReq();

// The SD card reply (F0 52 00 00 67 00 …, 31 or 32 bytes), or none. In the 32-byte
// form the hours take two bytes, split by decimal hundreds: hours = b7 × 100 + b8.
std::optional<SdCardRemainSend> parseSdCardRemainSend(const Message& message);

// The capacity in bytes: Σ bytes[i] × 2^(7·i), exact. Each entry is taken as 8 bits
// (value & 0xFF); the device sends 0 to 127.
CapacityBytes parseSdCardCapacity(const SdCardCapacity& capacity);

// bytes / unit as the nearest double (one rounding for a power-of-two unit such as
// kGibibyte; exact while bytes stays below 2^53). For the "x.y GB" display.
// REQUIRES: unit > 0.
double capacityIn(CapacityBytes bytes, CapacityBytes unit);

// The decimal digits of `value` (iostreams cannot print 128-bit integers).
std::string toDecimalString(CapacityBytes value);

}  // namespace midi
