#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/service_container.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/midi/file_name.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/device/sound_pad_state_service.h"
#include "providers/history/edit_history_service.h"
#include "ui/sound_pad/sound_pad_model.h"

namespace ui {

// The services the sound pad panel shows and edits through. They outlive the panel.
struct SoundPadServices {
  providers::ParameterService& parameters;
  providers::SoundPadFileNameService& fileNames;
  providers::SoundPadAssignService& assign;
  providers::SoundPadMidiNoteService& midiNotes;
  providers::SoundPadStateService& padStates;
  providers::DeviceInitializationService& initialization;
  providers::EditHistoryService& history;  // the edits go through it, to be undone

  // Fetched from the program's container.
  static SoundPadServices of(core::ServiceContainer& services);
};

// What a pad button shows and whether it takes presses.
struct PadButtonView {
  bool enabled = false;  // the pad has a file: it can be played from here
  bool playing = false;
  std::string image;
  friend bool operator==(const PadButtonView&, const PadButtonView&) = default;
};

// A pad's file selector: its entries (none: the pad's folder holds no files) and the
// file assigned to the pad (none before the device has told it).
struct FileSelectView {
  std::vector<AppDropdownMenuItem<midi::FileName>> entries;
  std::optional<midi::FileName> value;
  friend bool operator==(const FileSelectView&, const FileSelectView&) = default;
};

// The sound pad panel's state, without Qt: it follows the pad services and keeps what
// each pad row shows, and sends the user's edits through the services. It holds no
// device state of its own beyond the shared blink of playing pads and which pads the
// user holds pressed.
//
// Created, it subscribes to the services at once, for both models' rows (a MirelMax's
// MIDI clock rows are followed on a Mirel too, where nothing shows them), and starts the
// blink: one 250 ms timer for all pads, ticking for as long as the state lives. Each
// stream below replays its current value and then delivers only changes. Destroying it
// cancels everything it listens to; edits already sent are not taken back. Loop thread
// only; the services outlive it.
class SoundPadPanelState {
 public:
  explicit SoundPadPanelState(SoundPadServices services);
  SoundPadPanelState(const SoundPadPanelState&) = delete;
  SoundPadPanelState& operator=(const SoundPadPanelState&) = delete;

  // Dark while the pad has no file (also before the device has told), lit when it has
  // one, blinking while the device plays it.
  core::ValueStream<PadButtonView> padButton(int pad) const { return pads_.at(index(pad)).button.stream(); }
  core::ValueStream<FileSelectView> file(int pad) const { return pads_.at(index(pad)).file.stream(); }
  // The value the device holds (0 until it has told; the MIDI note noMidiNote).
  core::ValueStream<int> setting(PadSetting setting, int pad) const;
  // 0 automatic, 1 MIDI in, 2 USB MIDI (a MirelMax's).
  core::ValueStream<int> midiClockSource() const { return midiClockSource_.stream(); }
  // Menus close when this delivers false: there is no device to edit.
  core::Stream<bool> isInitialized() const { return services_.initialization.isInitialized(); }

  // The user holds the pad button down: the device plays the pad as its play mode says
  // (play button 1). Nothing for a pad without a file, or one already held.
  void pressPad(int pad);
  // The user lets the pad button go, or the press was cancelled (the pointer left the
  // button or dragged): play button 0. Nothing unless this pad was pressed here; a pad
  // that lost its file while held is still let go, so the device never keeps it held.
  void releasePad(int pad);
  bool isPressed(int pad) const { return pads_.at(index(pad)).pressed; }

  // Assigns `file` to the pad (FileName::empty(): none). The face changes once the
  // device has acknowledged; a refusal comes back as a device error, and a failed
  // request is only logged.
  void chooseFile(int pad, const midi::FileName& file);
  void choose(PadSetting setting, int pad, int value);
  void chooseMidiClockSource(int index);

 private:
  struct Pad {
    core::ValueHolder<PadButtonView> button{PadButtonView{}};
    core::ValueHolder<FileSelectView> file{FileSelectView{}};
    core::ValueHolder<int> playMode{0};
    core::ValueHolder<int> level{0};
    core::ValueHolder<int> midiNote{noMidiNote};
    core::ValueHolder<int> midiClockSync{0};
    std::vector<midi::FileName> files;
    std::optional<midi::FileName> assigned;
    bool playing = false;
    bool pressed = false;
  };

  static std::size_t index(int pad);
  core::ValueHolder<int>& holder(PadSetting setting, int pad);
  void takeAssignments(const providers::AssignFileNameTable& table);
  void takeFiles(const providers::FileNameTable& table);
  void takePadStates(const providers::SoundPadStateTable& table);
  void takeMidiNotes(const providers::SoundPadMidiNoteTable& table);
  void takeBlink(bool blinkOn);
  void showButton(int pad);
  void showFile(int pad);

  SoundPadServices services_;
  std::array<Pad, soundPadCount> pads_;
  core::ValueHolder<int> midiClockSource_{0};
  bool blinkOn_ = false;
  core::SubscriptionBag subscriptions_;  // last: cancelled before the rest goes
};

}  // namespace ui
