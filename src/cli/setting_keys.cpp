/*
 * Builds a table of slots for a snapshot, where each slot ties a textual key to the functions that
 * read and write one value. The table depends on the snapshot's model, so a key the model lacks is
 * simply absent. Listing walks the table and reads each slot; setting looks up the slot by key,
 * checks the text against the slot's kind and range, compares pad notes with the other pads, and
 * writes last. The slots hold no reference to the snapshot: it is passed in on each read or write.
 */
#include "cli/setting_keys.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

#include "constants/midi_cc_number_table.h"
#include "models/parameter/setting_table.h"
#include "providers/snapshot/value_ranges.h"

namespace cli {
namespace {

using providers::Snapshot;

using providers::ValueRange;

// Compared with the length of a string_view, so it counts bytes: a name with multi-byte characters
// reaches the limit with fewer characters.
constexpr std::size_t kMaxFileNameBytes = 1024;

// Selects the check in whyInvalid() and, in settingValues(), whether the text counts as a number.
// A new kind needs a case in the former and a decision in the latter.
enum class Kind { number, ccNumber, noteOrNone, fileOrNone, preOrPost };

// One value of a snapshot: where it lives and what it may hold.
struct Slot {
  std::string key;
  std::string label;
  Kind kind = Kind::number;
  // Both bounds are inclusive. They decide validity for number and noteOrNone; the other kinds are
  // checked by other means, so their bounds have no effect on what is accepted.
  int min = 0;
  int max = 0;
  std::function<std::string(const Snapshot&)> read;
  // Stores an already checked value.
  std::function<void(Snapshot&, std::string_view)> write;
};

// Accepts the text only if all of it is one decimal int. from_chars skips no spaces and takes no
// plus sign, so " 5" and "+5" give nothing, while "007" gives 7.
std::optional<int> wholeNumber(std::string_view text) {
  int v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops quietly at the first character that doesn't fit: "12x" yields 12 with no
  // error, and the comparison of `end` is what rejects it. A number too large for int is reported
  // through `error`.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// The fallback of 0 hides bad text, so callers must have checked the value first, as setValue()
// does before it writes.
int toInt(std::string_view text) { return wholeNumber(text).value_or(0); }

// Turns a label into the tail of a key: "Hall Decay" becomes "hall.decay". The cast to unsigned
// char is needed because std::tolower is undefined for negative char values. Changing a label
// therefore changes its key.
std::string lowerDotted(std::string_view label) {
  std::string key;
  for (char c : label) key += c == ' ' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A list shorter than the model's count is legal: its missing entries read as 0.
int valueAt(const std::vector<int>& list, std::size_t i) { return i < list.size() ? list[i] : 0; }

// Makes entry `i` exist before handing it out, filling the gap with zeros: index 2 of an empty
// list leaves three zeros. The reference lasts until the list grows again, so it must be used at
// once.
int& grownTo(std::vector<int>& list, std::size_t i) {
  if (list.size() <= i) list.resize(i + 1);
  return list[i];
}

// A number from `min` to `max`: `get` reads it, `at` is where a new value goes.
Slot numberSlot(std::string key, std::string label, ValueRange range, std::function<int(const Snapshot&)> get,
                std::function<int&(Snapshot&)> at, Kind kind = Kind::number) {
  return Slot{std::move(key), std::move(label), kind, range.min, range.max,
              [get](const Snapshot& s) { return std::to_string(get(s)); },
              [at](Snapshot& s, std::string_view v) { at(s) = toInt(v); }};
}

// Every value a snapshot of `snapshot`'s model holds, in the order of settingValues().
std::vector<Slot> slotsOf(const Snapshot& snapshot) {
  // The lambdas below capture their indexes and keys by value, since the slots outlive the loop
  // variables.
  std::vector<Slot> slots;
  const bool isMax = snapshot.model == midi::DeviceType::mirelMax;
  for (const auto& setting : providers::snapshotSettings()) {
    if (setting.mirelMaxOnly && !isMax) continue;
    const std::string key(setting.key);
    slots.push_back(numberSlot(
        key, std::string(setting.label), providers::settingRange(setting.type).value_or(ValueRange{0, 127}),
        [key](const Snapshot& s) {
          // Looks up with find() because the snapshot is const here and a read must not insert an
          // entry; an absent setting reads as 0. The write side uses operator[], which creates it.
          const auto it = s.settings.find(key);
          return it == s.settings.end() ? 0 : it->second;
        },
        [key](Snapshot& s) -> int& { return s.settings[key]; }));
  }
  using parameter::ChannelSetting;
  const auto* clockSync = parameter::findSettingDefinition(ChannelSetting::midiClockSyncEnable.parameterType());
  if (isMax) {
    for (std::size_t ch = 0; ch < providers::kSnapshotClockChannelCount; ++ch) {
      // Indexes count from 0 while keys count from 1, so channel 0 gets "midiClockSyncEnable.1".
      // The pad, cc and aux keys follow the same rule.
      slots.push_back(numberSlot(
          "midiClockSyncEnable." + std::to_string(ch + 1), parameter::settingLabel(*clockSync, static_cast<int>(ch)),
          providers::channelSettingRange(ChannelSetting::midiClockSyncEnable),
          [ch](const Snapshot& s) { return valueAt(s.midiClockSyncEnable, ch); },
          [ch](Snapshot& s) -> int& { return grownTo(s.midiClockSyncEnable, ch); }));
    }
  }
  const auto* playMode = parameter::findSettingDefinition(ChannelSetting::soundPadPlayMode.parameterType());
  const auto* level = parameter::findSettingDefinition(ChannelSetting::soundPadLevel.parameterType());
  for (std::size_t pad = 0; pad < providers::kSnapshotPadCount; ++pad) {
    const std::string n = std::to_string(pad + 1);
    const std::string key = "pad" + n + ".";
    const std::string label = "Pad " + n + " ";
    const int padNumber = static_cast<int>(pad);
    slots.push_back(numberSlot(
        key + "playMode", parameter::settingLabel(*playMode, padNumber),
        providers::channelSettingRange(ChannelSetting::soundPadPlayMode),
        [pad](const Snapshot& s) { return s.pads[pad].playMode; },
        [pad](Snapshot& s) -> int& { return s.pads[pad].playMode; }));
    slots.push_back(numberSlot(
        key + "level", parameter::settingLabel(*level, padNumber), providers::channelSettingRange(ChannelSetting::soundPadLevel),
        [pad](const Snapshot& s) { return s.pads[pad].level; },
        [pad](Snapshot& s) -> int& { return s.pads[pad].level; }));
    slots.push_back(Slot{key + "midiNote", label + "MIDI note", Kind::noteOrNone, providers::kMidiNoteRange.min, providers::kMidiNoteRange.max,
                         [pad](const Snapshot& s) {
                           const auto& note = s.pads[pad].midiNote;
                           return note ? std::to_string(*note) : std::string("none");
                         },
                         [pad](Snapshot& s, std::string_view v) {
                           s.pads[pad].midiNote = v == "none" ? std::nullopt : std::optional<int>(toInt(v));
                         }});
    slots.push_back(Slot{key + "file", label + "file", Kind::fileOrNone, 0, 0,
                         [pad](const Snapshot& s) { return s.pads[pad].file.value_or("none"); },
                         [pad](Snapshot& s, std::string_view v) {
                           // "none" is reserved for having no file, so a file with exactly that
                           // name can't be assigned.
                           s.pads[pad].file = v == "none" ? std::nullopt : std::optional<std::string>(v);
                         }});
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(snapshot.model.midiCcNumberCount()); ++i) {
    const std::string n = std::to_string(i + 1);
    slots.push_back(numberSlot(
        "cc." + n, "MIDI CC map entry " + n, ValueRange{0, 127}, [i](const Snapshot& s) { return valueAt(s.midiCcNumbers, i); },
        [i](Snapshot& s) -> int& { return grownTo(s.midiCcNumbers, i); }, Kind::ccNumber));
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(providers::kSnapshotEfxParamCount); ++i) {
    const auto position = static_cast<int>(i);
    const std::string_view label = providers::efxParamLabel(position);
    slots.push_back(numberSlot(
        "efx." + lowerDotted(label), std::string(label), providers::efxParamRange(position),
        [i](const Snapshot& s) { return s.efxParams[i]; }, [i](Snapshot& s) -> int& { return s.efxParams[i]; }));
  }
  for (std::size_t bus = 0; bus < providers::kSnapshotAuxBusCount; ++bus) {
    for (std::size_t ch = 0; ch < static_cast<std::size_t>(snapshot.model.channelCount()); ++ch) {
      // Both levels may be short: a missing bus and a missing channel within a bus each read as 0,
      // which shows as "pre".
      const auto get = [bus, ch](const Snapshot& s) {
        return bus < s.auxPrePost.size() ? valueAt(s.auxPrePost[bus], ch) : 0;
      };
      const auto at = [bus, ch](Snapshot& s) -> int& {
        // The bus list must grow before its inner list is touched, since indexing past the end is
        // undefined.
        if (s.auxPrePost.size() <= bus) s.auxPrePost.resize(bus + 1);
        return grownTo(s.auxPrePost[bus], ch);
      };
      const std::string b = std::to_string(bus + 1);
      const std::string c = std::to_string(ch + 1);
      slots.push_back(Slot{"aux." + b + "." + c, "AUX" + b + " channel " + c, Kind::preOrPost, 0, 1,
                           [get](const Snapshot& s) { return std::string(get(s) == 1 ? "post" : "pre"); },
                           [at](Snapshot& s, std::string_view v) { at(s) = v == "post" ? 1 : 0; }});
    }
  }
  return slots;
}

// Text that is not a whole number counts as out of range. With bounds 0 and 127, "127" passes and
// "128" fails.
bool inRange(const Slot& slot, std::string_view value) {
  const auto v = wholeNumber(value);
  return v && *v >= slot.min && *v <= slot.max;
}

// Checks membership in the menu table instead of the slot's 0 to 127, because that range has gaps:
// "32" is refused although it lies inside.
bool offeredCcNumber(std::string_view value) {
  const auto v = wholeNumber(value);
  const auto& table = constants::MidiCcNumberTable::data;
  return v && std::any_of(table.begin(), table.end(), [&](const constants::MidiCcNumber& cc) { return cc.value == *v; });
}

// An empty result means the value is valid. Otherwise the text completes setValue()'s sentence
// after "it takes", so it has to stay a phrase without a final period.
std::optional<std::string> whyInvalid(const Slot& slot, std::string_view value) {
  const std::string range = "a whole number from " + std::to_string(slot.min) + " to " + std::to_string(slot.max);
  switch (slot.kind) {
    case Kind::number:
      if (inRange(slot, value)) return std::nullopt;
      return range;
    case Kind::ccNumber:
      if (offeredCcNumber(value)) return std::nullopt;
      return "0 (not mapped) or a control change number from 1 to 31, 33 to 95 or 102 to 119";
    case Kind::noteOrNone:
      if (value == "none" || inRange(slot, value)) return std::nullopt;
      return range + " (a MIDI note) or none";
    case Kind::fileOrNone:
      if (!value.empty() && value.size() <= kMaxFileNameBytes) return std::nullopt;
      return "the name of a file on the SD card, or none";
    case Kind::preOrPost:
      if (value == "pre" || value == "post") return std::nullopt;
      return "pre or post";
  }
  return range;
}

}  // namespace

std::vector<SettingValue> settingValues(const Snapshot& snapshot) {
  std::vector<SettingValue> values;
  for (const Slot& slot : slotsOf(snapshot)) {
    std::string value = slot.read(snapshot);
    // Judged by kind, not by the text: a file named "12" stays a string, and a pad note is a
    // number unless it is "none".
    const bool isNumber =
        slot.kind == Kind::number || slot.kind == Kind::ccNumber || (slot.kind == Kind::noteOrNone && value != "none");
    values.push_back({slot.key, slot.label, std::move(value), isNumber});
  }
  return values;
}

// The checks run in order (key, value, shared note) and each failure returns before the write at
// the end, which keeps a refused call from changing the snapshot.
std::optional<SettingError> setValue(Snapshot& snapshot, std::string_view key, std::string_view value) {
  const std::vector<Slot> slots = slotsOf(snapshot);
  const auto slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.key == key; });
  if (slot == slots.end()) {
    return SettingError{SettingError::Kind::unknownKey,
                        "The " + std::string(providers::modelName(snapshot.model)) + " has no setting \"" +
                            std::string(key) + "\". \"mirel-cli get\" lists every key."};
  }
  // A filled optional here means refusal, not success.
  if (const auto expected = whyInvalid(*slot, value)) {
    return SettingError{SettingError::Kind::invalidValue, "\"" + std::string(value) + "\" is no value for " + slot->key +
                                                              " (" + slot->label + "): it takes " + *expected + "."};
  }
  // "none" skips this check, so several pads may be without a note.
  if (slot->kind == Kind::noteOrNone && value != "none") {
    const int note = toInt(value);
    for (std::size_t pad = 0; pad < snapshot.pads.size(); ++pad) {
      const std::string other = "pad" + std::to_string(pad + 1) + ".midiNote";
      // The pad being set is left out, so giving it the note it already has succeeds. Notes are
      // compared as numbers: if pad 1 holds 60, setting pad2.midiNote to "060" is refused too. A
      // pad without a note never equals one.
      if (other != key && snapshot.pads[pad].midiNote == note) {
        return SettingError{SettingError::Kind::invalidValue, "Pad " + std::to_string(pad + 1) +
                                                                  " already plays on MIDI note " + std::string(value) +
                                                                  "; two pads cannot share a note."};
      }
    }
  }
  slot->write(snapshot, value);
  return std::nullopt;
}

}  // namespace cli
