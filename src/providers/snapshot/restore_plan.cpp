#include "providers/snapshot/restore_plan.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "models/parameter/parameter_data.h"

namespace providers {
namespace {

using parameter::ParameterChange;
using parameter::ParameterType;

std::string number(int v) { return std::to_string(v); }
std::string padLabel(int pad, std::string_view what) { return "Pad " + std::to_string(pad + 1) + " " + std::string(what); }
std::string noteText(const std::optional<int>& note) { return note ? std::to_string(*note) : "None"; }
std::string fileText(const std::optional<std::string>& file) { return file ? *file : "None"; }
std::string auxText(int code) { return code == 1 ? "Post" : "Pre"; }
std::string ccText(int n) { return n == 0 ? "Not Mapped" : "CC#" + std::to_string(n); }

int valueOr0(const std::vector<int>& list, std::size_t i) { return i < list.size() ? list[i] : 0; }

// The differing positions of two CC maps, as "CC#20, Not Mapped, …" (the first few).
std::pair<std::string, std::string> ccDifferences(const std::vector<int>& current, const std::vector<int>& stored) {
  std::string now;
  std::string then;
  int shown = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i < current.size() && current[i] == stored[i]) continue;
    if (shown == 4) {
      now += ", …";
      then += ", …";
      break;
    }
    if (shown) {
      now += ", ";
      then += ", ";
    }
    now += i < current.size() ? ccText(current[i]) : "—";
    then += ccText(stored[i]);
    ++shown;
  }
  return {now, then};
}

class Planner {
 public:
  Planner(const Snapshot& current, const Snapshot& stored, const FileNameTable& cardFiles)
      : now_(current), then_(stored), files_(cardFiles) {}

  RestorePlan run() {
    const bool isMax = then_.model == midi::DeviceType::mirelMax;
    std::optional<RestoreStep> audioInterface;
    for (const auto& setting : snapshotSettings()) {
      if (setting.mirelMaxOnly && !isMax) continue;
      const std::string key(setting.key);
      const auto stored = then_.settings.find(key);
      if (stored == then_.settings.end()) continue;
      const auto current = now_.settings.find(key);
      if (current != now_.settings.end() && current->second == stored->second) continue;
      RestoreStep step{std::string(setting.label), current == now_.settings.end() ? "—" : number(current->second),
                       number(stored->second), ParameterChange(setting.type, parameter::CommonSettingData(stored->second)),
                       setting.type == ParameterType::usbAudioIFMode};
      if (step.restartsAudioInterface) {
        audioInterface = std::move(step);
      } else {
        plan_.steps.push_back(std::move(step));
      }
    }
    for (std::size_t ch = 0; ch < then_.midiClockSyncEnable.size(); ++ch) {
      const int stored = then_.midiClockSyncEnable[ch];
      const int current = valueOr0(now_.midiClockSyncEnable, ch);
      if (ch < now_.midiClockSyncEnable.size() && current == stored) continue;
      add("MIDI clock sync " + std::to_string(ch + 1), number(current), number(stored),
          ParameterChange::channelSetting(parameter::ChannelSetting::midiClockSyncEnable, static_cast<int>(ch), stored));
    }
    for (int pad = 0; pad < kSnapshotPadCount; ++pad) planPad(pad);
    if (now_.midiCcNumbers != then_.midiCcNumbers) {
      auto [current, stored] = ccDifferences(now_.midiCcNumbers, then_.midiCcNumbers);
      add("MIDI CC map", current, stored,
          ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(then_.midiCcNumbers)));
    }
    for (std::size_t i = 0; i < then_.efxParams.size(); ++i) {
      const int stored = then_.efxParams[i];
      if (now_.efxParams[i] == stored) continue;
      const int index = static_cast<int>(i);
      add(std::string(efxParamLabel(index)), number(now_.efxParams[i]), number(stored),
          ParameterChange(ParameterType::efxParam,
                          parameter::EfxParamData(index / 2, index & 1, stored & 0x7F, (stored >> 7) & 0x7F)));
    }
    for (std::size_t bus = 0; bus < then_.auxPrePost.size(); ++bus) {
      for (std::size_t ch = 0; ch < then_.auxPrePost[bus].size(); ++ch) {
        const int stored = then_.auxPrePost[bus][ch];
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
  void planPad(int pad) {
    const SnapshotPad& now = now_.pads[static_cast<std::size_t>(pad)];
    const SnapshotPad& then = then_.pads[static_cast<std::size_t>(pad)];
    if (now.playMode != then.playMode) {
      add(padLabel(pad, "play mode"), number(now.playMode), number(then.playMode),
          ParameterChange::channelSetting(parameter::ChannelSetting::soundPadPlayMode, pad, then.playMode));
    }
    if (now.level != then.level) {
      add(padLabel(pad, "level"), number(now.level), number(then.level),
          ParameterChange::channelSetting(parameter::ChannelSetting::soundPadLevel, pad, then.level));
    }
    if (now.midiNote != then.midiNote) {
      add(padLabel(pad, "MIDI note"), noteText(now.midiNote), noteText(then.midiNote),
          ParameterChange(ParameterType::soundPadMidiNote,
                          parameter::SoundPadMidiNoteData(pad, then.midiNote.value_or(0), then.midiNote ? 0 : 1)));
    }
    if (now.file != then.file) {
      const std::string item = padLabel(pad, "file");
      if (!then.file) {
        addAssignment(item, fileText(now.file), "None", PadFileAssignment{pad, midi::FileName::empty()});
        return;
      }
      const auto list = files_.find(pad);
      const midi::FileName* found = nullptr;
      if (list != files_.end()) {
        const auto it = std::find_if(list->second.begin(), list->second.end(),
                                     [&](const midi::FileName& f) { return f.name() == *then.file; });
        if (it != list->second.end()) found = &*it;
      }
      if (!found) {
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
  if (current.model != stored.model) {
    return {std::nullopt, "This snapshot is of a " + std::string(modelName(stored.model)) + ", but the connected device is a " +
                              std::string(modelName(current.model)) + ". Nothing was changed."};
  }
  return {Planner(current, stored, cardFiles).run(), std::nullopt};
}

}  // namespace providers
