#pragma once

// The Linux backend: the ALSA sequencer's and JACK's MIDI ports together; ALSA
// listed and written through RtMidi and read on a client of our own (alsa_input.h,
// whose thread is always joined: RtMidi's ALSA input may skip joining its own), JACK
// through jack_midi, whose ports open and close in an order libjack survives. See
// port_naming.h for names and handle ids.
//
// - An API that cannot start (no /dev/snd/seq; no JACK server running) contributes
//   no ports. The ALSA sequencer is tried once, when the backend is first used; JACK
//   is looked for again at every listing and count, so a server started later is
//   found. No JACK server is ever started.
// - When the JACK server goes away, its ports leave the list; JACK ports still open
//   refuse to send (false) instead of waiting for a server that will not come back.
// - Every received message is one block: a System Exclusive message whole (on ALSA,
//   one longer than SysExPieces::kMaxBlockBytes in blocks of that size), a short
//   message as exactly three bytes (padded with 0). Nothing is filtered: SysEx,
//   timing and active sensing all come through.
// - A block larger than the API carries is refused (false): JACK ports carry at most
//   kJackMaxBlockBytes; the ALSA sequencer refuses what it cannot encode.
// - Closing a JACK port returns once its block callback no longer runs; the port's
//   memory is freed only after the process thread is done with it.
// - Opening, closing, listing and sending can wait for as long as the JACK server
//   does not answer; the plug-in calls them on its port thread.
// - A JACK port whose unregistration the server has told is not listed (nor counted)
//   until it is registered again (see PortIncarnations).

#include <cstddef>
#include <memory>

#include "jack_midi/jack_midi_client.h"
#include "midi_connection/native/midi_backend.h"

namespace midi_connection::linux_backend {

// A JACK output's queue takes 16383 bytes, 4 of them for the block's size.
inline constexpr std::size_t kJackMaxBlockBytes = jack_midi::kMaxBlockBytes;

struct LinuxBackendOptions {
  bool alsa = true;
  bool jack = true;
};

std::unique_ptr<MidiBackend> makeLinuxBackend(LinuxBackendOptions options = {});

}  // namespace midi_connection::linux_backend
