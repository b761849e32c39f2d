#pragma once

#include <string>

#include "models/midi/message.h"

namespace midi {

// An audio file on the device's SD card as the device names it: the file name block
//   <indexHigh> <indexLow> <lengthLow> <lengthHigh> <n packed bytes>
// where the file index is high part first, the byte count n low part first, and the
// packed bytes are the name's UTF-16 code units (low byte first) in the device's
// 7-bit packing. The editor sends a block back exactly as it received it, so every
// field is kept as received; `name` is derived from `data`.
class FileName {
 public:
  // Stores the fields as given (no checks) and decodes `name` from `data`.
  FileName(int indexHigh, int indexLow, int lengthLow, int lengthHigh, Bytes data);

  // No file: index bytes 7F 7F, no name. Assigning it to a pad unassigns the pad.
  static FileName empty();

  int indexHigh() const { return indexHigh_; }
  int indexLow() const { return indexLow_; }
  int lengthLow() const { return lengthLow_; }
  int lengthHigh() const { return lengthHigh_; }
  // The packed name bytes exactly as received.
  const Bytes& data() const { return data_; }
  // The decoded name, UTF-8. Characters outside the basic plane come from surrogate
  // pairs; a lone surrogate, or a final byte without its partner, becomes U+FFFD.
  const std::string& name() const { return name_; }

  // The block as sent: indexHigh, indexLow, lengthLow, lengthHigh (as stored, not
  // recomputed), then data.
  Bytes build() const;

  // The text form for log lines: the class name.
  std::string toString() const { return "FileName"; }

  bool operator==(const FileName&) const = default;

 private:
  int indexHigh_;
  int indexLow_;
  int lengthLow_;
  int lengthHigh_;
  Bytes data_;
  std::string name_;
};

}  // namespace midi
