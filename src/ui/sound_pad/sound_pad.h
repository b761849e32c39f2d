#pragma once

#include <array>
#include <memory>
#include <string>

#include "ui/shared/panel.h"
#include "ui/sound_pad/sound_pad_row.h"
#include "ui/sound_pad/sound_pad_panel_state.h"

class QLabel;

namespace ui {

class AppImageToggleButton;
class AssetImage;
class SoundPadRow;

// The sound pad panel, the right part of the main screen's body, on the dark panel
// surface from top to bottom: the space the main screen leaves above the title, the
// title, on a MirelMax the MIDI clock source at the right, the four pads' rows spread
// evenly over 438 pixels, and a footer with the device's firmware version and the
// maker's logo in its lower right corner.
//
// It shows what its SoundPadPanelState holds and passes the user's edits to it; it is
// disabled only as a whole, by the backdrop around the main screen's body. The state
// (and with it the pads' blink) lives as long as the panel; a change of model rebuilds
// only the rows. UI thread only; the services outlive the panel.
class SoundPad : public Panel {
 public:
  static constexpr int rowsHeight = 438;

  // `isMax`: a MirelMax's rows. `topSpace`: the space above the title.
  SoundPad(SoundPadServices services, bool isMax, int topSpace, QWidget* parent = nullptr);
  ~SoundPad() override;

  // The connected model's rows and the space above the title; the rows are rebuilt only
  // when the model changes.
  void setModel(bool isMax, int topSpace);
  // The device's firmware version text at the lower right; empty: none.
  void setFooterText(const std::string& text);
  // What "Add a file from this computer…" in a pad's file menu and a file dropped on a
  // pad row do: `onAddFile(pad, file)`, with no file when the user is to choose one.
  void setOnAddFile(SoundPadRow::AddFile onAddFile);

  bool isMax() const { return isMax_; }
  SoundPadRow* row(int pad) const { return rows_.at(static_cast<std::size_t>(pad)); }
  // Null on a Mirel.
  AppImageToggleButton* midiClockSource() const { return clockSource_; }
  QLabel* footer() const { return footer_; }
  // The empty part of the panel between the rows and the footer, in its coordinates
  // (laid out as the panel stands now).
  QRect freeArea() const;
  const SoundPadPanelState& state() const { return *state_; }

 private:
  void buildRows();

  std::unique_ptr<SoundPadPanelState> state_;
  SoundPadRow::AddFile onAddFile_;
  bool isMax_;
  QWidget* body_ = nullptr;  // the clock source and the rows, rebuilt for the other model
  std::array<SoundPadRow*, soundPadCount> rows_{};
  AppImageToggleButton* clockSource_ = nullptr;
  QLabel* footer_;
  AssetImage* logo_ = nullptr;
};

}  // namespace ui
