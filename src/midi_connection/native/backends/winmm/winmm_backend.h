#pragma once

// The Windows backend: the multimedia MIDI calls (midiIn*/midiOut*), one 512-byte
// receive buffer per input port, queued again from the driver callback, and the
// device watch on a thread timer (SetTimer) of the platform thread. The parts that
// need no Windows header are in winmm_logic.h.

#include <memory>

#include "midi_connection/native/midi_backend.h"

namespace midi_connection::winmm {

// midiOutLongMsg takes at most 64 KB minus one byte per block.
inline constexpr std::size_t kMaxBlockBytes = 0xFFFF;

std::unique_ptr<MidiBackend> makeWinmmBackend();

// A WatchTimer on SetTimer: ticks on the thread that starts it (the platform thread,
// whose message loop dispatches it); KillTimer when destroyed.
std::unique_ptr<WatchTimer> makeWinmmWatchTimer();

}  // namespace midi_connection::winmm
