/*
 * Keeps the pads' notes in step from both sides. A global setting dump rebuilds the whole table,
 * while a single change from the device or an edit by the user goes through createReplacedValue,
 * which works on a copy of the current table. What the device says reaches data_ and reported_; a
 * user's edit reaches data_ alone and is then sent to the device.
 */
#include "providers/device/parameter/sound_pad_midi_note_service.h"

#include <optional>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

namespace {

bool validPad(int pad) { return pad >= 0 && pad < SoundPadMidiNoteService::kPadCount; }
bool validNote(int note) { return note >= SoundPadMidiNoteService::kNoMidiNote && note <= 127; }

// A pad's note as the device reports it, or none for a note byte beyond 127.
std::optional<int> noteOf(int midiNote, int notMapped) {
  // The flag is looked at before the note: note 60 with the flag at 1 gives kNoMidiNote, not 60.
  if (notMapped != 0) return SoundPadMidiNoteService::kNoMidiNote;
  if (midiNote < 0 || midiNote > 127) return std::nullopt;
  return midiNote;
}

}  // namespace

SoundPadMidiNoteService::SoundPadMidiNoteService(GlobalSettingDumpService& dumps, ParameterChangeService& changes)
    : dumps_(dumps), changes_(changes) {
  const auto onError = core::logFailure("Receiving pad MIDI notes");
  subscriptions_.add(dumps_.onReceived().listen(
      [this](const parameter::GlobalSettingDump& dump) {
        SoundPadMidiNoteTable table;
        const auto& notes = dump.soundPadMidiNotes();
        for (int pad = 0; pad < kPadCount; ++pad) {
          const auto& note = notes[static_cast<std::size_t>(pad)];
          // A note byte such as 200 becomes kNoMidiNote, so the table still has all four pads;
          // handleParameterChange drops a change with such a byte.
          table[pad] = noteOf(note.midiNote(), note.notMapped()).value_or(kNoMidiNote);
        }
        data_.add(table);
        reported_.add(std::move(table));
      },
      onError));
  subscriptions_.add(changes_.onReceived().listen(
      [this](const parameter::ParameterChange& change) { handleParameterChange(change); }, onError));
}

void SoundPadMidiNoteService::handleParameterChange(const parameter::ParameterChange& change) {
  if (change.parameterType() != parameter::ParameterType::soundPadMidiNote) return;
  const auto* data = std::get_if<parameter::SoundPadMidiNoteData>(&change.data());
  if (!data) return;
  const auto note = noteOf(data->midiNote(), data->notMapped());
  if (!validPad(data->padNumber()) || !note) return;
  SoundPadMidiNoteTable table = createReplacedValue(data->padNumber(), *note);
  data_.add(table);
  reported_.add(std::move(table));
}

void SoundPadMidiNoteService::update(int padNumber, int midiNote) {
  if (!validPad(padNumber) || !validNote(midiNote)) return;
  SoundPadMidiNoteTable table = createReplacedValue(padNumber, midiNote);
  data_.add(table);
  for (const auto& [pad, note] : table) {
    const bool mapped = note >= 0;
    // A pad without a note goes out as note 0 with the flag at 1, the pair noteOf reads back as
    // kNoMidiNote.
    changes_.send(parameter::ParameterChange(parameter::ParameterType::soundPadMidiNote,
                                             parameter::SoundPadMidiNoteData(pad, mapped ? note : 0, mapped ? 0 : 1)));
  }
}

// Pads the table lacks are filled with kNoMidiNote, so even an edit before the first dump yields
// four entries. With 36, 38, 40 and none on pads 0 to 3, giving pad 2 note 36 yields none, 38, 36
// and none.
SoundPadMidiNoteTable SoundPadMidiNoteService::createReplacedValue(int padNumber, int midiNote) const {
  SoundPadMidiNoteTable table = data_.value();
  for (int pad = 0; pad < kPadCount; ++pad) {
    const auto found = table.find(pad);
    if (pad == padNumber) {
      table[pad] = midiNote;
    } else if (found == table.end()) {
      table[pad] = kNoMidiNote;
    } else if (midiNote >= 0 && found->second == midiNote) {
      found->second = kNoMidiNote;
    }
  }
  return table;
}

}  // namespace providers
