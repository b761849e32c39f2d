/*
 * Runs a byte-by-byte state machine whose whole state is current_: empty outside a SysEx message,
 * otherwise the bytes since its start, kept between calls so that a message can span blocks.
 */
#include "sim/responder/sysex_assembler.h"

#include "models/midi/sysex.h"

namespace sim {

std::vector<midi::Message> SysExAssembler::feed(std::span<const int> block) {
  std::vector<midi::Message> complete;
  for (const int byte : block) {
    if (byte < 0 || byte > 0xFF) {
      current_.reset();
    } else if (byte == midi::kSysExStart) {
      // A start byte inside an unfinished message discards that message and begins a new one.
      current_ = midi::Message{byte};
    } else if (byte == midi::kSysExEnd) {
      if (current_) {
        current_->push_back(byte);
        complete.push_back(std::move(*current_));
        current_.reset();
      }
    } else if (byte >= 0xF8) {
      // Real-time bytes may come between any two bytes.
    } else if (byte >= 0x80) {
      current_.reset();
    } else if (current_) {
      // Keeps room for the end byte: with 8191 bytes stored, another data byte drops the message,
      // while an end byte completes it at 8192.
      if (current_->size() >= kMaxMessageBytes - 1) {
        current_.reset();
      } else {
        current_->push_back(byte);
      }
    }
  }
  return complete;
}

}  // namespace sim
