#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "models/midi/file_name.h"
#include "ui/shared/app_dropdown.h"
#include "ui/sound_pad/sound_pad_model.h"

namespace ui {

class AssetImage;
class SoundPadButton;
class SoundPadPanelState;

// One pad's row of the sound pad panel, its elements pushed apart over the full width
// and standing on the row's bottom edge: the pad button, the file, play mode, level and
// MIDI note selectors, and on a MirelMax the pad's MIDI clock sync. Each selector has
// its label picture above it. The row shows what `state` holds for the pad and passes
// the user's choices to it; `state` outlives the row. The file menu ends with "Add a file
// from this computer…", and an audio file dropped on the row (from the file manager) is
// added to the pad: both go to `onAddFile` (the file dropped, or none: ask for one). UI
// thread only.
class SoundPadRow : public QWidget {
 public:
  using AddFile = std::function<void(int pad, std::optional<std::string> file)>;
  SoundPadRow(SoundPadPanelState& state, int pad, bool isMax, AddFile onAddFile = {}, QWidget* parent = nullptr);

  int pad() const { return pad_; }
  SoundPadButton* button() const { return button_; }
  AppAutoCloseDropdown<midi::FileName>* file() const { return file_; }
  // Null for a selector the model does not have.
  AppAutoCloseDropdown<int>* selector(PadSetting setting) const;
  // The label picture above the file selector or a number selector.
  AssetImage* fileLabel() const { return fileLabel_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int pad_;
  AddFile onAddFile_;
  SoundPadButton* button_;
  AppAutoCloseDropdown<midi::FileName>* file_;
  AssetImage* fileLabel_ = nullptr;
  std::array<AppAutoCloseDropdown<int>*, padSelectors.size()> selectors_{};
};

}  // namespace ui
