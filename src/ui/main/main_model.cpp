/*
 * Pure functions that turn plain values into the main screen's texts, flags and rectangles;
 * nothing here keeps state, so equal inputs give equal results. An error code is looked up in one
 * table, and both its dialog kind and its texts come from the row found, so the two cannot
 * disagree. The header flag from mainFlags is meant to be passed on to fileTransferButton, which
 * makes the button follow it. The window placement works on bare numbers in desktop pixels.
 */
#include "ui/main/main_model.h"

#include <algorithm>
#include <array>
#include <string>

#include "providers/device/problem_texts.h"

namespace ui {

namespace {

namespace problem_texts = providers::problem_texts;

// One line of the error table. The message is never null, because deviceErrorTexts reads its first
// character; an empty one asks for the sentence that names the code.
struct ErrorRow {
  int errorType;
  DeviceErrorDialog dialog;
  const char* title;
  const char* message;
};

// Every code the device or the initialization reports that has words of its own.
// Below 1000 the device's codes; 1000 no acceptable identity reply, 1001 a failed
// initialization, 1002 a firmware too old for the editor.
constexpr std::array<ErrorRow, 18> kErrorRows{{
    {0, DeviceErrorDialog::error, "Now Recording", "Cannot enter File Transfer Mode\nbecause recording is in progress."},
    {2, DeviceErrorDialog::error, "Now Recording", "Cannot reset all settings\nbecause recording is in progress."},
    {3, DeviceErrorDialog::factoryReset, "Reset All Settings", "Reset all settings?"},
    {5, DeviceErrorDialog::error, "App Version Too Old", "App version is too old.\nPlease update the Mirel Editor."},
    {6, DeviceErrorDialog::resample, "Resample to 48 kHz",
     "This file must be resampled to use it.\nDo you want to overwrite the original file or create a new file?"},
    {7, DeviceErrorDialog::error, "Invalid File", "Choose 48kHz file."},
    {8, DeviceErrorDialog::error, "Invalid File", "Choose 16/24-bit or 32-bit float file."},
    {9, DeviceErrorDialog::error, "Invalid File", "Choose mono/stereo file."},
    {10, DeviceErrorDialog::error, "Now Recording", "Recorder Mode cannot be switched\nbecause recording is in progress."},
    {12, DeviceErrorDialog::error, "Now Recording", ""},
    {13, DeviceErrorDialog::error, "No SD Card", "Please insert SD card."},
    {14, DeviceErrorDialog::sdCardTest, "Error", ""},
    {16, DeviceErrorDialog::error, "Invalid SD Card", ""},
    {17, DeviceErrorDialog::error, "SD Card Protected", ""},
    {1000, DeviceErrorDialog::error, "Invalid Device", problem_texts::kCheckTheCable},
    {1001, DeviceErrorDialog::error, "Error", problem_texts::kReconnect},
    {1002, DeviceErrorDialog::error, "Firmware Too Old", problem_texts::kFirmwareTooOld},
    {-1, DeviceErrorDialog::error, "Error", ""},  // any other code
}};

// The search leaves out the last row, so a miss yields end() - 1, which is that row, and the
// result can always be dereferenced. Code 11 has no row and gets the title "Error". The catch-all
// must therefore stay last: a row added after it would become the answer for unknown codes.
const ErrorRow& rowOf(int errorType) {
  const auto* found = std::find_if(kErrorRows.begin(), kErrorRows.end() - 1,
                                   [errorType](const ErrorRow& row) { return row.errorType == errorType; });
  return *found;
}

}  // namespace

DeviceErrorDialog deviceErrorDialog(int errorType) { return rowOf(errorType).dialog; }

DialogTexts deviceErrorTexts(int errorType) {
  // The fallback sentence uses the argument, not the row's own number: code 11 lands on the row
  // marked -1 but is still reported as 11.
  const ErrorRow& row = rowOf(errorType);
  // A code without words of its own names itself, so the user has something to report.
  if (*row.message == '\0') return {row.title, "The Mirel reported error " + std::to_string(errorType) + "."};
  return {row.title, row.message};
}

// File transfer mode blocks the content but not the header, so the button that leaves the mode
// stays usable: (true, false, true) gives {false, true}.
MainFlags mainFlags(bool initialized, bool interrupted, bool fileTransferOn) {
  const bool headerDisabled = !initialized || interrupted;
  return {headerDisabled, headerDisabled || fileTransferOn};
}

std::string appVersionText(std::string_view version) {
  return version.empty() ? std::string() : "Version: " + std::string(version);
}

// The value_or treats an absent version like an empty one, so the dereference is reached only when
// there is text.
std::string deviceVersionText(const std::optional<std::string>& version) {
  return version.value_or("").empty() ? std::string() : "Device Version: " + *version;
}

// An unknown mode counts as off and disabled. A disabled button still keeps its lit state while
// the mode is on.
FileTransferButtonModel fileTransferButton(const std::optional<FileTransferModeStatus>& status, bool headerDisabled) {
  if (!status) return {false, true};
  return {status->isOn, status->isSwitching || headerDisabled};
}

std::string fileTransferQuestion(bool isOn) {
  return isOn ? "Exit File Transfer Mode ?" : "Enter File Transfer Mode ?";
}

DialogTexts fileTransferOverlayTexts() {
  return {"File Transfer Mode",
          "The Mirel is in File Transfer Mode.\nIf you want to exit from File Transfer Mode,\nplease press the "
          "\"Exit File Transfer\" button."};
}

// The missing device is tested first, so its text wins when both conditions hold.
std::string waitingText(bool initialized, bool interrupted) {
  if (!initialized) return "Waiting for the Mirel \u2014 connect it by USB and switch it on";
  if (interrupted) return "The Mirel is restarting its USB audio \u2014 the editor reconnects when it is back";
  return {};
}

int panelTopSpace(midi::DeviceType type) { return type == midi::DeviceType::mirelMax ? 14 : 27; }

// For an editor {0, 0, 1200, 800} in an area {0, 0, 1920, 1040}, a 600 x 700 monitor fits at the
// right, since 1200 + 8 + 600 = 1808, and opens at left 1208, top 0. One 800 wide fits on neither
// side; with the header's bottom at 75 it opens at left 1120, top 83.
ScreenRect monitorPlacement(const ScreenRect& editor, int headerBottom, const ScreenRect& area, int width, int height) {
  constexpr int gap = 8;
  const int w = std::min(width, area.width);
  const int areaRight = area.left + area.width;
  const int areaBottom = area.top + area.height;
  const auto besideAt = [&](int left) {
    // The height is cut before the top is clamped: this keeps the upper bound at or below the
    // lower edge and never above the area's top, as std::clamp requires. An editor top of 500 with
    // a height of 700 in an area from 0 to 1040 moves up to 340.
    const int h = std::min(height, area.height);
    const int top = std::clamp(editor.top, area.top, areaBottom - h);
    return ScreenRect{left, top, w, h};
  };
  if (editor.left + editor.width + gap + w <= areaRight) return besideAt(editor.left + editor.width + gap);
  if (editor.left - gap - w >= area.left) return besideAt(editor.left - gap - w);
  // A header below the area puts the top at the area's bottom edge, which leaves a height of 0.
  const int top = std::clamp(headerBottom + gap, area.top, areaBottom);
  return {areaRight - w, top, w, std::max(0, std::min(height, areaBottom - top))};
}

// The switch has no default, so a compiler can warn when a new problem lacks texts. The value none
// falls through to empty texts.
DialogTexts linkProblemTexts(providers::LinkProblem problem) {
  switch (problem) {
    case providers::LinkProblem::none:
      break;
    case providers::LinkProblem::midiPluginMissing:
      return {problem_texts::kMidiPluginMissingTitle, problem_texts::kMidiPluginMissing};
    case providers::LinkProblem::noMidiSystem:
      return {problem_texts::kNoMidiSystemTitle, problem_texts::kNoMidiSystem};
    case providers::LinkProblem::sleepWakePluginMissing:
      return {"Sleep/Wake Plug-in Missing",
              "The editor cannot tell when this computer sleeps.\nAfter the computer wakes, reconnect the Mirel's USB cable."};
  }
  return {};
}

}  // namespace ui
