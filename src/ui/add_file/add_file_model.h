#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providers/add_file/add_file.h"

namespace ui {

// The buttons of the progress dialog.
enum class AddFileButton { cancel, replace, keep, ok };

// What the progress dialog shows of a run, without Qt.
struct AddFileView {
  std::string title;
  std::string text;                 // what is happening, or how it ended and what to do
  std::optional<double> fraction;   // the bar, while converting and copying
  std::vector<AddFileButton> buttons;
  bool cancelEnabled = false;
  bool failed = false;              // finished without adding the file
  friend bool operator==(const AddFileView&, const AddFileView&) = default;
};

// The dialog's view of `progress`, for pad `pad` (0 to 3) and the user's file
// `sourceName` (its name only).
AddFileView addFileView(const providers::AddFileProgress& progress, int pad, const std::string& sourceName);

// A button's caption.
std::string buttonText(AddFileButton button);

}  // namespace ui
