#pragma once

#include "core/scheduler.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "midi_connection/midi_connection.h"

namespace providers {

// Which of the editor's plug-ins loaded at start-up.
struct LoadedPlugins {
  bool midi = true;
  bool sleepWake = true;
};

// What keeps the editor from ever reaching a device, whatever is plugged in, or from
// noticing the computer's sleep. The most serious comes first.
enum class LinkProblem { none, midiPluginMissing, noMidiSystem, sleepWakePluginMissing };

// Watches what keeps the editor from any device: a plug-in that did not load, or no
// MIDI system of the computer answering. Asks the MIDI plug-in for its MIDI systems
// at once and then every kPeriod after each answer, so a JACK server started later is
// noticed; without the MIDI plug-in it never asks. A plug-in that cannot tell (a
// failed call) counts as one whose systems answer. Loop thread only.
class LinkCheckService {
 public:
  static constexpr core::Duration kPeriod{2000};

  LinkCheckService(midi_connection::MidiConnection& connection, LoadedPlugins loaded);
  LinkCheckService(const LinkCheckService&) = delete;
  LinkCheckService& operator=(const LinkCheckService&) = delete;

  // The most serious problem now, then each change.
  core::Stream<LinkProblem> problems() const { return problem_.stream().distinct(); }

 private:
  void ask();
  void answered(bool anySystem);

  midi_connection::MidiConnection& connection_;
  LoadedPlugins loaded_;
  core::ValueHolder<LinkProblem> problem_;
  core::Subscription request_;
  core::Timer next_;  // last: cancelled before the rest goes
};

}  // namespace providers
