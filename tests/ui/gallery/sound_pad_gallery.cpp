// sound_pad_gallery: renders the sound pad panel into PNG files, over the whole service
// graph and the simulated device on virtual time, for looking at it: both models with
// the device's values, a playing pad in both phases of its blink, the open menus, and
// the progress dialog of a sound added to pad 2 (its steps as it shows them, then the
// end of a real run against the fake card: added, and the card never appearing).
// The panel is shown at the size it has in the main window (1280 x 800), and at its
// smallest. scripts/screenshots runs it at device pixel ratio 1 and 2.
//
//   sound_pad_gallery <output folder>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/virtual_scheduler.h"
#include "gallery_support.h"
#include "support/graph/card_in_device.h"
#include "support/graph/service_rig.h"
#include "ui/add_file/add_file_dialog.h"
#include "ui/add_file/add_file_flow.h"
#include "ui/add_file/add_file_model.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/main/main_model.h"
#include "ui/shared/look.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sound_pad/sound_pad_row.h"

namespace {

using parameter::ParameterType;
using std::chrono::milliseconds;

// The panel's place in the main window: 1280 x 800 less the header, the settings
// column and the gaps around the panels.
constexpr int panelWidth = 1280 - 502 - 3 * 8;
constexpr int panelHeight = 800 - 45 - 8;

class Shots {
 public:
  Shots(const QDir& out, core::VirtualScheduler& loop) : out_(out), loop_(loop) {}

  void advance(long ms) {
    loop_.advance(milliseconds(ms));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // The window with the open menu of `dropdown`, if any.
  void save(QWidget& window, const char* name, const ui::DropdownBase* dropdown = nullptr) {
    QApplication::processEvents();
    const QPixmap shot = gallery::grabWithMenu(window, dropdown);
    const QString file = out_.filePath(QString::fromLatin1(name) + ".png");
    if (!shot.save(file)) {
      std::fprintf(stderr, "sound_pad_gallery: cannot write %s\n", qPrintable(file));
      ok_ = false;
      return;
    }
    std::printf("%s\n", qPrintable(file));
  }

  // The window with `dropdown`'s menu open.
  void saveMenu(QWidget& window, ui::DropdownBase& dropdown, const char* name) {
    dropdown.openMenu();
    save(window, name, &dropdown);
    dropdown.closeMenu();
  }

  bool ok() const { return ok_; }

 private:
  QDir out_;
  core::VirtualScheduler& loop_;
  bool ok_ = true;
};

// A connected device of `model` whose pads differ from one another.
struct Stage {
  explicit Stage(midi::DeviceType model) {
    test_support::FakeDeviceOptions options;
    options.config.model = model;
    auto& device = rig.midi.addDevice(std::move(options)).device();
    device.set(ParameterType::soundPadPlayMode, 1, 1);
    device.set(ParameterType::soundPadPlayMode, 2, 2);
    device.set(ParameterType::soundPadLevel, 0, 49);
    device.set(ParameterType::soundPadLevel, 1, 59);
    device.set(ParameterType::soundPadLevel, 2, 0);
    device.set(ParameterType::soundPadLevel, 3, 37);
    device.setMidiNoteOnDevice(3, std::nullopt);
    if (model == midi::DeviceType::mirelMax) {
      device.set(ParameterType::midiClockSyncEnable, 0, 1);
      device.set(ParameterType::midiClockSyncEnable, 2, 1);
      device.set(ParameterType::midiClockSyncSource, std::nullopt, 2);
    }
  }

  sim::Device& device() { return rig.midi.device().device(); }

