#pragma once

#include <map>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/parameter_change.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// Pad number → the MIDI note (0–127) that triggers the pad, or kNoMidiNote.
using SoundPadMidiNoteTable = std::map<int, int>;

// The MIDI note of each sound pad, as the device reports it (global setting dumps,
// its own changes) and as the user edits it. A note triggers one pad only: a pad that
// takes a note takes it from any other pad, which is then not mapped. The table is
// replaced, never changed in place; empty until the first dump, never cleared. Loop
// thread only.
class SoundPadMidiNoteService {
 public:
  static constexpr int kPadCount = 4;
  static constexpr int kNoMidiNote = -1;

  SoundPadMidiNoteService(GlobalSettingDumpService& dumps, ParameterChangeService& changes);
  SoundPadMidiNoteService(const SoundPadMidiNoteService&) = delete;
  SoundPadMidiNoteService& operator=(const SoundPadMidiNoteService&) = delete;

  core::ValueStream<SoundPadMidiNoteTable> data() const { return data_.stream(); }
  // What the device itself reported, as this service took it in: the whole table after
  // each dump and each of the device's own changes (never after the user's edits). The
  // edit history follows it: the device wins.
  core::Stream<SoundPadMidiNoteTable> reported() const { return reported_.stream(); }

  // The user gives pad `padNumber` the note `midiNote` (0–127, or kNoMidiNote): the
  // table changes at once, then all four pads' notes are sent, pads in order, without
  // waiting for acknowledgements, so the device also learns of a pad that lost its
  // note. A pad outside 0–3 or a note outside −1–127 is ignored.
  void update(int padNumber, int midiNote);

 private:
  // The table with `midiNote` on `padNumber`, taken from any other pad that had it.
  SoundPadMidiNoteTable createReplacedValue(int padNumber, int midiNote) const;
  void handleParameterChange(const parameter::ParameterChange& change);

  GlobalSettingDumpService& dumps_;
  ParameterChangeService& changes_;
  core::ValueHolder<SoundPadMidiNoteTable> data_{{}};
  core::EventSubject<SoundPadMidiNoteTable> reported_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
