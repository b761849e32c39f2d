/*
 * Compares two snapshots value by value and turns each difference into a step that carries both
 * the text for the user and the change to send. planRestore refuses a pair of different models,
 * then lets a Planner walk the parts of the stored snapshot in a fixed order, collecting steps and
 * skipped items in one plan. Nothing is sent here; the order of the steps is the order the sender
 * must keep. A step that restarts the audio interface is held back during the walk and appended at
 * the very end.
 */
#include "providers/snapshot/restore_plan.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "models/parameter/midi_cc_parameters.h"
#include "models/parameter/parameter_data.h"
#include "models/parameter/setting_table.h"

namespace providers {
namespace {

using parameter::ParameterChange;
using parameter::ParameterType;

using parameter::SettingDefinition;

// Pads count from 0 in the data and from 1 for the user: pad 1 with "level" reads "Pad 2 level".
std::string padLabel(int pad, std::string_view what) { return "Pad " + std::to_string(pad + 1) + " " + std::string(what); }

std::string number(int v) { return std::to_string(v); }
std::string noteText(const std::optional<int>& note) { return note ? parameter::midiNoteText(*note) : "None"; }
std::string fileText(const std::optional<std::string>& file) { return file ? *file : "None"; }
std::string auxText(int code) { return code == 1 ? "Post" : "Pre"; }

const SettingDefinition& settingOf(parameter::ChannelSetting setting) {
  return *parameter::findSettingDefinition(setting.parameterType());
}

// Lets a list that is shorter than expected, or empty, be read without going out of bounds.
int valueOr0(const std::vector<int>& list, std::size_t i) { return i < list.size() ? list[i] : 0; }

// The differing positions of two CC maps (the first few): the parameters they map, as
// "EQ HI LEVEL CH 4, PAN CH 1, …", and their numbers, as "CC#20, Not Mapped, …".
struct CcDifferences {
  std::string parameters;
  std::string current;
  std::string stored;
};

// Walks the positions of the stored map; a position the current map lacks counts as different and
// shows "—" as its current value. The three texts grow together, so their nth parts describe the
// same position.
CcDifferences ccDifferences(midi::DeviceType model, const std::vector<int>& current, const std::vector<int>& stored) {
  CcDifferences texts;
  int shown = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i < current.size() && current[i] == stored[i]) continue;
    const std::string separator = shown ? ", " : "";
    // Reached only when a fifth difference turns up, so exactly four differences are listed
    // without the ellipsis.
    if (shown == 4) {
      for (std::string* text : {&texts.parameters, &texts.current, &texts.stored}) *text += ", …";
      break;
    }
    const std::string parameterName = parameter::midiCCParameterText(model, static_cast<int>(i));
    // A position without a parameter name is shown by its number from 1: index 4 reads "entry 5".
    texts.parameters += separator + (parameterName.empty() ? "entry " + std::to_string(i + 1) : parameterName);
    texts.current += separator + (i < current.size() ? parameter::midiCCNumberText(current[i]) : "—");
    texts.stored += separator + parameter::midiCCNumberText(stored[i]);
    ++shown;
  }
  return texts;
}

// Keeps references to its inputs, which must outlive it, and serves for one run only, because
// run() moves the collected plan out.
class Planner {
 public:
  Planner(const Snapshot& current, const Snapshot& stored, const FileNameTable& cardFiles)
      : now_(current), then_(stored), files_(cardFiles) {}

