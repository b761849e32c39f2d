// main_gallery: renders the main screen in its main states into PNG files, over the
// whole service graph and the simulated device on virtual time, for looking at them:
// waiting, ready on either model (also at the window's minimum size), dimmed while the
// device restarts its audio interface, the settings panel's menus, the device's
// questions and errors, file transfer mode, the editing dialogs opened from the
// settings panel on either model, the keyboard focus as a keyboard user sees it, and a
// snapshot's backup and restore. scripts/screenshots runs it at device pixel ratio 1
// and 2.
//
//   main_gallery <output folder>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/virtual_scheduler.h"
#include "gallery_support.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/graph/service_graph.h"
#include "providers/history/edit_history_service.h"
#include "support/graph/service_rig.h"
#include "ui/main/main.h"
#include "ui/main/main_content.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"
#include "ui/midi_monitor/midi_monitor_window.h"
#include "ui/settings/settings.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/shared/look.h"
#include "ui/shared/settings_row.h"
#include "ui/snapshot/snapshot_flow.h"

namespace {

using std::chrono::milliseconds;

class Shots {
 public:
  Shots(const QDir& out, core::VirtualScheduler& loop) : out_(out), loop_(loop) {}

  void advance(long ms) {
    loop_.advance(milliseconds(ms));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // The window with the open menu of `dropdown`, if any.
  void save(QWidget& window, const std::string& name, const ui::DropdownBase* dropdown = nullptr) {
    advance(200);  // the backdrop's fade and the layouts settle
    const QString file = out_.filePath(QString::fromStdString(name) + ".png");
    if (!gallery::grabWithMenu(window, dropdown).save(file)) {
      std::fprintf(stderr, "main_gallery: cannot write %s\n", qPrintable(file));
      ok_ = false;
      return;
    }
    std::printf("%s\n", qPrintable(file));
  }

  // The window with `dropdown`'s menu open.
  void saveMenu(QWidget& window, ui::DropdownBase& dropdown, const std::string& name) {
    dropdown.openMenu();
    save(window, name, &dropdown);
    dropdown.closeMenu();
  }

  // Clicks the button captioned `caption` of the topmost dialog.
  void choose(const ui::Main& main, const char* caption) {
    auto* dialog = dynamic_cast<ui::AppMessageDialogContainer*>(main.dialogs()->top());
    if (dialog == nullptr) return;
    for (QPushButton* button : dialog->actionButtons())
      if (button->text() == QString::fromLatin1(caption)) button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool ok() const { return ok_; }

 private:
  QDir out_;
  core::VirtualScheduler& loop_;
  bool ok_ = true;
};

void showWindow(ui::Main& main) {
  main.setWindowTitle("Mirel Editor");
  main.resize(1280, 800);
  main.show();
  // Active, so that the keys of the keyboard shots reach it.
  QApplication::setActiveWindow(&main);
}

// A key pressed and let go, as the user types it: to the focused control, else the
// window.
void pressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window, &release);
}

// Runs the loop until the device is initialized, then a second more, so that the
// settings panel shows the clock.
void waitForDevice(Shots& shots, const ui::Main& main) {
  for (int waited = 0; waited < 30'000 && !main.view().initialized; waited += 100) shots.advance(100);
  shots.advance(1000);
}

ui::AppImageButton& settingsButton(const ui::Main& main, ui::SettingsRowId id) {
  return *dynamic_cast<ui::SettingsRowButton&>(*main.content()->settings()->row(id)).button();
}

ui::DropdownBase& settingsMenu(const ui::Main& main, ui::SettingsRowId id) {
  return *dynamic_cast<ui::SettingsRowSelect<int>&>(*main.content()->settings()->row(id)).dropdown();
}

// The main screen at its natural size (the smallest at which nothing scrolls), and as a
// 1280 x 720 laptop with a 40-high task bar and a 30-high title bar shows it: the body
// scrolled to its top and to its bottom, with the AUDIO I/F MODE question open there.
void saveAtMinimumSize(Shots& shots, ui::Main& main, const std::string& name) {
  main.resize(ui::Main::naturalSize());
  shots.save(main, name);
  main.resize(1280, 650);
  shots.advance(100);
  shots.save(main, name + "_1280x720");
  QScrollBar* bar = main.bodyScroll()->verticalScrollBar();
  bar->setValue(bar->maximum());
  shots.advance(100);
  shots.save(main, name + "_1280x720_end");
  bar->setValue(0);
  main.resize(1280, 800);
  shots.advance(100);
}

// A connected `model` with a few settings changed on the device so that not every row
// reads the same: the main screen, its settings menus, the three editing dialogs opened
// from the settings panel, and the screen dimmed while the device restarts its audio
// interface.
void connected(Shots& shots, midi::DeviceType model, const std::string& suffix) {
  using Id = ui::SettingsRowId;
  using parameter::ParameterType;
  test_support::ServiceRig rig;
  sim::Device& device = rig.midi.addDevice(test_support::ofModel(model)).device();
  providers::startServices(*rig.services);
  ui::Main main(*rig.services);
  showWindow(main);
  // On the MirelMax the MIDI monitor watches from the start: the initialization's messages.
  const bool monitored = model == midi::DeviceType::mirelMax;
  if (monitored) main.toggleMonitor();
  waitForDevice(shots, main);
  const int channels = model.channelCount();
  device.setAuxPrePostOnDevice(0, 1, 1);
  device.setAuxPrePostOnDevice(1, channels - 1, 1);
  device.setEfxParamOnDevice(6, 1250);
  device.setEfxParamOnDevice(9, 7);
  device.set(ParameterType::batteryType, std::nullopt, 2);
  device.set(ParameterType::midiChannel, std::nullopt, 9);
  if (model == midi::DeviceType::mirelMax) {
    device.set(ParameterType::usbMixMinus, std::nullopt, 1);
    device.set(ParameterType::monitorPoint, std::nullopt, 1);
    device.set(ParameterType::subOutPoint, std::nullopt, 2);
    device.set(ParameterType::midiClockSyncSource, std::nullopt, 1);
  }
  shots.advance(100);
  shots.save(main, "main_ready" + suffix);
  if (ui::MidiMonitorWindow* monitor = monitored ? main.monitor() : nullptr) {
    monitor->refresh();
    monitor->table()->scrollToTop();
    shots.save(*monitor, "midi_monitor" + suffix);
    main.toggleMonitor();
  }
  saveAtMinimumSize(shots, main, "main_minimum" + suffix);

  shots.saveMenu(main, settingsMenu(main, Id::midiChannel), "main_settings_midi_channel_menu" + suffix);
  if (model == midi::DeviceType::mirelMax) {
    shots.saveMenu(main, settingsMenu(main, Id::monitorPoint), "main_settings_monitor_point_menu" + suffix);
    shots.saveMenu(main, settingsMenu(main, Id::subOutPoint), "main_settings_sub_out_point_menu" + suffix);
  }

  if (model == midi::DeviceType::mirelMax) {
    // The question before the device restarts its USB audio.
    auto& audio = *dynamic_cast<ui::SettingsRowToggleButton&>(*main.content()->settings()->row(Id::audioIfMode)).toggle();
    const int other = audio.selectedIndex() == 0 ? 1 : 0;
    const QPointF at(audio.width() * (2 * other + 1) / 4.0, audio.height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, audio.mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&audio, &click);
    }
    shots.advance(100);
    shots.save(main, "main_audio_if_question" + suffix);
    main.dialogs()->closeAll();
    shots.advance(100);
  }

  settingsButton(main, Id::auxSendPoint).click();
  shots.save(main, "dialog_aux_send_point" + suffix);
  main.dialogs()->closeAll();
  settingsButton(main, Id::effectParameter).click();
  shots.save(main, "dialog_effect_parameter" + suffix);
  main.dialogs()->closeAll();
  settingsButton(main, Id::midiCcMapping).click();
  shots.save(main, "dialog_midi_cc_mapping" + suffix);
  if (auto* mapping = dynamic_cast<ui::MidiCCMappingDialog*>(main.dialogs()->top())) {
    // The last groups: the global parameters.
    QScrollBar* bar = mapping->grid()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    shots.save(main, "dialog_midi_cc_mapping_end" + suffix);
  }
  main.dialogs()->closeAll();
  shots.advance(100);

  // The device restarts its USB audio interface: the panels keep their values, dimmed.
  rig.get<providers::AudioIfModeInterruptionService>().interrupt();
  shots.save(main, "main_interrupted" + suffix);
  shots.advance(5000);
}

// A keyboard user's view of a connected Mirel: Tab from the header's button to the
// first settings row, and in the effect parameter dialog to its first dial.
void keyboardFocus(Shots& shots) {
  test_support::ServiceRig rig;
  rig.midi.addDevice(test_support::ofModel(midi::DeviceType::mirel));
  providers::startServices(*rig.services);
  ui::Main main(*rig.services);
  showWindow(main);
  waitForDevice(shots, main);
  for (int i = 0; i < 2; ++i) pressKey(main, Qt::Key_Tab);
  shots.save(main, "main_keyboard_focus");
  settingsButton(main, ui::SettingsRowId::effectParameter).setFocus(Qt::TabFocusReason);
  pressKey(main, Qt::Key_Return);
  pressKey(main, Qt::Key_Tab);
  shots.save(main, "dialog_effect_parameter_keyboard_focus");
  main.dialogs()->closeAll();
  shots.advance(100);
}

// The header after two edits and an undo: Undo names the edit left, Redo the one undone,
// and the line beside them tells what was undone.
void undoRedo(Shots& shots) {
  test_support::ServiceRig rig;
  rig.midi.addDevice();
  providers::startServices(*rig.services);
  ui::Main main(*rig.services);
  showWindow(main);
  waitForDevice(shots, main);
  auto& history = rig.get<providers::EditHistoryService>();
  history.updateCommonSetting(parameter::CommonSetting::batteryType, 2);
  shots.advance(2000);
  history.updateChannelSetting(parameter::ChannelSetting::soundPadLevel, 1, 30);
  shots.advance(100);
  main.header()->undoButton()->click();
  shots.advance(100);
  // The keys used by the shots before left the focus outline on; this one is of the mouse.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  shots.save(main, "main_undo");
}

// A snapshot of a Mirel: the backup's message, then a restore after the device changed,
// its differences and its result.
void snapshots(Shots& shots) {
  using parameter::ParameterType;
  test_support::ServiceRig rig;
  sim::Device& device = rig.midi.addDevice().device();
  providers::startServices(*rig.services);
  ui::Main main(*rig.services);
  showWindow(main);
  waitForDevice(shots, main);
  const std::string file = (std::filesystem::temp_directory_path() / "main_gallery_snapshot.json").string();
  ui::SnapshotFlow flow(main, ui::SnapshotServices::of(*rig.services),
                        [&](QWidget&, bool, const std::string&) { return std::optional<std::string>(file); });
  flow.backup();
  shots.save(main, "main_snapshot_saved");
  shots.choose(main, "OK");
  device.set(ParameterType::batteryType, std::nullopt, 2);
  device.set(ParameterType::midiChannel, std::nullopt, 9);
  device.set(ParameterType::soundPadLevel, 1, 30);
  device.setEfxParamOnDevice(6, 1250);
  device.setAuxPrePostOnDevice(1, 2, 1);
  device.setMidiNoteOnDevice(0, 60);
  device.assignFileOnDevice(0, 2);
  shots.advance(100);
  flow.restore();
  shots.save(main, "dialog_snapshot_differences");
  if (flow.dialog() != nullptr) flow.dialog()->applyButton()->click();
  shots.save(main, "dialog_snapshot_result");
  std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  gallery::useLargeOffscreenScreen("main_gallery");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: main_gallery <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) return 1;
  core::VirtualScheduler loop;
  core::ScopedScheduler useLoop(loop);
  ui::installLook();
  Shots shots(out, loop);