  // The panel in a window of its own, as the main screen would hold it.
  void show(Shots& shots, int width = panelWidth, int height = panelHeight) {
    auto& init = rig.get<providers::DeviceInitializationService>();
    // The pad services listen from the program's start, so they see the start-up's dump.
    rig.get<providers::SoundPadMidiNoteService>();
    rig.get<providers::SoundPadStateService>();
    for (int waited = 0; waited < 30'000 && !init.isInitialized().value(); waited += 100) shots.advance(100);
    const bool isMax = init.deviceType().value() == midi::DeviceType::mirelMax;
    panel = new ui::SoundPad(
        ui::SoundPadServices{rig.get<providers::ParameterService>(), rig.get<providers::SoundPadFileNameService>(),
                             rig.get<providers::SoundPadAssignService>(),
                             rig.get<providers::SoundPadMidiNoteService>(),
                             rig.get<providers::SoundPadStateService>(), init,
                             rig.get<providers::EditHistoryService>()},
        isMax, ui::panelTopSpace(init.deviceType().value()));
    panel->setFooterText(ui::deviceVersionText(init.deviceVersion().value()));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    window.resize(width, height);
    window.show();
    shots.advance(100);
  }

  test_support::ServiceRig rig;
  QWidget window;  // goes before the services
  ui::SoundPad* panel = nullptr;
};

// The progress dialog over a Mirel's panel: each step as the dialog shows it, then two
// real runs to their end.
void addFileShots(Shots& shots) {
  using providers::AddFileProgress;
  using providers::AddFileStep;
  Stage stage(midi::DeviceType::mirel);
  stage.show(shots);
  new ui::DialogStack(&stage.window);  // the window's, as the main window has one

  struct Moment {
    const char* name;
    AddFileProgress progress;
  };
  const std::vector<Moment> moments{
      {"add_file_converting", AddFileProgress{AddFileStep::converting, 0.42, true, "", std::nullopt}},
      {"add_file_waiting_for_card", AddFileProgress{AddFileStep::waitingForCard, std::nullopt, true, "Kick Drum.wav", std::nullopt}},
      {"add_file_copying", AddFileProgress{AddFileStep::copying, 0.67, false, "Kick Drum.wav", std::nullopt}},
      {"add_file_replace", AddFileProgress{AddFileStep::askingToReplace, std::nullopt, false, "Kick Drum.wav", std::nullopt}},
  };
  {
    QPointer<ui::AddFileDialog> dialog =
        ui::DialogStack::open<ui::AddFileDialog>(*stage.panel, "the gallery's progress", [](ui::AddFileButton) {});
    for (const Moment& moment : moments) {
      dialog->present(ui::addFileView(moment.progress, 1, "Kick Drum.flac"));
      shots.advance(100);
      shots.save(stage.window, moment.name);
    }
    ui::DialogStack::closeOwn(dialog);
    shots.advance(100);
  }

  test_support::CardInDevice medium(stage.rig.cardReader, stage.device());
  stage.device().setCardMedium(&medium);
  stage.rig.cardReader.desktopMountsAfterLooks = 1;
  ui::AddFileFlow flow(*stage.panel, ui::AddFileServices::of(*stage.rig.services),
                       [](QWidget&, int) { return std::optional<std::string>(); });
  const std::vector<ui::AddFileButton> onlyOk{ui::AddFileButton::ok};
  const auto runToTheEnd = [&](const char* name) {
    for (int waited = 0; waited < 120'000 && flow.state().view().buttons != onlyOk; waited += 100) shots.advance(100);
    shots.advance(100);
    shots.save(stage.window, name);
    flow.dialog()->actionButtons().front()->click();
    shots.advance(100);
  };
  flow.add(1, "/music/Kick Drum.flac");
  runToTheEnd("add_file_done");
  stage.rig.cardReader.diskShown = [] { return false; };  // the card never shows on this computer
  flow.add(1, "/music/Snare.flac");
  runToTheEnd("add_file_card_not_found");
  stage.device().setCardMedium(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gallery::useLargeOffscreenScreen("sound_pad_gallery");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_pad_gallery <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) return 1;
  core::VirtualScheduler loop;
  core::ScopedScheduler useLoop(loop);
  ui::installLook();
  Shots shots(out, loop);

  {  // A Mirel.
    Stage stage(midi::DeviceType::mirel);
    stage.show(shots);
    shots.save(stage.window, "sound_pad_mirel");

    // Pad 1 loops while pad 0 plays once: both blink in step.
    stage.device().pressPad(1);
    stage.device().pressPad(0);
    for (int i = 0; i < 2; ++i) {
      shots.advance(250);
      const bool lit = stage.panel->state().padButton(0).value().image.find("On.png") != std::string::npos;
      shots.save(stage.window, lit ? "sound_pad_playing_lit" : "sound_pad_playing_dark");
    }
    stage.device().releasePad(1);
    shots.advance(4000);

    shots.saveMenu(stage.window, *stage.panel->row(0)->file(), "sound_pad_file_menu");
    shots.saveMenu(stage.window, *stage.panel->row(3)->file(), "sound_pad_file_menu_storage_hint");
    shots.saveMenu(stage.window, *stage.panel->row(1)->selector(ui::PadSetting::level), "sound_pad_level_menu");
    shots.saveMenu(stage.window, *stage.panel->row(2)->selector(ui::PadSetting::midiNote), "sound_pad_midi_note_menu");
  }
  {  // A MirelMax: the MIDI clock source and each pad's clock sync.
    Stage stage(midi::DeviceType::mirelMax);
    stage.show(shots);
    shots.save(stage.window, "sound_pad_mirel_max");

    shots.saveMenu(stage.window, *stage.panel->row(0)->file(), "sound_pad_mirel_max_file_menu");
    shots.saveMenu(stage.window, *stage.panel->row(0)->selector(ui::PadSetting::midiClockSync),
                   "sound_pad_mirel_max_sync_menu");
  }
  {  // A MirelMax's panel at its smallest.
    Stage stage(midi::DeviceType::mirelMax);
    stage.show(shots, 1, 1);
    stage.window.resize(stage.window.minimumSizeHint());
    shots.advance(100);
    shots.save(stage.window, "sound_pad_mirel_max_smallest");
  }
  addFileShots(shots);
  return shots.ok() ? 0 : 1;
}
