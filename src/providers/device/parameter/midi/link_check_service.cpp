/*
 * Polls the MIDI plug-in in a loop: ask sends the question, and answered works out the problem and
 * schedules the next ask.
 */
#include "providers/device/parameter/midi/link_check_service.h"

#include <string>
#include <vector>

namespace providers {

namespace {
// The value before any answer; it stays for good when the MIDI plug-in is missing, as ask then
// never runs.
LinkProblem firstProblem(LoadedPlugins loaded) {
  if (!loaded.midi) return LinkProblem::midiPluginMissing;
  return loaded.sleepWake ? LinkProblem::none : LinkProblem::sleepWakePluginMissing;
}
}  // namespace

LinkCheckService::LinkCheckService(midi_connection::MidiConnection& connection, LoadedPlugins loaded)
    : connection_(connection), loaded_(loaded), problem_(firstProblem(loaded)) {
  if (loaded_.midi) ask();
}

void LinkCheckService::ask() {
  request_ = connection_.getMidiSystems().listen(
      [this](const std::vector<std::string>& systems) { answered(!systems.empty()); },
      [this](const core::Error&) { answered(true); });
}

void LinkCheckService::answered(bool anySystem) {
  LinkProblem problem = LinkProblem::none;
  if (!anySystem) {
    problem = LinkProblem::noMidiSystem;
  } else if (!loaded_.sleepWake) {
    problem = LinkProblem::sleepWakePluginMissing;
  }
  if (problem != problem_.value()) problem_.add(problem);
  // Scheduled from the answer, not from the question, so two questions are never under way
  // together.
  next_ = core::scheduler().schedule(kPeriod, [this] { ask(); });
}

}  // namespace providers
