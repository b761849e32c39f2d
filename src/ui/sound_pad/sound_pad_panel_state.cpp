/*
 * Turns what the pad services report into the views each pad row displays, and sends the user's
 * edits back out. A table or value that arrives is stored per pad, the views that depend on it are
 * rebuilt, and a view is delivered only if it differs from the last one. Edits do not touch the
 * shown values: they go to a service, and the display follows once a service stream reports the
 * change. Presses go straight to the parameter service, number settings through the edit history
 * and file choices through the assign service.
 */
#include "ui/sound_pad/sound_pad_panel_state.h"

#include <chrono>
#include <stdexcept>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"

namespace ui {

using parameter::ChannelSetting;
using parameter::CommonSetting;

namespace {

// The services' streams do not fail; should one, the panel keeps what it shows.
auto logFailure(std::string what) {
  // The text is moved into the handler because an error can arrive long after the caller's string
  // is gone.
  return [what = std::move(what)](const core::Error& error) { core::log(what + " failed: " + error.message); };
}

template <class T>
void showIfChanged(core::ValueHolder<T>& holder, T value) {
  // The comparison keeps repeated tables and blink ticks quiet: an equal value adds nothing to the
  // stream, so listeners do no work for it.
  if (!(holder.value() == value)) holder.add(std::move(value));
}

ChannelSetting channelSettingOf(PadSetting setting) {
  switch (setting) {
    case PadSetting::playMode:
      return ChannelSetting::soundPadPlayMode;
    case PadSetting::level:
      return ChannelSetting::soundPadLevel;
    case PadSetting::midiClockSync:
      return ChannelSetting::midiClockSyncEnable;
    case PadSetting::midiNote:
      break;
  }
  // Callers must sort out the MIDI note first, since it has a service of its own: the constructor
  // skips it and `choose` branches on it.
  throw std::logic_error("the MIDI note is no channel setting");
}

// The holder of a number setting in a pad's state (const or not).
template <class Pad>
auto& holderIn(Pad& pad, PadSetting setting) {
  switch (setting) {
    case PadSetting::playMode:
      return pad.playMode;
    case PadSetting::level:
      return pad.level;
    case PadSetting::midiNote:
      return pad.midiNote;
    case PadSetting::midiClockSync:
      return pad.midiClockSync;
  }
  // Reached only by a value the switch does not name; it gives that path a valid reference to
  // return.
  return pad.playMode;
}

}  // namespace

SoundPadServices SoundPadServices::of(core::ServiceContainer& services) {
  return SoundPadServices{services.get<providers::ParameterService>(),
                          services.get<providers::SoundPadFileNameService>(),
                          services.get<providers::SoundPadAssignService>(),
                          services.get<providers::SoundPadMidiNoteService>(),
                          services.get<providers::SoundPadStateService>(),
                          services.get<providers::DeviceInitializationService>(),
                          services.get<providers::EditHistoryService>()};
}

SoundPadPanelState::SoundPadPanelState(SoundPadServices services) : services_(services) {
  subscriptions_.add(services_.fileNames.assignFileNames().listen(
      [this](const providers::AssignFileNameTable& table) { takeAssignments(table); },
      logFailure("Following the pads' assigned files")));
  subscriptions_.add(services_.fileNames.fileNames().listen(
      [this](const providers::FileNameTable& table) { takeFiles(table); },
      logFailure("Following the pads' files")));
  subscriptions_.add(services_.padStates.data().listen(
      [this](const providers::SoundPadStateTable& table) { takePadStates(table); },
      logFailure("Following the pads' play states")));
  subscriptions_.add(services_.midiNotes.data().listen(
      [this](const providers::SoundPadMidiNoteTable& table) { takeMidiNotes(table); },
      logFailure("Following the pads' MIDI notes")));
  for (int pad = 0; pad < soundPadCount; ++pad) {
    for (const PadSelector& selector : padSelectors) {
      // The notes already arrive as a table through takeMidiNotes, and channelSettingOf would
      // throw for this setting.
      if (selector.setting == PadSetting::midiNote) continue;
      subscriptions_.add(services_.parameters.getChannelSetting(channelSettingOf(selector.setting), pad)
                             .listen([this, setting = selector.setting, pad](int value) {
                               showIfChanged(holder(setting, pad), value);
                             },
                                     logFailure("Following a pad setting")));
    }
  }
  subscriptions_.add(services_.parameters.getCommonSetting(CommonSetting::midiClockSyncSource)
                         .listen([this](int value) { showIfChanged(midiClockSource_, value); },
                                 logFailure("Following the MIDI clock source")));
  // The blink phase is worked out from the tick number and shared, so pads that start playing at
  // different moments still blink together.
  subscriptions_.add(core::periodic(std::chrono::milliseconds(padBlinkMs))
                         .listen([this](std::int64_t tick) { takeBlink(blinkOnAt(tick)); }));
  // The holders start with a view whose image is empty, so each button gets its real image here
  // even if no service has reported yet.
  for (int pad = 0; pad < soundPadCount; ++pad) showButton(pad);
}

std::size_t SoundPadPanelState::index(int pad) {
  // Pads count from 0. The check comes before the cast because -1 as a size_t would become a huge
  // index.
  if (pad < 0 || pad >= soundPadCount) throw std::out_of_range("no sound pad " + std::to_string(pad));
  return static_cast<std::size_t>(pad);
}

core::ValueStream<int> SoundPadPanelState::setting(PadSetting setting, int pad) const {
  return holderIn(pads_.at(index(pad)), setting).stream();
}

core::ValueHolder<int>& SoundPadPanelState::holder(PadSetting setting, int pad) {
  return holderIn(pads_.at(index(pad)), setting);
}

void SoundPadPanelState::pressPad(int pad) {
  Pad& p = pads_.at(index(pad));
  // A second press without a release between sends nothing, so the device gets at most one 1 for
  // each 0.
  if (p.pressed || !p.button.value().enabled) return;
  p.pressed = true;
  services_.parameters.updateChannelSetting(ChannelSetting::soundPadPlayBtn, pad, 1);
}

void SoundPadPanelState::releasePad(int pad) {
  Pad& p = pads_.at(index(pad));
  if (!p.pressed) return;
  // Cleared before the update is sent, so a release that came in again during the call would find
  // nothing to do.
  p.pressed = false;
  services_.parameters.updateChannelSetting(ChannelSetting::soundPadPlayBtn, pad, 0);
}

void SoundPadPanelState::chooseFile(int pad, const midi::FileName& file) {
  // The pad's view is left alone here; the new name comes back through takeAssignments. The log
  // counts pads from 1, so index 0 is logged as pad 1.
  core::launch(services_.assign.assignFileName(pad, file)
                   .tapError(logFailure("Assigning a file to pad " + std::to_string(pad + 1))));
}

void SoundPadPanelState::choose(PadSetting setting, int pad, int value) {
  if (setting == PadSetting::midiNote) {
    services_.history.updatePadMidiNote(pad, value);
  } else {
    services_.history.updateChannelSetting(channelSettingOf(setting), pad, value);
  }
}

void SoundPadPanelState::chooseMidiClockSource(int index) {
  services_.history.updateCommonSetting(CommonSetting::midiClockSyncSource, index);
}

// The table is taken as the whole truth: a pad missing from it loses its assignment. Both the
// button and the file selector depend on the assignment, so both are rebuilt.
void SoundPadPanelState::takeAssignments(const providers::AssignFileNameTable& table) {
  for (int pad = 0; pad < soundPadCount; ++pad) {
    const auto found = table.find(pad);
    pads_[index(pad)].assigned =
        found == table.end() ? std::nullopt : std::optional<midi::FileName>(found->second);
    showButton(pad);
    showFile(pad);
  }
}

// A pad missing from the table gets an empty list. The button does not depend on the list, so only
// the selector is rebuilt.
void SoundPadPanelState::takeFiles(const providers::FileNameTable& table) {
  for (int pad = 0; pad < soundPadCount; ++pad) {
    const auto found = table.find(pad);
    pads_[index(pad)].files = found == table.end() ? std::vector<midi::FileName>{} : found->second;
    showFile(pad);
  }
}

void SoundPadPanelState::takePadStates(const providers::SoundPadStateTable& table) {
  for (int pad = 0; pad < soundPadCount; ++pad) {
    const auto found = table.find(pad);
    // A pad that is missing or in any state other than `play` counts as not playing.
    pads_[index(pad)].playing = found != table.end() && found->second == providers::SoundPadState::play;
    showButton(pad);
  }
}

void SoundPadPanelState::takeMidiNotes(const providers::SoundPadMidiNoteTable& table) {
  for (int pad = 0; pad < soundPadCount; ++pad) {
    const auto found = table.find(pad);
    showIfChanged(pads_[index(pad)].midiNote, found == table.end() ? noMidiNote : found->second);
  }
}

void SoundPadPanelState::takeBlink(bool blinkOn) {
  // The phase is kept because showButton also runs between ticks, for example when a pad starts
  // playing, and must draw the current phase. Pads whose image does not change with the phase
  // produce an equal view and deliver nothing.
  blinkOn_ = blinkOn;
  for (int pad = 0; pad < soundPadCount; ++pad) showButton(pad);
}

void SoundPadPanelState::showButton(int pad) {
  Pad& p = pads_[index(pad)];
  PadButtonView view;
  // An assignment with an empty name means no file, so it disables the button just as a missing
  // assignment does.
  view.enabled = p.assigned.has_value() && !p.assigned->name().empty();
  view.playing = p.playing;
  view.image = padButtonImage(pad, view.enabled, view.playing, blinkOn_);
  showIfChanged(p.button, std::move(view));
}

void SoundPadPanelState::showFile(int pad) {
  Pad& p = pads_[index(pad)];
  // The list and the assigned file come from two streams in either order; whichever arrives is
  // shown together with the other as last known.
  showIfChanged(p.file, FileSelectView{fileEntries(p.files), p.assigned});
}

}  // namespace ui
