/*
 * Recognises a global setting dump, picks the model's layout and copies the bytes into a
 * GlobalSettingDump. The header, size and count are checked once in isGlobalSettingDumpMsg; the
 * parse functions after it index the message without checks of their own, so they must run only on
 * a message that passed for the same layout. Settings are placed by the shared setting table, the
 * other fields by the two layout constants. A template per model, built on first use, spares each
 * parse from building keys.
 */
#include "models/parameter/global_setting_dump.h"

#include <utility>

#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "models/parameter/message_reading.h"
#include "models/parameter/setting_table.h"

namespace parameter {

namespace {

// The count travels low part first: bytes 3 and 1 mean 3 + 128 × 1 = 131, the Mirel minimum.
constexpr std::size_t kCountLowOffset = 5;
constexpr std::size_t kCountHighOffset = 6;

using Layout = GlobalSettingDumpLayout;

// The values follow the member order of GlobalSettingDumpLayout. The fields from the CC numbers on
// are adjacent here: 26 + 66 numbers = 92, + 8 note bytes = 100, + 20 effect bytes = 120.
constexpr Layout kMirel{midi::DeviceType::mirel, 139, 131, 19, 26, 92, 100, 120};
constexpr Layout kMirelMax{midi::DeviceType::mirelMax, 182, 174, 26, 33, 127, 135, 157};

// One one-byte setting of a layout: where it is and the key it is stored under.
struct SettingField {
  // Counted from the start of the message, not from its data.
  std::size_t offset;
  std::string key;
};

// Every setting the setting table places in the layout's dump, each channel of a
// per-channel setting at the offset after the one before.
std::vector<SettingField> makeSettingFields(const Layout& layout) {
  std::vector<SettingField> fields;
  for (const SettingDefinition& setting : settingTable()) {
    const auto offset = dumpOffset(setting, layout.model);
    // A setting without an offset for this model gets no key at all, so looking it up later yields
    // none rather than 0.
    if (!offset) continue;
    const auto at = static_cast<std::size_t>(*offset);
    // Zero channels marks a setting that exists once; its key is made without a channel.
    if (setting.channels == 0) {
      fields.push_back({at, ParameterTypeExt::getGlobalSettingKey(setting.type)});
      continue;
    }
    for (int channel = 0; channel < setting.channels; ++channel)
      fields.push_back(
          {at + static_cast<std::size_t>(channel), ParameterTypeExt::getGlobalSettingKey(setting.type, channel)});
  }
  return fields;
}

// The settings table of a layout with every key in place, and the offset of each
// entry's value in the table's own (key) order. Every dump of a model has the same
// keys, so parsing copies the table (no key comparisons) and fills in the values.
struct SettingsTemplate {
  GlobalSettingDump::Settings table;
  std::vector<std::size_t> offsets;
};

// Relies on offsetByKey and the settings table sorting their string keys alike, so that the nth
// offset belongs to the nth table entry. A repeated key keeps its first entry in both maps, which
// keeps them in step.
SettingsTemplate makeSettingsTemplate(const Layout& layout) {
  SettingsTemplate result;
  std::map<std::string, std::size_t> offsetByKey;
  for (SettingField& field : makeSettingFields(layout)) {
    // The key is copied here because the next line moves it away.
    offsetByKey.emplace(field.key, field.offset);
    result.table.emplace(std::move(field.key), 0);
  }
  for (const auto& [key, offset] : offsetByKey) result.offsets.push_back(offset);
  return result;
}

// Each template is built once and lives until the program ends, so the returned reference stays
// valid. A model other than mirelMax gets the Mirel template.
const SettingsTemplate& settingsTemplate(const Layout& layout) {
  static const SettingsTemplate kMirelTemplate = makeSettingsTemplate(kMirel);
  static const SettingsTemplate kMirelMaxTemplate = makeSettingsTemplate(kMirelMax);
  return layout.model == midi::DeviceType::mirelMax ? kMirelMaxTemplate : kMirelTemplate;
}

bool isGlobalSettingDumpMsg(const midi::Message& message, const Layout& layout) {
  // The size test must come before the indexed reads that follow it. The count is only compared
  // with the layout's minimum, not with the actual message size.
  return midi::AppSysEx::isSysExMsg(message) && message.size() >= layout.minMessageSize &&
         message[midi::kFunctionCodeOffset] == midi::kGlobalSettingDumpFunctionCode &&
         detail::isByte(message[kCountLowOffset]) && detail::isByte(message[kCountHighOffset]) &&
         detail::combine7(message[kCountLowOffset], message[kCountHighOffset]) >= layout.minCount;
}

GlobalSettingDump::Settings parseGlobalSettingDumpData(const midi::Message& message,
                                                       const Layout& layout) {
  const SettingsTemplate& keys = settingsTemplate(layout);
  GlobalSettingDump::Settings settings = keys.table;
  auto entry = settings.begin();
  // Walks the copied table and the offsets together; both have one element per key. The setting
  // table's offsets must stay below the layout's minMessageSize, as no other size has been
  // checked.
  for (const std::size_t offset : keys.offsets) (entry++)->second = message[offset];
  return settings;
}

std::array<int, 4> parseSoundPadState(const midi::Message& message, const Layout& layout) {
  const std::size_t b = layout.soundPadState;
  return {message[b], message[b + 1], message[b + 2], message[b + 3]};
}

std::vector<int> parseMidiCCNumber(const midi::Message& message, const Layout& layout) {
  const auto begin = message.begin() + static_cast<std::ptrdiff_t>(layout.midiCcNumber);
  // The length comes from the model, not from the message; the layout must leave room for that
  // many entries before the notes.
  return std::vector<int>(begin, begin + layout.model.midiCcNumberCount());
}

std::array<SoundPadMidiNote, 4> parseSoundPadMidiNote(const midi::Message& message,
                                                      const Layout& layout) {
  const std::size_t b = layout.soundPadMidiNote;
  // The four notes come first, then the four flags: on a Mirel, pad 2 has its note at 92 + 2 = 94
  // and its flag at 98.
  const auto note = [&](std::size_t pad) {
    return SoundPadMidiNote(message[b + pad], message[b + pad + 4]);
  };
  return {note(0), note(1), note(2), note(3)};
}

std::array<int, 10> parseEfxParam(const midi::Message& message, const Layout& layout) {
  std::array<int, 10> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Each value takes two bytes, low part first. On a Mirel, value 3 is at 106 and 107; bytes 5
    // and 1 there give 133.
    const std::size_t at = layout.efxParam + 2 * i;
    values[i] = detail::combine7AsInt(message[at], message[at + 1]);
  }
  return values;
}

std::array<std::vector<int>, 3> parseAuxPrePost(const midi::Message& message, const Layout& layout) {
  // The three lists lie back to back, one byte per channel, so with 6 channels they start at 120,
  // 126 and 132.
  const auto channels = static_cast<std::ptrdiff_t>(layout.model.channelCount());
  std::array<std::vector<int>, 3> lists;
  auto at = message.begin() + static_cast<std::ptrdiff_t>(layout.auxPrePost);
  for (auto& list : lists) {
    list.assign(at, at + channels);
    at += channels;
  }
  return lists;
}

}  // namespace