  {  // No device plugged in.
    test_support::ServiceRig rig;
    providers::startServices(*rig.services);
    ui::Main main(*rig.services);
    showWindow(main);
    shots.advance(2000);
    shots.save(main, "main_waiting");
  }
  {  // No MIDI system on the computer.
    test_support::ServiceRig rig;
    rig.midi.setMidiSystems({});
    providers::startServices(*rig.services);
    ui::Main main(*rig.services);
    showWindow(main);
    shots.advance(2000);
    shots.save(main, "main_no_midi_system");
  }
  {  // A Mirel, found and initialized.
    test_support::ServiceRig rig;
    rig.midi.addDevice();
    providers::startServices(*rig.services);
    ui::Main main(*rig.services);
    showWindow(main);
    waitForDevice(shots, main);

    rig.midi.device().device().raiseError(9);  // a file with too many channels
    shots.advance(50);
    shots.save(main, "main_error_dialog");
    shots.choose(main, "OK");

    auto& files = rig.get<providers::SoundPadFileNameService>();
    auto assigned =
        rig.get<providers::SoundPadAssignService>().assignFileName(1, files.fileNames().value().at(1).at(1)).listen(
            [](bool) {});
    shots.advance(100);
    shots.save(main, "main_resample_dialog");
    shots.choose(main, "Create");
    shots.save(main, "main_now_processing");
    shots.advance(5000);
    shots.save(main, "main_done");
    shots.choose(main, "OK");

    // The SD card tests: the full test's question with its estimate, a running quick
    // test, and its result.
    auto& sdCardTest = rig.get<providers::SdCardTestService>();
    auto fullTest = sdCardTest.tryTest(true).listen([](bool) {});
    shots.advance(100);
    shots.save(main, "main_sd_card_test_confirm");
    shots.choose(main, "Cancel");
    auto quickTest = sdCardTest.tryTest(false).listen([](bool) {});
    shots.advance(100);
    shots.save(main, "main_sd_card_quick_test_confirm");
    shots.choose(main, "Execute");
    shots.advance(4200);
    shots.save(main, "main_sd_card_test_testing");
    shots.advance(8000);
    shots.save(main, "main_sd_card_test_result");
    shots.choose(main, "OK");

    main.header()->fileTransferButton()->click();
    shots.save(main, "main_file_transfer_question");
    shots.choose(main, "OK");
    shots.advance(6000);
    shots.save(main, "main_file_transfer");
  }
  connected(shots, midi::DeviceType::mirel, "");
  connected(shots, midi::DeviceType::mirelMax, "_max");
  keyboardFocus(shots);
  snapshots(shots);
  undoRedo(shots);
  return shots.ok() ? 0 : 1;
}
