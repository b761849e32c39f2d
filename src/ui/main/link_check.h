#pragma once

#include "core/scheduler.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "midi_connection/midi_connection_platform.h"
#include "ui/main/main_model.h"

namespace ui {

// Watches what keeps the editor from ever reaching a device, whatever is plugged in:
// a plug-in that did not load, or no MIDI system of the computer answering. Asks the
// MIDI plug-in for its MIDI systems at once and then every kPeriod after each answer,
// so a JACK server started later is noticed. A plug-in that cannot tell (a failed
// call) counts as one whose systems answer. Loop thread only; `midi` outlives it.
class LinkCheck {
 public:
  static constexpr core::Duration kPeriod{2000};

  // `midi`: the MIDI plug-in's platform, null when the plug-in did not load.
  LinkCheck(midi_connection::MidiConnectionPlatform* midi, bool sleepWakeLoaded);
  LinkCheck(const LinkCheck&) = delete;
  LinkCheck& operator=(const LinkCheck&) = delete;

  // The most serious problem now, then each change.
  core::Stream<LinkProblem> problems() const { return problem_.stream().distinct(); }

 private:
  void ask();
  void answered(bool anySystem);

  midi_connection::MidiConnectionPlatform* midi_;
  bool sleepWakeLoaded_;
  core::ValueHolder<LinkProblem> problem_;
  core::Subscription request_;
  core::Timer next_;  // last: cancelled before the rest goes
};

}  // namespace ui
