#include "providers/history/edit_history_service.h"

#include <algorithm>
#include <variant>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "providers/snapshot/snapshot.h"

namespace providers {
namespace {

using parameter::ChannelSetting;
using parameter::CommonSetting;
using parameter::ParameterType;
using Kind = SettingId::Kind;

constexpr int kPadCount = SoundPadMidiNoteService::kPadCount;

std::string padName(int pad, std::string_view what) {
  return "Pad " + std::to_string(pad + 1) + " " + std::string(what);
}

// What the user calls a one-byte setting; none for one that is not undone.
std::optional<std::string> commonName(ParameterType type) {
  if (type == ParameterType::usbAudioIFMode) return std::nullopt;
  for (const SnapshotSetting& s : snapshotSettings())
    if (s.type == type) return std::string(s.label);
  return std::nullopt;
}

std::optional<std::string> channelName(ChannelSetting setting, int channel) {
  if (setting == ChannelSetting::soundPadPlayMode) return padName(channel, "play mode");
  if (setting == ChannelSetting::soundPadLevel) return padName(channel, "level");
  if (setting == ChannelSetting::midiClockSyncEnable) return "MIDI clock sync " + std::to_string(channel + 1);
  return std::nullopt;  // the play buttons
}

SettingId commonId(ParameterType type) { return {Kind::commonSetting, type.code(), 0}; }
SettingId channelId(ParameterType type, int channel) { return {Kind::channelSetting, type.code(), channel}; }
SettingId recorderModeId() { return {Kind::recorderMode, 0, 0}; }
SettingId efxId(int index) { return {Kind::efxParam, 0, index}; }
SettingId auxId(int bus, int channel) { return {Kind::auxSendPoint, bus, channel}; }
SettingId midiCcId() { return {Kind::midiCcMap, 0, 0}; }
SettingId padNotesId() { return {Kind::padMidiNotes, 0, 0}; }

int noteOf(int note, int notMapped) { return notMapped != 0 || note < 0 || note > 127 ? -1 : note; }

}  // namespace

EditHistoryService::EditHistoryService(DeviceInitializationService& initialization,
                                       FileTransferModeService& fileTransfer, GlobalSettingDumpService& dumps,
                                       AdvPatchDataDumpService& advPatchData, ParameterChangeService& changes,
                                       ParameterService& parameters, RecorderModeService& recorderMode,
                                       EfxParamService& efxParams, AuxPrePostService& auxSendPoints,
                                       MidiCCMappingService& midiCcMap, SoundPadMidiNoteService& padMidiNotes,
                                       FactoryResetService& factoryReset, SnapshotService& snapshots)
    : initialization_(initialization),
      fileTransfer_(fileTransfer),
      parameters_(parameters),
      recorderMode_(recorderMode),
      efxParams_(efxParams),
      auxSendPoints_(auxSendPoints),
      midiCcMap_(midiCcMap),
      padMidiNotes_(padMidiNotes) {
  const auto onError = core::logFailure("Following the device for the edit history");
  subscriptions_.add(dumps.onReceived().listen([this](const auto& dump) { takeDump(dump); }, onError));
  subscriptions_.add(changes.onReceived().listen([this](const auto& change) { takeChange(change); }, onError));
  subscriptions_.add(
      advPatchData.onReceived().listen([this](const auto& dump) { takeAdvPatchData(dump); }, onError));
  subscriptions_.add(factoryReset.onReset().listen([this](core::Unit) { clearAll(); }, onError));
  subscriptions_.add(snapshots.onRestored().listen([this](core::Unit) { clearAll(); }, onError));
  subscriptions_.add(initialization_.isInitialized().listen(
      [this](bool on) {
        initialized_ = on;
        if (on) takeInitialized();
        show();
      },
      onError));
  subscriptions_.add(fileTransfer_.isOn().listen(
      [this](bool on) {
        fileTransferOn_ = on;
        show();
      },
      onError));
}

// The edits.

core::Stream<core::Unit> EditHistoryService::updateCommonSetting(CommonSetting setting, int value) {
  const ParameterType type = setting.parameterType();
  if (const auto name = commonName(type))
    record(Edit{commonId(type), *name, parameters_.value(type), value, core::scheduler().now()});
  return parameters_.updateCommonSetting(setting, value);
}

core::Stream<core::Unit> EditHistoryService::updateChannelSetting(ChannelSetting setting, int channel, int value) {
  const ParameterType type = setting.parameterType();
  if (const auto name = channelName(setting, channel))
    record(Edit{channelId(type, channel), *name, parameters_.value(type, channel), value, core::scheduler().now()});
  return parameters_.updateChannelSetting(setting, channel, value);
}

core::Stream<bool> EditHistoryService::sendRecorderMode(int mode) {
  const int before = recorderMode_.recorderMode().value();
  record(Edit{recorderModeId(), "Recorder mode", before, mode, core::scheduler().now()});
  return sendMode(mode, std::nullopt);
}

// The mode is the device's only once it agrees; a refused or lost request leaves
// nothing to undo, and an undo or redo (`name`) tells the user why nothing changed.
core::Stream<bool> EditHistoryService::sendMode(int mode, std::optional<std::string> name) {
  return recorderMode_.send(mode)
      .map([this, name](bool accepted) {
        if (accepted) return accepted;
        forget(recorderModeId());
        if (name) tell("The device refused to change " + *name + ".");
        return accepted;
      })
      .tapError([this, name](const core::Error& e) {
        forget(recorderModeId());
        if (!name) return;
        core::log("Sending " + *name + " failed: " + e.message);
        tell("The device did not answer the change of " + *name + ".");
      });
}

core::Stream<core::Unit> EditHistoryService::updateEfxParam(int index, int value) {
  const EfxParams& now = efxParams_.data().value();
  if (index >= 0 && index < static_cast<int>(now.size()))
    record(Edit{efxId(index), std::string(efxParamLabel(index)), now[static_cast<std::size_t>(index)], value,
                core::scheduler().now()});
  return efxParams_.update(index, value);
}

core::Stream<core::Unit> EditHistoryService::updateAuxSendPoint(int bus, int channel, AuxPrePostState state) {
  const AuxPrePostTable& now = auxSendPoints_.data().value();
  const bool known = bus >= 0 && channel >= 0 && bus < static_cast<int>(now.size()) &&
                     channel < static_cast<int>(now[static_cast<std::size_t>(bus)].size());
  if (known) {
    const int before = now[static_cast<std::size_t>(bus)][static_cast<std::size_t>(channel)].code();
    record(Edit{auxId(bus, channel), "AUX" + std::to_string(bus + 1) + " channel " + std::to_string(channel + 1), before,
                state.code(), core::scheduler().now()});
  }
  return auxSendPoints_.update(bus, channel, state);
}

void EditHistoryService::updatePadMidiNote(int pad, int note) {
  const std::vector<int> before = padNotes();
  padMidiNotes_.update(pad, note);
  // Nothing known before the first dump, and a pad or note the service refused changes nothing.
  if (before.empty()) return;
  record(Edit{padNotesId(), padName(pad, "MIDI note"), before, padNotes(), core::scheduler().now()});
}

void EditHistoryService::recordMidiCcMap(const std::vector<int>& before) {
  const std::vector<int>& after = midiCcMap_.data().value();
  if (before.empty() || after.empty()) return;
  // A dialog is one step of its own, never joined with the one before.
  history_.close();
  record(Edit{midiCcId(), "MIDI CC map", before, after, core::scheduler().now()});
}

void EditHistoryService::record(Edit edit) {
  untell();
  const SettingId setting = edit.setting;
  const EditValue after = edit.after;
  history_.record(std::move(edit));
  if (history_.has(setting)) {
    sent(setting, after);
  } else {
    sent_.erase(setting);
  }
  show();
}

// Undo and redo.

bool EditHistoryService::undo() {
  if (!ready() || !history_.nextUndo()) return false;
  const Edit edit = *history_.undo();
  apply(edit, edit.before, "Undone: ");
  return true;
}

bool EditHistoryService::redo() {
  if (!ready() || !history_.nextRedo()) return false;
  const Edit edit = *history_.redo();
  apply(edit, edit.after, "Redone: ");
  return true;
}

void EditHistoryService::apply(const Edit& edit, const EditValue& value, const std::string& done) {
  const SettingId& s = edit.setting;
  sent(s, value);
  const int* number = std::get_if<int>(&value);
  const std::vector<int>* list = std::get_if<std::vector<int>>(&value);
  const std::string what = "Sending " + edit.name;
  switch (s.kind) {
    case Kind::commonSetting:
      if (const auto setting = CommonSetting::from(s.code); setting && number)
        core::launchLogged(parameters_.updateCommonSetting(*setting, *number), what);
      break;
    case Kind::channelSetting:
      if (const auto setting = ChannelSetting::from(s.code); setting && number)
        core::launchLogged(parameters_.updateChannelSetting(*setting, s.index, *number), what);
      break;
    case Kind::recorderMode:
      if (number) core::launch(sendMode(*number, edit.name));
      break;
    case Kind::efxParam:
      if (number) core::launchLogged(efxParams_.update(s.index, *number), what);
      break;
    case Kind::auxSendPoint:
      if (const auto state = number ? AuxPrePostState::from(*number) : std::nullopt)
        core::launchLogged(auxSendPoints_.update(s.code, s.index, *state), what);
      break;
    case Kind::midiCcMap:
      if (list) core::launchLogged(midiCcMap_.update(*list), what);
      break;
    case Kind::padMidiNotes:
      // Pad by pad; each note is taken from the others, and the notes of the list
      // differ, so none is taken from a pad that already has its own.
      if (list) {
        const std::vector<int> now = padNotes();
        for (int pad = 0; pad < kPadCount && pad < static_cast<int>(list->size()); ++pad) {
          const int note = (*list)[static_cast<std::size_t>(pad)];
          if (now.size() != list->size() || now[static_cast<std::size_t>(pad)] != note) padMidiNotes_.update(pad, note);
        }
      }
      break;
  }
  tell(done + edit.name);
  show();
}

void EditHistoryService::sent(const SettingId& setting, const EditValue& value) { sent_[setting] = value; }

void EditHistoryService::forget(const SettingId& setting) {
  history_.drop(setting);
  sent_.erase(setting);
  show();
}

// What the device reports.

void EditHistoryService::reported(const SettingId& setting, const EditValue& value, std::optional<int> position) {
  const auto found = sent_.find(setting);
  if (found == sent_.end()) return;
  bool same = found->second == value;
  if (position) {
    const auto* list = std::get_if<std::vector<int>>(&found->second);
    const int* number = std::get_if<int>(&value);
    same = list && number && *position >= 0 && *position < static_cast<int>(list->size()) &&
           (*list)[static_cast<std::size_t>(*position)] == *number;
  }
  if (!same) forget(setting);
}

void EditHistoryService::takeDump(const parameter::GlobalSettingDump& dump) {
  // Copied: forgetting a setting changes the map.
  const auto known = sent_;
  for (const auto& [setting, value] : known) {
    switch (setting.kind) {
      case Kind::commonSetting:
        if (const auto type = ParameterType::from(setting.code))
          if (const auto v = dump.setting(*type)) reported(setting, *v);
        break;
      case Kind::channelSetting:
        if (const auto type = ParameterType::from(setting.code))
          if (const auto v = dump.setting(*type, setting.index)) reported(setting, *v);
        break;
      case Kind::recorderMode:
        if (const auto v = dump.setting(ParameterType::recorderMode)) reported(setting, *v);
        break;
      case Kind::efxParam:
        if (setting.index >= 0 && setting.index < static_cast<int>(dump.efxParams().size()))
          reported(setting, dump.efxParams()[static_cast<std::size_t>(setting.index)]);
        break;
      case Kind::auxSendPoint: {
        const auto bus = static_cast<std::size_t>(setting.code);
        const auto channel = static_cast<std::size_t>(setting.index);
        if (bus < dump.auxPrePost().size() && channel < dump.auxPrePost()[bus].size())
          reported(setting, dump.auxPrePost()[bus][channel] == 1 ? 1 : 0);  // as the table reads it
        break;
      }
      case Kind::midiCcMap:
        reported(setting, dump.midiCcNumbers());
        break;
      case Kind::padMidiNotes: {
        std::vector<int> notes;
        for (const auto& n : dump.soundPadMidiNotes()) notes.push_back(noteOf(n.midiNote(), n.notMapped()));
        reported(setting, notes);
        break;
      }
    }
  }
}

void EditHistoryService::takeChange(const parameter::ParameterChange& change) {
  const ParameterType type = change.parameterType();
  const auto& data = change.data();
  if (const auto* common = std::get_if<parameter::CommonSettingData>(&data)) {
    if (type == ParameterType::recorderMode) return reported(recorderModeId(), common->value());
    if (CommonSetting::from(type.code())) reported(commonId(type), common->value());
  } else if (const auto* channel = std::get_if<parameter::ChannelSettingData>(&data)) {
    reported(channelId(type, channel->channel()), channel->value());
  } else if (const auto* efx = std::get_if<parameter::EfxParamData>(&data)) {
    if (const auto index = EfxParamService::getIndexFrom(efx->paramNumber(), efx->efxNumber()))
      reported(efxId(static_cast<int>(*index)), efx->value());
  } else if (const auto* aux = std::get_if<parameter::AuxPrePostData>(&data)) {
    if (aux->state() == 0 || aux->state() == 1) reported(auxId(aux->bus(), aux->channel()), aux->state());
  } else if (const auto* cc = std::get_if<parameter::MidiCCNumberData>(&data)) {
    reported(midiCcId(), cc->numbers());
  } else if (const auto* note = std::get_if<parameter::SoundPadMidiNoteData>(&data)) {
    reported(padNotesId(), noteOf(note->midiNote(), note->notMapped()), note->padNumber());
  }
}

void EditHistoryService::takeAdvPatchData(const parameter::AdvPatchDataDump& dump) {
  if (const auto* efx = std::get_if<parameter::AdvEfxParamData>(&dump.data())) {
    if (const auto index = EfxParamService::getIndexFrom(efx->paramNumber(), efx->efxNumber()))
      reported(efxId(static_cast<int>(*index)), efx->paramValue());
  } else if (const auto* aux = std::get_if<parameter::AdvAuxPrePostData>(&dump.data())) {
    if (aux->state() == 0 || aux->state() == 1) reported(auxId(aux->bus(), aux->channel()), aux->state());
  }
}

void EditHistoryService::takeInitialized() {
  // The identity reply names the model and the firmware and nothing that tells two
  // units apart, and the ports' ids may change when the same unit is plugged in again.
  // Another unit of the same model and firmware is caught setting by setting: its dump
  // differs from what the editor sent.
  const DeviceIdentity now{initialization_.deviceType().value(), initialization_.deviceVersion().value()};
  if (device_ && *device_ != now) {
    history_.clear();
    sent_.clear();
  }
  device_ = now;
  untell();
}

void EditHistoryService::clearAll() {
  history_.clear();
  sent_.clear();
  untell();
  show();
}

void EditHistoryService::tell(std::string text) {
  told_ = true;
  onMessage_.add(std::move(text));
}

void EditHistoryService::untell() {
  if (!told_) return;
  told_ = false;
  onMessage_.add({});
}

// The view.

bool EditHistoryService::ready() const { return initialized_ && !fileTransferOn_; }

void EditHistoryService::show() {
  EditHistoryView next;
  if (ready()) {
    if (const Edit* e = history_.nextUndo()) next.undo = e->name;
    if (const Edit* e = history_.nextRedo()) next.redo = e->name;
  }
  if (next != view_.value()) view_.add(std::move(next));
}

std::vector<int> EditHistoryService::padNotes() const {
  const SoundPadMidiNoteTable& table = padMidiNotes_.data().value();
  if (table.empty()) return {};
  std::vector<int> notes;
  for (int pad = 0; pad < kPadCount; ++pad) {
    const auto found = table.find(pad);
    notes.push_back(found == table.end() ? -1 : found->second);
  }
  return notes;
}

}  // namespace providers
