#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "providers/device/parameter/midi/traffic_tap.h"
#include "ui/midi_monitor/midi_monitor_state.h"

class QLabel;
class QTableView;

namespace ui {

class AppSwitch;
class ElevatedButton;
class MonitorTableModel;

// The MIDI monitor: a window of its own beside the editor, listing every message to and
// from the device (time, direction, meaning, bytes), newest at the bottom, with Pause /
// Resume, Clear, Save… (a traffic log of the shown rows) and switches that hide the
// keep-alives or one direction. The status line under the table says how many messages
// it holds, and shows what Save did or why it failed.
//
// It records from its creation to its destruction: close it (it deletes itself) and the
// link only tests for a listener again. The table follows new messages while it is
// scrolled to the bottom, and is brought up to date at most every refreshPeriod.
//
// `tap` outlives the window. UI thread only.
class MidiMonitorWindow : public QWidget {
 public:
  static constexpr int refreshPeriodMs = 100;
  static constexpr QSize defaultSize{960, 560};

  explicit MidiMonitorWindow(providers::TrafficTap& tap, QWidget* parent = nullptr);
  ~MidiMonitorWindow() override;

  const MidiMonitorState& state() const { return *state_; }
  QTableView* table() const { return table_; }
  ElevatedButton* pauseButton() const { return pauseButton_; }
  ElevatedButton* clearButton() const { return clearButton_; }
  ElevatedButton* saveButton() const { return saveButton_; }
  AppSwitch* keepAliveSwitch() const { return keepAliveSwitch_; }
  AppSwitch* inSwitch() const { return inSwitch_; }
  AppSwitch* outSwitch() const { return outSwitch_; }
  QLabel* statusText() const { return status_; }

  // Brings the table and the status up to date now (otherwise done on a timer).
  void refresh();
  // Saves the shown rows to `path` and says on the status line how it went.
  void saveTo(const std::string& path);

 private:
  void changed();
  void askWhereToSave();
  void setFilter(monitor::TrafficFilter filter);
  void showNotice(const std::string& text, bool failed);

  QTableView* table_;
  MonitorTableModel* model_;
  ElevatedButton* pauseButton_;
  ElevatedButton* clearButton_;
  ElevatedButton* saveButton_;
  AppSwitch* keepAliveSwitch_;
  AppSwitch* inSwitch_;
  AppSwitch* outSwitch_;
  QLabel* status_;
  QLabel* notice_;
  bool refreshPending_ = false;
  std::unique_ptr<MidiMonitorState> state_;  // last: made once the window can show it
};

}  // namespace ui
