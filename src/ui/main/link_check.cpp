/*
 * Keeps one current link problem in a loop: ask requests the MIDI systems, answered judges the
 * reply and starts the timer that asks again, so requests never overlap.
 */
#include "ui/main/link_check.h"

namespace ui {

LinkCheck::LinkCheck(midi_connection::MidiConnectionPlatform* midi, bool sleepWakeLoaded)
    : midi_(midi),
      sleepWakeLoaded_(sleepWakeLoaded),
      problem_(midi == nullptr ? LinkProblem::midiPluginMissing
                               : sleepWakeLoaded ? LinkProblem::none : LinkProblem::sleepWakePluginMissing) {
  // Without a platform the loop never starts, and midiPluginMissing stays.
  if (midi_ != nullptr) ask();
}

void LinkCheck::ask() {
  request_ = midi_->getMidiSystems().listen(
      [this](const std::vector<std::string>& systems) { answered(!systems.empty()); },
      [this](const core::Error&) { answered(true); });
}

void LinkCheck::answered(bool anySystem) {
  LinkProblem problem = LinkProblem::none;
  // Tested first, so it outranks a missing sleep/wake plug-in.
  if (!anySystem) {
    problem = LinkProblem::noMidiSystem;
  } else if (!sleepWakeLoaded_) {
    problem = LinkProblem::sleepWakePluginMissing;
  }
  if (problem != problem_.value()) problem_.add(problem);
  next_ = core::scheduler().schedule(kPeriod, [this] { ask(); });
}

}  // namespace ui
