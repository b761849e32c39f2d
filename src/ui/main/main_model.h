#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/midi/identity.h"
#include "providers/device/parameter/midi/link_check_service.h"

namespace ui {

// What the main screen derives from the services' values, without Qt: the dialogs that
// device errors raise and their texts, which parts of the screen take input, the
// version texts and the file transfer button.

// The dialog a device error opens. Codes 3, 6 and 14 are the device's questions; every
// other code is reported with "OK" only.
enum class DeviceErrorDialog { error, factoryReset, resample, sdCardTest };

DeviceErrorDialog deviceErrorDialog(int errorType);

// A message box's large title and the message under it ("\n" breaks a line).
struct DialogTexts {
  std::string title;
  std::string message;
  friend bool operator==(const DialogTexts&, const DialogTexts&) = default;
};

// The title and message every dialog showing this error uses. A code the editor has no
// words for reads "Error", and one with a title alone keeps it; either way the message
// names the code ("The Mirel reported error 11."), which the user can report. Code 14
// has none (the SD card test dialog words its own question): it reads as an unknown code.
DialogTexts deviceErrorTexts(int errorType);

// Which parts of the main screen take input.
struct MainFlags {
  // The file transfer button is disabled: there is no device to switch, or its USB
  // audio interface is restarting.
  bool headerDisabled = true;
  // The settings and sound pad panels are dimmed and take no input; in file transfer
  // mode the device's card belongs to the computer, so nothing can be edited either.
  bool contentBlocked = true;
  friend bool operator==(const MainFlags&, const MainFlags&) = default;
};

MainFlags mainFlags(bool initialized, bool interrupted, bool fileTransferOn);

// "Version: 1.2.3.4" for a version text, nothing for an empty one.
std::string appVersionText(std::string_view version);
// "Device Version: 1.11" for the device's firmware, nothing when absent or empty.
std::string deviceVersionText(const std::optional<std::string>& version);

// The file transfer mode as the service last reported it: whether it is on and whether
// a switch is under way. None until both have been reported.
struct FileTransferModeStatus {
  bool isOn = false;
  bool isSwitching = false;
  friend bool operator==(const FileTransferModeStatus&, const FileTransferModeStatus&) = default;
};

struct FileTransferButtonModel {
  bool isOn = false;     // shows the lit image
  bool disabled = true;  // half opacity, clicks ignored
  friend bool operator==(const FileTransferButtonModel&, const FileTransferButtonModel&) = default;
};

// Disabled until the mode is known, while a switch is under way and while the header is.
FileTransferButtonModel fileTransferButton(const std::optional<FileTransferModeStatus>& status, bool headerDisabled);

// The question the button asks before it switches: leaving the mode when it is on.
std::string fileTransferQuestion(bool isOn);

// The box over the screen in file transfer mode. It names the button as the button
// reads while the mode is on ("EXIT FILE TRANSFER"), and breaks its lines so that the
// name stands on one line.
DialogTexts fileTransferOverlayTexts();

// What the dimmed body tells while there is no device to edit: what to do while none
// is initialized, what is going on while its USB audio interface restarts; empty once
// the panels can be edited (or only file transfer mode blocks them: its box says so).
std::string waitingText(bool initialized, bool interrupted);

// The space the panels leave above their titles: a MirelMax has more rows to fit.
int panelTopSpace(midi::DeviceType type);

// A rectangle on the desktop, in pixels (a multi-monitor desktop may have negative or
// offset origins).
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Where the MIDI monitor window opens (its frame), `width` x `height` at most: beside the
// editor's window `editor` (right of it, else left of it) within the screen's free
// `area`; where neither side has the room, at the area's right edge below the editor's
// header (whose bottom edge is at `headerBottom`), shortened to fit, so it never hides
// the header's buttons.
ScreenRect monitorPlacement(const ScreenRect& editor, int headerBottom, const ScreenRect& area, int width, int height);

// The notice the main screen shows for a problem: what is wrong and what to do.
DialogTexts linkProblemTexts(providers::LinkProblem problem);

}  // namespace ui
