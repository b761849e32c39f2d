#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/midi/file_name.h"
#include "models/midi/identity.h"
#include "models/midi/message.h"
#include "models/midi/recorder_editor_message.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/parameter_type.h"

namespace sim {

class Device;

// The messages only the device sends, byte for byte, and the few editor messages the
// editor's own library builds but never needs to read. Builders take values as they
// are (callers pass 7-bit data); readers return none for anything that does not match
// and never read outside the message.

// F0 7E 00 06 02 <manufacturer> 72 00 <member code> 00 <4 version characters> F7.
// `version` is cut or padded with "0" to 4 characters.
midi::Message buildIdentityReply(midi::DeviceType model, std::string_view version,
                                 int manufacturerId = midi::kManufacturerId);

// F0 52 00 00 00 <type code> F7: the acknowledgement, or with errorRes the refusal.
midi::Message buildRespondence(parameter::ParameterType type);

// F0 52 00 00 2A <count low> <count high> <data> F7 in the layout of the device's
// model: 139 bytes for a Mirel, 182 for a MirelMax.
midi::Message buildGlobalSettingDump(const Device& device);

// F0 52 00 00 45 <type code> <data> F7.
midi::Message buildAdvPatchDataDump(parameter::AdvPatchDataType type, const midi::Bytes& data);

// F0 52 00 00 46 05 F7: the device asks the editor for its version.
midi::Message buildAppVersionRequest();

// The SD card reply: the 31-byte form, or the 32-byte form (hours split into hundreds
// and the rest) when the hours do not fit 7 bits.
midi::Message buildSdCardRemainSend(const midi::SdCardRemainSend& reply);

// A capacity in 10 groups of 7 bits, least significant first.
midi::SdCardCapacity encodeCapacity(std::uint64_t bytes);

// The device's 7-bit packing of 8-bit bytes: each group of up to 7 bytes is preceded
// by a header byte whose bits 6…0 carry bit 7 of the group's bytes in order.
// The inverse of midi::MidiUtil::decode7bitData.
midi::Bytes encode7bitData(std::span<const std::uint8_t> bytes);

// The UTF-16 code units of UTF-8 text, low byte first; anything that is not UTF-8
// becomes U+FFFD.
std::vector<std::uint8_t> utf16leBytes(std::string_view utf8);

// The file name block of file `index` (0 to 16383) named `name`.
midi::FileName buildFileName(int index, std::string_view name);

// The identity request F0 7E <device> 06 01 F7 for this device (device ID 0x00) or for
// all devices (0x7F).
bool isIdentityRequest(const midi::Message& message);

// The editor's answer F0 52 00 00 31 12 <question> <option> F7: (question, option).
std::optional<std::array<int, 2>> parseDialogYesNo(const midi::Message& message);

// The editor's version report F0 52 00 00 45 05 <4 × (bits 0–6, bits 7–13)> F7.
std::optional<std::array<int, 4>> parseAppVersionReport(const midi::Message& message);

}  // namespace sim
