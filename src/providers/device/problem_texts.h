#pragma once

// What the user is told of a problem that keeps the editor from the device, in the
// main screen's words: its dialogs show each text as it stands (a line break where the
// dialog breaks the line), mirel-cli writes it on one line.
namespace providers::problem_texts {

// The link: what keeps the editor from any device (LinkCheckService::problems()).
inline constexpr char kMidiPluginMissingTitle[] = "MIDI Plug-in Missing";
inline constexpr char kMidiPluginMissing[] =
    "The editor's MIDI plug-in could not be loaded.\nPlease reinstall the Mirel Editor.";
inline constexpr char kNoMidiSystemTitle[] = "No MIDI System";
inline constexpr char kNoMidiSystem[] =
    "No MIDI system answers on this computer.\nStart a JACK server (or the ALSA sequencer) to connect the Mirel.";

// The initialization's failures (DeviceErrorService's 1000–1002).
inline constexpr char kCheckTheCable[] = "Please check that the Mirel is connected to this computer via USB cable.";
inline constexpr char kReconnect[] = "Reconnect the USB cable or restart the Mirel.";
inline constexpr char kFirmwareTooOld[] = "Firmware version is too old.\nPlease update the Mirel firmware.";

}  // namespace providers::problem_texts
