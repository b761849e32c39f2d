#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/add_file/add_file_dialog.h"
#include "ui/add_file/add_file_state.h"

class QObject;
class QWidget;

namespace ui {

// Asks the user for a sound to add to pad `pad` (0 to 3); none when the user cancels.
using SoundFileChooser = std::function<std::optional<std::string>(QWidget& context, int pad)>;

// The system's file dialog, for the program: the sounds the editor reads, or any file.
SoundFileChooser systemSoundFileChooser();

// The entry point of adding a sound to a pad on the main window: takes the file the user
// dropped or asks for one, and shows AddFileState's run in its progress dialog on
// `context`'s dialog stack, opening it again should the screen close it while the run
// goes on. `context` and the services outlive it. UI thread only.
class AddFileFlow final {
 public:
  AddFileFlow(QWidget& context, AddFileServices services, SoundFileChooser chooseFile = systemSoundFileChooser());
  ~AddFileFlow();
  AddFileFlow(const AddFileFlow&) = delete;
  AddFileFlow& operator=(const AddFileFlow&) = delete;

  // Adds `file` (none: the one the user chooses) to `pad`; nothing while a run is under
  // way.
  void add(int pad, std::optional<std::string> file);

  const AddFileState& state() const { return state_; }
  // The progress dialog while it is open, else null.
  AddFileDialog* dialog() const { return dialog_.data(); }

 private:
  void show();
  void close();

  QWidget& context_;
  SoundFileChooser chooseFile_;
  QPointer<AddFileDialog> dialog_;
  std::unique_ptr<QObject> guard_;  // ends the dialog's connections when this goes
  AddFileState state_;              // last: its run is let go before the rest goes
};

}  // namespace ui
