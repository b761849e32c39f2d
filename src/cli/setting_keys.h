#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "providers/snapshot/snapshot.h"

namespace cli {

// One value the command line reads and sets, by its key.
//
// Keys: the snapshot file's setting names as they stand ("batteryType", "midiChannel",
// …, the model's only), then what the file keeps in lists, numbered from 1 as the
// device numbers them:
//   midiClockSyncEnable.1 … .4    the MIDI clock sync channels (MirelMax)
//   pad1.playMode, pad1.level, pad1.midiNote, pad1.file … pad4.*
//   cc.1 … cc.N                   the MIDI CC map's entries (0: not mapped)
//   efx.hall.decay, efx.hall.tone, efx.room.decay, …, efx.echo.repeat
//   aux.1.1 … aux.3.N             aux bus, then channel: "pre" or "post"
// Values are whole numbers as the device codes them, in the ranges the editor offers
// (a setting's options, a pad's level 0–59, an effect's dial, a CC number of the
// mapping menus); a pad's MIDI note and file may be "none", an aux send point is "pre"
// or "post" and a pad's file is its name on the SD card.
struct SettingValue {
  std::string key;
  std::string label;  // what the user calls it: "Battery type", "Pad 2 level", …
  std::string value;  // as the command line writes it: "2", "post", "none", a file name
  bool isNumber = true;  // whether `value` is a whole number (JSON writes it as one)
  bool operator==(const SettingValue&) const = default;
};

// Every value of `snapshot`, in the order above.
std::vector<SettingValue> settingValues(const providers::Snapshot& snapshot);

// Why a key or a value is refused; complete sentences for the user.
struct SettingError {
  enum class Kind { unknownKey, invalidValue };
  Kind kind;
  std::string message;
};

// Sets `key` of `snapshot` to `value`, checked first: a key the model does not have, a
// value the editor does not offer for it, or a pad's MIDI note that another pad
// plays on gives an error and leaves `snapshot` as it was. (Whether a pad's file is on
// the SD card is for the device's list of files to say.)
std::optional<SettingError> setValue(providers::Snapshot& snapshot, std::string_view key, std::string_view value);

}  // namespace cli