GlobalSettingDump::GlobalSettingDump(Settings settings, std::array<int, 4> soundPadStates,
                                     std::vector<int> midiCcNumbers,
                                     std::array<SoundPadMidiNote, 4> soundPadMidiNotes,
                                     std::array<int, 10> efxParams,
                                     std::array<std::vector<int>, 3> auxPrePost)
    : settings_(std::move(settings)),
      soundPadStates_(soundPadStates),
      midiCcNumbers_(std::move(midiCcNumbers)),
      soundPadMidiNotes_(soundPadMidiNotes),
      efxParams_(efxParams),
      auxPrePost_(std::move(auxPrePost)) {}

std::optional<int> GlobalSettingDump::setting(ParameterType type, std::optional<int> channel) const {
  const auto it = settings_.find(ParameterTypeExt::getGlobalSettingKey(type, channel));
  // A missing key is kept apart from a stored value of 0.
  if (it == settings_.end()) return std::nullopt;
  return it->second;
}

const GlobalSettingDumpLayout& globalSettingDumpLayout(midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? kMirelMax : kMirel;
}

midi::Message buildGlobalSettingDumpReq() {
  return midi::AppSysEx::build(midi::FunctionCode::globalSettingDumpRequest);
}

std::optional<GlobalSettingDump> parseGlobalSettingDump(const midi::Message& message) {
  const Layout* layout = nullptr;
  // MirelMax has to be tried first: a dump that meets its minimums also meets the lower Mirel ones
  // and would be read with the wrong offsets.
  if (isGlobalSettingDumpMsg(message, kMirelMax)) {
    layout = &kMirelMax;
  } else if (isGlobalSettingDumpMsg(message, kMirel)) {
    layout = &kMirel;
  } else {
    return std::nullopt;
  }
  return GlobalSettingDump(parseGlobalSettingDumpData(message, *layout),
                           parseSoundPadState(message, *layout), parseMidiCCNumber(message, *layout),
                           parseSoundPadMidiNote(message, *layout), parseEfxParam(message, *layout),
                           parseAuxPrePost(message, *layout));
}

}  // namespace parameter
