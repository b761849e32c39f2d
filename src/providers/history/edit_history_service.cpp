/*
 * Records the user's edits as undo steps, passes edits on to the state services, and takes steps
 * back or repeats them. The edit methods hand record() a value before and a value after; it puts
 * them on history_ and notes the newer one in sent_. undo() and redo() move a step between the two
 * stacks, and apply() sends its value through the services without recording it again. Reports
 * from the services are compared with sent_, and a value that differs drops the steps of that
 * setting. What can be undone or redone at the moment is worked out by show() and published in
 * view_.
 */
#include "providers/history/edit_history_service.h"

#include <algorithm>
#include <variant>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "models/parameter/setting_table.h"
#include "providers/snapshot/snapshot.h"

namespace providers {
namespace {

using parameter::ChannelSetting;
using parameter::CommonSetting;
using parameter::ParameterType;
using Kind = SettingId::Kind;

constexpr int kPadCount = SoundPadMidiNoteService::kPadCount;

// Pads count from 0 in the code and from 1 in the text: pad 1 gives "Pad 2 MIDI note".
std::string padName(int pad, std::string_view what) {
  return "Pad " + std::to_string(pad + 1) + " " + std::string(what);
}

// What the user calls a setting ("Battery type", "Pad 2 level"); none for one that is
// not undone.
std::optional<std::string> undoableName(ParameterType type, int channel = 0) {
  const parameter::SettingDefinition* setting = parameter::findSettingDefinition(type);
  // With no name the callers skip record() but still send the edit, so a setting left out of undo
  // works as usual otherwise.
  if (!setting || !setting->undoable) return std::nullopt;
  return parameter::settingLabel(*setting, channel);
}

// The ids are the keys of sent_ and of the steps, so the same setting must give the same id each
// time. The kind keeps apart ids whose numbers are equal, such as the recorder mode and the MIDI
// CC map, both 0, 0.
SettingId commonId(ParameterType type) { return {Kind::commonSetting, type.code(), 0}; }
SettingId channelId(ParameterType type, int channel) { return {Kind::channelSetting, type.code(), channel}; }
SettingId recorderModeId() { return {Kind::recorderMode, 0, 0}; }
SettingId efxId(int index) { return {Kind::efxParam, 0, index}; }
// The bus travels in `code` and the channel in `index`. The report listener in the constructor and
// apply() read them back in that order.
SettingId auxId(int bus, int channel) { return {Kind::auxSendPoint, bus, channel}; }
SettingId midiCcId() { return {Kind::midiCcMap, 0, 0}; }
SettingId padNotesId() { return {Kind::padMidiNotes, 0, 0}; }

}  // namespace

EditHistoryService::EditHistoryService(DeviceInitializationService& initialization,
                                       FileTransferModeService& fileTransfer, ParameterService& parameters,
                                       RecorderModeService& recorderMode,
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
  // What the device reports, as the services that hold each setting took it in.
  subscriptions_.add(parameters_.reported().listen(
      [this](const ParameterService::Report& report) { reportedSettings(report); }, onError));
  subscriptions_.add(recorderMode_.reported().listen(
      [this](int mode) { reportedList(Kind::recorderMode, [mode](const SettingId&) { return EditValue(mode); }); },
      onError));
  subscriptions_.add(efxParams_.reported().listen(
      [this](const EfxParams& list) {
        // The list is captured by reference, which holds because reportedList() calls the function
        // before it returns and does not keep it.
        reportedList(Kind::efxParam, [&list](const SettingId& s) -> std::optional<EditValue> {
          // No value means that the report says nothing of this parameter, and its steps stay.
          if (s.index < 0 || s.index >= static_cast<int>(list.size())) return std::nullopt;
          return list[static_cast<std::size_t>(s.index)];
        });
      },
      onError));
  subscriptions_.add(auxSendPoints_.reported().listen(
      [this](const AuxPrePostTable& table) {
        reportedList(Kind::auxSendPoint, [&table](const SettingId& s) -> std::optional<EditValue> {
          const auto bus = static_cast<std::size_t>(s.code);
          const auto channel = static_cast<std::size_t>(s.index);
          // The signs are tested on the original numbers, and first, because a negative number
          // cast to std::size_t becomes a very large one. The bus is checked before table[bus] is
          // read.
          if (s.code < 0 || s.index < 0 || bus >= table.size() || channel >= table[bus].size()) return std::nullopt;
          return table[bus][channel].code();
        });
      },
      onError));
  subscriptions_.add(midiCcMap_.reported().listen(
      [this](const std::vector<int>& list) { reportedList(Kind::midiCcMap, [&list](const SettingId&) { return EditValue(list); }); },
      onError));
  subscriptions_.add(padMidiNotes_.reported().listen(
      [this](const SoundPadMidiNoteTable& table) {
        // The notes are worked out once for the report and held by the function. Like the recorded
        // steps, they are the list of all pads, so the two can be compared as a whole.
        reportedList(Kind::padMidiNotes, [notes = notesOf(table)](const SettingId&) { return EditValue(notes); });
      },
      onError));
  subscriptions_.add(factoryReset.onReset().listen([this](core::Unit) { clearAll(); }, onError));
  subscriptions_.add(snapshots.onRestored().listen([this](core::Unit) { clearAll(); }, onError));
  subscriptions_.add(initialization_.isInitialized().listen(
      [this](bool on) {
        // Losing the connection drops no steps: show() only hides them, because ready() is false.
        // On a new connection takeInitialized() must run before show(), or the view would briefly
        // offer steps of another device.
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
  // The value before is read ahead of the update below; read after it, it could already be the new
  // one, and the step would change nothing.
  if (const auto name = undoableName(type))
    record(Edit{commonId(type), *name, parameters_.value(type), value, core::scheduler().now()});
  return parameters_.updateCommonSetting(setting, value);
}

core::Stream<core::Unit> EditHistoryService::updateChannelSetting(ChannelSetting setting, int channel, int value) {
  const ParameterType type = setting.parameterType();
  // The channel is part of both the id and the name, so the same setting on two pads makes two
  // separate steps.
  if (const auto name = undoableName(type, channel))
    record(Edit{channelId(type, channel), *name, parameters_.value(type, channel), value, core::scheduler().now()});
  return parameters_.updateChannelSetting(setting, channel, value);
}

core::Stream<bool> EditHistoryService::sendRecorderMode(int mode) {
  const int before = recorderMode_.recorderMode().value();
  // Recorded before the device has answered. If it refuses or the request fails, sendMode() takes
  // the step away again.
  record(Edit{recorderModeId(), *undoableName(ParameterType::recorderMode), before, mode, core::scheduler().now()});
  return sendMode(mode, std::nullopt);
}

// The mode is the device's only once it agrees; a refused or lost request leaves
// nothing to undo, and an undo or redo (`name`) tells the user why nothing changed.
core::Stream<bool> EditHistoryService::sendMode(int mode, std::optional<std::string> name) {
  // A direct edit comes without a name and gets no message here, since its caller receives the
  // result. A failure drops every step of the mode, not just the one in hand, because the steps
  // before and after it were built on a value the device did not take.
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
  // An index outside the list has no value before, so there is nothing to record; the call still
  // goes to the service, which decides what to do with it.
  if (index >= 0 && index < static_cast<int>(now.size()))
    record(Edit{efxId(index), std::string(efxParamLabel(index)), now[static_cast<std::size_t>(index)], value,
                core::scheduler().now()});
  return efxParams_.update(index, value);
}

core::Stream<core::Unit> EditHistoryService::updateAuxSendPoint(int bus, int channel, AuxPrePostState state) {
  const AuxPrePostTable& now = auxSendPoints_.data().value();
  // The bus is checked before its row is read, so the order of these tests matters.
  const bool known = bus >= 0 && channel >= 0 && bus < static_cast<int>(now.size()) &&
                     channel < static_cast<int>(now[static_cast<std::size_t>(bus)].size());
  if (known) {
    const int before = now[static_cast<std::size_t>(bus)][static_cast<std::size_t>(channel)].code();
    // Bus 0 and channel 3 are named "AUX1 channel 4". The states are stored as their codes, since
    // an Edit holds numbers; apply() turns the code back into a state.
    record(Edit{auxId(bus, channel), "AUX" + std::to_string(bus + 1) + " channel " + std::to_string(channel + 1), before,
                state.code(), core::scheduler().now()});
  }
  return auxSendPoints_.update(bus, channel, state);
}

void EditHistoryService::updatePadMidiNote(int pad, int note) {
  // The whole list is kept and not just one note, because giving a note to a pad takes it from the
  // pad that had it, and undo has to restore both. Here the update comes before record(), so that
  // the second padNotes() sees everything the service changed.
  const std::vector<int> before = padNotes();
  padMidiNotes_.update(pad, note);
  // Nothing known before the first dump, and a pad or note the service refused changes nothing.
  if (before.empty()) return;
  record(Edit{padNotesId(), padName(pad, "MIDI note"), before, padNotes(), core::scheduler().now()});
}

void EditHistoryService::recordMidiCcMap(const std::vector<int>& before) {
  const std::vector<int>& after = midiCcMap_.data().value();
  // An empty list means that the map was not known, and undo could not send it back.
  if (before.empty() || after.empty()) return;
  // A dialog is one step of its own, never joined with the one before.
  history_.close();
  record(Edit{midiCcId(), "MIDI CC map", before, after, core::scheduler().now()});
}

void EditHistoryService::record(Edit edit) {
  // A message such as "Undone: Battery type" stops being true with the next edit, so it is emptied
  // first.
  untell();
  // Both are copied out because the edit is moved into the history on the next lines.
  const SettingId setting = edit.setting;
  const EditValue after = edit.after;
  history_.record(std::move(edit));
  // The history may keep no step of the setting: a drag from 3 to 5 and back to 3 within the
  // joining time cancels itself. If no other step of it is left, the device's reports of it need
  // no watching. If an older step remains, sent_ takes the 3.
  if (history_.has(setting)) {
    sent(setting, after);
  } else {
    sent_.erase(setting);
  }
  show();
}

// Undo and redo.

bool EditHistoryService::undo() {
  // nextUndo() is tested first, so the optional that undo() returns below holds a step. While the
  // device is not ready, the step stays where it is.
  if (!ready() || !history_.nextUndo()) return false;
  // A copy, which stays valid when apply() leads to forget() and the step is dropped from the
  // history.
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
  // Noted before anything is sent, so that a report of the new value finds its match. Compared
  // with the old value it would look like a change by the device and drop the steps.
  sent(s, value);
  // An EditValue holds a number or a list, so one of these two pointers is null, and a case whose
  // value has the wrong form sends nothing.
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
      // Launched without the logging the others use, because sendMode() logs a failure itself and
      // tells the user.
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
        // Taken once, before the first update. notesOf() gives either no notes or one for each
        // pad, so a different size means that the present notes are unknown, and then each pad of
        // the list is sent.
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

// `setting` must not refer to an entry of history_ or sent_: drop() removes the steps, and the
// reference is read again afterwards.
void EditHistoryService::forget(const SettingId& setting) {
  history_.drop(setting);
  sent_.erase(setting);
  show();
}

// What the device reports.

void EditHistoryService::reported(const SettingId& setting, const EditValue& value) {
  // With 40 as the value last sent, a report of 40 changes nothing and a report of 55 drops the
  // steps. A setting without an entry is ignored.
  const auto found = sent_.find(setting);
  if (found != sent_.end() && found->second != value) forget(setting);
}

void EditHistoryService::reportedSettings(const ParameterService::Report& report) {
  // Copied: forgetting a setting changes the map.
  const auto known = sent_;
  for (const auto& [setting, value] : known) {
    // The other kinds have report streams of their own. Their codes are no parameter types and
    // must not be looked up as such here.
    if (setting.kind != Kind::commonSetting && setting.kind != Kind::channelSetting) continue;
    const auto type = ParameterType::from(setting.code);
    if (!type) continue;
    const std::string key = parameter::ParameterTypeExt::getGlobalSettingKey(
        *type, setting.kind == Kind::channelSetting ? std::optional<int>(setting.index) : std::nullopt);
    // A report with a key is about that setting alone; one without a key is compared with each
    // known setting.
    if (report.key && *report.key != key) continue;
    // A dump that does not carry the setting says nothing of it.
    if (const auto v = report.table->find(key); v != report.table->end()) reported(setting, v->second);
  }
}

void EditHistoryService::reportedList(Kind kind, const std::function<std::optional<EditValue>(const SettingId&)>& valueOf) {
  // A copy, since reported() can erase the very entry the loop stands on, which would end the life
  // of both the iterator and the key passed along.
  const auto known = sent_;
  for (const auto& [setting, value] : known) {
    if (setting.kind != kind) continue;
    if (const auto v = valueOf(setting)) reported(setting, *v);
  }
}

void EditHistoryService::takeInitialized() {
  // The identity reply names the model and the firmware and nothing that tells two
  // units apart, and the ports' ids may change when the same unit is plugged in again.
  // Another unit of the same model and firmware is caught setting by setting: its dump
  // differs from what the editor sent.
  const DeviceIdentity now{initialization_.deviceType().value(), initialization_.deviceVersion().value()};
  // At the first initialization device_ is empty and nothing is cleared. When the same model and
  // firmware come back, sent_ is kept too, so that the new dump can be checked against it.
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
  // Remembers that a text is showing, so that untell() sends one empty text for it and none when
  // there is nothing to take away.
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
  // Publishes only a view that differs from the last, so show() may be called after any change,
  // needed or not.
  if (next != view_.value()) view_.add(std::move(next));
}

std::vector<int> EditHistoryService::padNotes() const { return notesOf(padMidiNotes_.data().value()); }

std::vector<int> EditHistoryService::notesOf(const SoundPadMidiNoteTable& table) {
  // An empty result stands for "not known yet" and must stay distinct from pads without notes,
  // which give -1. A table with only pad 1 on note 38 gives a list that starts -1, 38.
  if (table.empty()) return {};
  std::vector<int> notes;
  for (int pad = 0; pad < kPadCount; ++pad) {
    const auto found = table.find(pad);
    notes.push_back(found == table.end() ? -1 : found->second);
  }
  return notes;
}

}  // namespace providers
