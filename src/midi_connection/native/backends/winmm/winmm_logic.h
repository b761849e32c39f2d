#pragma once

// The parts of the Windows backend that need no Windows header: text conversion of
// the port capabilities and interface paths, and what the input callback does with
// each driver message. Compiled on every platform so the Linux tests cover it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace midi_connection::winmm {

// Driver input messages (MIM_*) and the device interface queries (DRV_*).
inline constexpr std::uint32_t kMimOpen = 0x3C1;
inline constexpr std::uint32_t kMimClose = 0x3C2;
inline constexpr std::uint32_t kMimData = 0x3C3;
inline constexpr std::uint32_t kMimLongData = 0x3C4;
inline constexpr std::uint32_t kDrvQueryDeviceInterface = 0x80C;
inline constexpr std::uint32_t kDrvQueryDeviceInterfaceSize = 0x80D;

// One receive buffer per input port, queued again after each return.
inline constexpr std::size_t kReceiveBufferBytes = 512;
// The product name is converted into a zeroed buffer of this size, its terminating
// zero included: at most 63 bytes of text.
inline constexpr std::size_t kProductNameBufferBytes = 64;

// UTF-16 to UTF-8, up to the first zero. A lone surrogate becomes U+FFFD, as the
// system's conversion does.
std::string utf8FromUtf16(std::u16string_view text);

// A port's product name (the capabilities' szPname) as UTF-8; none when it does not
// fit the 64-byte buffer with its terminating zero. Such a port is left out of the
// list.
std::optional<std::string> productName(std::u16string_view szPname);

// What the input callback does with one driver message.
struct InputAction {
  // The block to store and report; empty when there is nothing to report.
  std::span<const std::uint8_t> block;
  // Whether the receive buffer goes back to the driver.
  bool requeue = false;
};

// `message` and `param1` as the driver passes them. For kMimData the short message is
// unpacked into `shortMessage` (always three bytes: a message with fewer data bytes
// is padded with 0). For kMimLongData `receiveBuffer` is the returned buffer and
// `bytesRecorded` its fill (clamped to the buffer, since it comes from the driver):
// 0 bytes is a buffer handed back by a reset, which is neither reported nor queued
// again. Every other message is ignored.
InputAction onDriverInput(std::uint32_t message, std::uint64_t param1, std::span<const std::uint8_t> receiveBuffer,
                          std::uint32_t bytesRecorded, std::array<std::uint8_t, 3>& shortMessage);

}  // namespace midi_connection::winmm