  RestorePlan run() {
    const bool isMax = then_.model == midi::DeviceType::mirelMax;
    // Holds the restarting step until the rest is planned. The restart ends the connection, so a
    // step placed after it could not be sent.
    std::optional<RestoreStep> audioInterface;
    for (const auto& setting : snapshotSettings()) {
      if (setting.mirelMaxOnly && !isMax) continue;
      const std::string key(setting.key);
      const auto stored = then_.settings.find(key);
      // A setting the snapshot does not hold gives no step, and the device keeps its value.
      if (stored == then_.settings.end()) continue;
      const auto current = now_.settings.find(key);
      // A setting whose current value is unknown still gets a step, with "—" as its current text.
      if (current != now_.settings.end() && current->second == stored->second) continue;
      // The lookup is dereferenced unchecked: snapshotSettings() is built from the setting table,
      // so its types have a row there.
      const SettingDefinition& definition = *parameter::findSettingDefinition(setting.type);
      RestoreStep step{std::string(setting.label),
                       current == now_.settings.end() ? "—" : parameter::settingValueText(definition, current->second),
                       parameter::settingValueText(definition, stored->second),
                       ParameterChange(setting.type, parameter::CommonSettingData(stored->second)),
                       definition.restartsAudioInterface};
      if (step.restartsAudioInterface) {
        audioInterface = std::move(step);
      } else {
        plan_.steps.push_back(std::move(step));
      }
    }
    for (std::size_t ch = 0; ch < then_.midiClockSyncEnable.size(); ++ch) {
      const int stored = then_.midiClockSyncEnable[ch];
      const int current = valueOr0(now_.midiClockSyncEnable, ch);
      // The size test matters because valueOr0 gives 0 for a channel that is absent now; without
      // it, a stored 0 would pass as already set.
      if (ch < now_.midiClockSyncEnable.size() && current == stored) continue;
      const SettingDefinition& sync = settingOf(parameter::ChannelSetting::midiClockSyncEnable);
      add(parameter::settingLabel(sync, static_cast<int>(ch)), parameter::settingValueText(sync, current),
          parameter::settingValueText(sync, stored),
          ParameterChange::channelSetting(parameter::ChannelSetting::midiClockSyncEnable, static_cast<int>(ch), stored));
    }
    for (int pad = 0; pad < kSnapshotPadCount; ++pad) planPad(pad);
    // The map travels as a whole: one differing entry is enough to send all the stored numbers,
    // while the text names only the positions that differ.
    if (now_.midiCcNumbers != then_.midiCcNumbers) {
      CcDifferences differences = ccDifferences(then_.model, now_.midiCcNumbers, then_.midiCcNumbers);
      add("MIDI CC map, " + differences.parameters, std::move(differences.current), std::move(differences.stored),
          ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(then_.midiCcNumbers)));
    }
    for (std::size_t i = 0; i < then_.efxParams.size(); ++i) {
      const int stored = then_.efxParams[i];
      if (now_.efxParams[i] == stored) continue;
      const int index = static_cast<int>(i);
      // The position splits into effect and parameter, and the value into its low and high seven
      // bits. Position 5 is effect 2, parameter 1; a stored 300 goes out as 44 and 2, since 2 ×
      // 128 + 44 = 300.
      add(std::string(efxParamLabel(index)), number(now_.efxParams[i]), number(stored),
          ParameterChange(ParameterType::efxParam,
                          parameter::EfxParamData(index / 2, index & 1, stored & 0x7F, (stored >> 7) & 0x7F)));
    }
    for (std::size_t bus = 0; bus < then_.auxPrePost.size(); ++bus) {
      for (std::size_t ch = 0; ch < then_.auxPrePost[bus].size(); ++ch) {
        const int stored = then_.auxPrePost[bus][ch];
        // False when the current table has no such bus or channel; the step is then planned
        // without reading the missing entry.
        const bool known = bus < now_.auxPrePost.size() && ch < now_.auxPrePost[bus].size();
        if (known && now_.auxPrePost[bus][ch] == stored) continue;
        add("AUX" + std::to_string(bus + 1) + " channel " + std::to_string(ch + 1),
            known ? auxText(now_.auxPrePost[bus][ch]) : "—", auxText(stored),
            ParameterChange(ParameterType::auxPrePost,
                            parameter::AuxPrePostData(static_cast<int>(ch), static_cast<int>(bus), stored)));
      }
    }
    if (audioInterface) plan_.steps.push_back(std::move(*audioInterface));
    return std::move(plan_);
  }

 private:
  // Plans play mode, level and note first and the file last, because the file branch leaves the
  // method early. A new pad value must be planned before it, or it would be missed for some pads.
  void planPad(int pad) {
    const SnapshotPad& now = now_.pads[static_cast<std::size_t>(pad)];
    const SnapshotPad& then = then_.pads[static_cast<std::size_t>(pad)];
    for (const auto& [setting, now_value, then_value] :
         {std::tuple{parameter::ChannelSetting::soundPadPlayMode, now.playMode, then.playMode},
          std::tuple{parameter::ChannelSetting::soundPadLevel, now.level, then.level}}) {
      if (now_value == then_value) continue;
      const SettingDefinition& definition = settingOf(setting);
      add(parameter::settingLabel(definition, pad), parameter::settingValueText(definition, now_value),
          parameter::settingValueText(definition, then_value), ParameterChange::channelSetting(setting, pad, then_value));
    }
    if (now.midiNote != then.midiNote) {
      add(padLabel(pad, "MIDI note"), noteText(now.midiNote), noteText(then.midiNote),
          ParameterChange(ParameterType::soundPadMidiNote,
                          parameter::SoundPadMidiNoteData(pad, then.midiNote.value_or(0), then.midiNote ? 0 : 1)));
    }
    if (now.file != then.file) {
      const std::string item = padLabel(pad, "file");
      if (!then.file) {
        // Clearing a pad is also an assignment, made with the empty file name, and needs no lookup
        // on the card.
        addAssignment(item, fileText(now.file), "None", PadFileAssignment{pad, midi::FileName::empty()});
        return;
      }
      const auto list = files_.find(pad);
      // Points into the card's list and is copied into the assignment below, so the plan does not
      // depend on the list afterwards.
      const midi::FileName* found = nullptr;
      if (list != files_.end()) {
        const auto it = std::find_if(list->second.begin(), list->second.end(),
                                     [&](const midi::FileName& f) { return f.name() == *then.file; });
        if (it != list->second.end()) found = &*it;
      }
      if (!found) {
        // The other differences of this pad keep their steps; only the file is reported as
        // skipped.
        plan_.skipped.push_back({item, fileText(now.file), *then.file, "not on the SD card"});
        return;
      }
      addAssignment(item, fileText(now.file), *then.file, PadFileAssignment{pad, *found});
    }
  }

  void add(std::string item, std::string current, std::string stored, ParameterChange change) {
    plan_.steps.push_back(RestoreStep{std::move(item), std::move(current), std::move(stored), std::move(change), false});
  }
  void addAssignment(std::string item, std::string current, std::string stored, PadFileAssignment assignment) {
    plan_.steps.push_back(RestoreStep{std::move(item), std::move(current), std::move(stored), std::move(assignment), false});
  }

  const Snapshot& now_;
  const Snapshot& then_;
  const FileNameTable& files_;
  RestorePlan plan_;
};

}  // namespace

RestorePlanResult planRestore(const Snapshot& current, const Snapshot& stored, const FileNameTable& cardFiles) {
  // The planner relies on this check: it takes the model from the stored snapshot alone and uses
  // it for the device as well. Equal snapshots of one model give an empty plan, not an error.
  if (current.model != stored.model) {
    return {std::nullopt, "This snapshot is of a " + std::string(modelName(stored.model)) + ", but the connected device is a " +
                              std::string(modelName(current.model)) + ". Nothing was changed."};
  }
  return {Planner(current, stored, cardFiles).run(), std::nullopt};
}

}  // namespace providers
