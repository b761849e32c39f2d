// ui_gallery: renders every shared control and both dialog kinds into PNG files, for
// looking at them. scripts/screenshots runs it at device pixel ratio 1 and 2.
//
//   ui_gallery <output folder>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "core/subjects.h"
#include "qt_loop/qt_scheduler.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_dropdown.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/backdrop.h"
#include "ui/shared/dialog/app_content_dialog.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/shared/look.h"
#include "ui/shared/settings_row.h"

namespace {

using constants::AppColors;
using constants::AppImages;
using ui::AppDropdownMenuItem;

// A std::string_view does not turn into a std::string by itself, so the image constants are copied
// here on their way to the widgets. The pad images from soundPadBtnXOn and soundPadBtnXOff are
// handed over without this step.
std::string path(std::string_view p) { return std::string(p); }

// With a null parent the panel belongs to nobody until a layout or a container takes it in, so
// every caller has to place what it gets back.
QWidget* panel(QWidget* parent, std::uint32_t color = AppColors::panel) {
  auto* w = new QWidget(parent);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, ui::appColor(color));
  w->setPalette(palette);
  // A child widget does not paint its palette's Window color on its own; without this the color
  // set above would not show and the parent's background would come through.
  w->setAutoFillBackground(true);
  return w;
}

// Made without a parent, so the layout or the control that receives the label takes it over. The
// normal weight is only a starting point: effectContent() sets a heavier font on its titles
// afterwards.
QLabel* caption(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(ui::appFont(14, QFont::Normal));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ui::appColor(AppColors::value));
  label->setPalette(palette);
  return label;
}

// The captions count from 1 and the values from 0, so value 0 reads "CH 1" and value 15 reads "CH
// 16". The settings column selects 2, which is "CH 3".
std::vector<AppDropdownMenuItem<int>> channels() {
  std::vector<AppDropdownMenuItem<int>> items;
  for (int i = 0; i < 16; ++i) items.push_back({"CH " + std::to_string(i + 1), i});
  return items;
}

std::vector<AppDropdownMenuItem<int>> points() {
  return {{"Pre Master Fader", 0}, {"Pre Master Fader + Comp", 1}, {"Post Master Fader", 2}};
}

// The text is the bare number, worked out once from the starting value. The range is not checked
// here, so the caller keeps min <= value <= max.
ui::AppDialConfig dial(int value, int min, int max) {
  ui::AppDialConfig config;
  config.value = value;
  config.min = min;
  config.max = max;
  config.text = std::to_string(value);
  return config;
}

// The window with its controls, and the handles main() needs to change what is shown between
// pictures. The order of the members matters: `initialized` is declared before `window`, so it is
// destroyed after it and outlives the dropdowns that were given its stream. The two pointers refer
// to objects made for the window's tree and are not deleted here.
struct Gallery {
  // Starts true and is not changed afterwards, so the dropdowns see an initialized device for the
  // whole run.
  core::ValueHolder<bool> initialized{true};
  QWidget window;
  ui::DialogStack* stack = nullptr;
  ui::AppAutoCloseDropdown<int>* channel = nullptr;

  // Builds the tree from the outside in. settings() also fills in `channel` as a side effect, so
  // it has to run before main() opens that menu. The dialog stack is made last, over a window that
  // already has its contents.
  Gallery() {
    window.setWindowTitle("Mirel Editor controls");
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1200, 760);

    auto* root = new QVBoxLayout(&window);
    root->setContentsMargins(12, 8, 12, 12);
    root->setSpacing(10);
    root->addWidget(header());
    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(settings());
    // The settings panel has a fixed width, so the stretch gives this one the rest: 1200 less the
    // margins of 12 + 12, the gap of 10 and the 502 of the settings leaves 664, unless the
    // contents need more.
    body->addWidget(controls(), 1);
    root->addLayout(body, 1);
    stack = new ui::DialogStack(&window);
  }

  // Shows both connection labels side by side, and the file transfer button as active, inactive
  // and disabled, so one picture covers states that exclude each other in use.
  QWidget* header() {
    auto* h = new QWidget;
    h->setFixedHeight(45);
    auto* row = new QHBoxLayout(h);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    row->addWidget(new ui::AssetImage(path(AppImages::tolvaneMirelLogo)), 0, Qt::AlignVCenter);
    row->addWidget(new ui::AssetImage(path(AppImages::editor)), 0, Qt::AlignVCenter);
    row->addSpacing(16);
    row->addWidget(caption("Version: 1.0.0 (3)"), 0, Qt::AlignVCenter);
    row->addSpacing(16);
    row->addWidget(new ui::AssetImage(path(AppImages::connectedLabelOn)), 0, Qt::AlignVCenter);
    row->addWidget(new ui::AssetImage(path(AppImages::connectedLabelOff)), 0, Qt::AlignVCenter);
    row->addStretch(1);
    ui::AppImageButtonOptions on;
    on.activeImage = path(AppImages::fileTransferButtonOn);
    on.width = 160;
    on.height = 29;
    on.isActive = true;
    row->addWidget(new ui::AppImageButton(path(AppImages::fileTransferButtonOff), on));
    // A copy, so the active image and the 160 x 29 size carry over and only the state differs. The
    // third button reuses `off`, which makes it inactive as well as disabled.
    ui::AppImageButtonOptions off = on;
    off.isActive = false;
    row->addWidget(new ui::AppImageButton(path(AppImages::fileTransferButtonOff), off));
    off.isDisabled = true;
    row->addWidget(new ui::AppImageButton(path(AppImages::fileTransferButtonOff), off));
    return h;
  }

  // One row of each kind at least, with fixed sample values in place of a device's. The twelve
  // rows of 42 take 504 of the height, and the stretch at the end absorbs what is left so that the
  // rows stay together at the top.
  QWidget* settings() {
    auto* p = panel(nullptr);
    p->setFixedWidth(502);
    auto* column = new QVBoxLayout(p);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);
    column->addWidget(new ui::AssetImage(path(AppImages::settingsLabel)));
    auto add = [&](QWidget* row) {
      row->setFixedHeight(42);
      column->addWidget(row);
    };
    add(new ui::SettingsRowText(path(AppImages::dateTimeLabel), "2024 / 03 / 05     09:07:03"));
    add(new ui::SettingsRowText(path(AppImages::sdCardLabel), "12.4 GB / 29.7 GB Used"));
    add(new ui::SettingsRowText(path(AppImages::remainRecTimeLabel), "10:58:21"));
    add(new ui::SettingsRowToggleButton({path(AppImages::battTypeAlkaline), path(AppImages::battTypeNiMh),
                                         path(AppImages::battTypeLithium)},
                                        path(AppImages::batteryTypeLabel), nullptr, 1));
    add(new ui::SettingsRowToggleButton({path(AppImages::autoPwrOff10Hour), path(AppImages::autoPwrOffNever)},
                                        path(AppImages::autoPowerOffLabel), nullptr, 0));
    add(new ui::SettingsRowSwitch(path(AppImages::usbMixMinusLabel), new ui::AppSwitch(true, nullptr)));
    add(new ui::SettingsRowSwitch(path(AppImages::mixControlMidiLabel), new ui::AppSwitch(false, nullptr)));
    auto* channelRow = new ui::SettingsRowSelect<int>(channels(), path(AppImages::midiChannelLabel), nullptr, 2,
                                                      initialized.stream());
    // Kept because main() opens this dropdown's menu for a picture of its own. The pointer is good
    // only while the row lives in the window.
    channel = channelRow->dropdown();
    add(channelRow);
    // Value 1 is the longest of the three captions, so the face is shown with the widest text it
    // has to hold.
    add(new ui::SettingsRowSelect<int>(points(), path(AppImages::monitorPointLabel), nullptr, 1, initialized.stream(),
                                       220));
    add(new ui::SettingsRowButton(path(AppImages::editBtnOff), path(AppImages::effectParameterLabel), nullptr));
    add(new ui::SettingsRowButton(path(AppImages::executeBtnOff), path(AppImages::sdCardQuickTestLabel), nullptr));
    add(new ui::SettingsRowButton(path(AppImages::resetBtnOff), path(AppImages::resetLabel), nullptr));
    column->addStretch(1);
    return p;
  }

  // Stacks the sound pad controls, the dials, a blocked area and the footer from top to bottom.
  // The horizontal rows end in a stretch, which keeps their controls at the left instead of
  // spreading them over the panel.
  QWidget* controls() {
    auto* p = panel(nullptr);
    auto* grid = new QVBoxLayout(p);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(14);
    grid->addWidget(new ui::AssetImage(path(AppImages::soundPadLabel)));

    auto* clock = new QHBoxLayout;
    clock->addWidget(new ui::AssetImage(path(AppImages::midiClockSourceLabel)), 0, Qt::AlignVCenter);
    clock->addSpacing(12);
    clock->addWidget(new ui::AppImageToggleButton({path(AppImages::midiClockSourceAuto),
                                                   path(AppImages::midiClockSourceMidiIn),
                                                   path(AppImages::midiClockSourceUsbMidi)},
                                                  225, 2, nullptr));
    clock->addStretch(1);
    grid->addLayout(clock);

    auto* pads = new QHBoxLayout;
    pads->setSpacing(14);
    for (int n = 1; n <= 4; ++n) {
      auto* pad = new QVBoxLayout;
      // Odd pads are lit and even ones dark: 1 and 3 use the On image, 2 and 4 the Off image.
      pad->addWidget(new ui::AssetImage(n % 2 == 1 ? AppImages::soundPadBtnXOn(n) : AppImages::soundPadBtnXOff(n)));
      pads->addLayout(pad);
    }
    auto* file = new QVBoxLayout;
    file->setSpacing(5);
    file->addWidget(new ui::AssetImage(path(AppImages::fileLabel)));
    ui::AppDropdownOptions fileOptions;
    fileOptions.width = 150;
    fileOptions.hint = "None assigned";
    // Value 1 selects the long file name, to show how a face only 150 wide copes with it.
    file->addWidget(new ui::AppAutoCloseDropdown<int>(
        initialized.stream(), 1, {{"None assigned", 0}, {"Kick drum with a very long name.wav", 1}}, nullptr,
        fileOptions));
    pads->addLayout(file);
    auto* level = new QVBoxLayout;
    level->setSpacing(5);
    level->addWidget(new ui::AssetImage(path(AppImages::levelLabel)));
    ui::AppDropdownOptions hintOnly;
    hintOnly.hint = "None assigned";
    // The list holds only the value 49, so 99 matches no item and there is no caption to show for
    // it; the hint is given for this case.
    level->addWidget(new ui::AppAutoCloseDropdown<int>(initialized.stream(), 99, {{"0 dB", 49}}, nullptr, hintOnly));
    pads->addLayout(level);
    auto* sync = new QVBoxLayout;
    sync->setSpacing(3);
    sync->addWidget(new ui::AssetImage(path(AppImages::midiClockSyncEnableLabel)));
    sync->addWidget(new ui::AppAutoCloseDropdown<int>(initialized.stream(), 1, {{"OFF", 0}, {"ON", 1}}, nullptr));
    pads->addLayout(sync);
    pads->addStretch(1);
    grid->addLayout(pads);

    // Dials sit on raised panels, as in the effect parameter dialog: their disc is near-black.
    auto* dialPanel = panel(nullptr, AppColors::panelRaised);
    auto* dials = new QHBoxLayout(dialPanel);
    dials->setContentsMargins(16, 8, 16, 8);
    dials->setSpacing(24);
    // The values cover both ends and the middle: DECAY sits at its minimum, FEEDBACK at its
    // maximum. TIME starts at 10 rather than 0, so 500 is (500 - 10) / (2000 - 10), about a
    // quarter of the way round.
    const std::vector<std::pair<const char*, ui::AppDialConfig>> shown = {
        {"DECAY", dial(0, 0, 100)}, {"TONE", dial(64, 0, 100)}, {"TIME", dial(500, 10, 2000)},
        {"FEEDBACK", dial(100, 0, 100)}};
    for (const auto& [name, config] : shown) dials->addWidget(new ui::AppDial(config, caption(name)));
    auto* dialRow = new QHBoxLayout;
    dialRow->addWidget(dialPanel);
    dialRow->addStretch(1);
    grid->addLayout(dialRow);

    auto* blocked = new QHBoxLayout;
    auto* dimmed = panel(nullptr, AppColors::panelRaised);
    auto* dimmedRow = new QHBoxLayout(dimmed);
    dimmedRow->addWidget(caption("Blocked content"));
    dimmedRow->addWidget(new ui::AppSwitch(true, nullptr));
    dimmedRow->addWidget(new ui::AssetImage(AppImages::soundPadBtnXOn(3)));
    // Text, a switch and an image lie under the same backdrop, so its effect can be judged on
    // each.
    blocked->addWidget(new ui::Backdrop(true, dimmed));
    blocked->addStretch(1);
    grid->addLayout(blocked);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(caption("Device Version: 1.11"));
    footer->addSpacing(32);
    footer->addWidget(new ui::AssetImage(path(AppImages::haldenLogo), QSize(139, 20)));
    // Added before the footer, although the footer is built first: the stretch takes the spare
    // height and pushes the footer to the bottom edge.
    grid->addStretch(1);
    grid->addLayout(footer);
    return p;
  }
};

// The content of the editing dialog: two effects side by side. The first letter of the type
// chooses the dials, so "Hall" gets DECAY at 72 of 0 to 100 and "Delay" gets TIME at 350 of 10 to
// 2000. A type added to the list that does not start with H would get the delay's dials.
QWidget* effectContent() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setSpacing(8);
  for (const char* type : {"Hall", "Delay"}) {
    auto* effect = panel(nullptr, AppColors::panelRaised);
    auto* column = new QVBoxLayout(effect);
    auto* title = caption(type);
    title->setFont(ui::appFont(14, QFont::Medium));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* dials = new QHBoxLayout;
    dials->addWidget(new ui::AppDial(dial(type[0] == 'H' ? 72 : 350, type[0] == 'H' ? 0 : 10, type[0] == 'H' ? 100 : 2000),
                                      caption(type[0] == 'H' ? "DECAY" : "TIME")));
    dials->addWidget(new ui::AppDial(dial(30, 0, 100), caption(type[0] == 'H' ? "TONE" : "FEEDBACK")));
    column->addLayout(dials);
    column->addStretch(1);
    row->addWidget(effect);
  }
  return content;
}

// Reports a failure through its result instead of ending the program, so the caller can go on with
// the other pictures. The written paths go to stdout and the errors to stderr. QPixmap takes the
// format from the file's suffix.
bool save(const QPixmap& pixmap, const QDir& out, const QString& name) {
  const QString file = out.filePath(name + ".png");
  if (!pixmap.save(file)) {
    std::fprintf(stderr, "ui_gallery: cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

// Each picture follows the same steps: change what the window shows, settle, grab, then close what
// was opened so that it does not appear in the next one. Returns 2 for wrong arguments and 1 when
// the folder or a picture could not be written.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Counted only after the QApplication is made, because it takes Qt's own options, such as
  // -platform, out of argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_gallery <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Creates the folder with any missing parents, and also succeeds when it is already there.
  if (!out.mkpath(".")) return 1;
  qt_loop::QtScheduler scheduler(&application);
  // In place before the Gallery is built and, being declared earlier, removed only after the
  // Gallery is destroyed.
  core::ScopedScheduler useScheduler(scheduler);
  ui::installLook();

  Gallery gallery;
  gallery.window.show();
  auto settle = [] {
    // No event loop runs here, so layouts and paints happen only in these calls. One event can
    // post others, hence several passes. The passes do not wait for time to go by: a timer that is
    // not yet due stays pending.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  settle();
  bool ok = save(gallery.window.grab(), out, "controls");

  // An open menu, drawn over the window where it lies on the screen.
  gallery.channel->openMenu();
  settle();
  if (QWidget* menu = gallery.channel->menu()) {
    // The offscreen screen is small at scale 2, which moves the menu; show it under its face.
    menu->move(gallery.channel->mapToGlobal(QPoint(0, gallery.channel->height() + 2)));
    QPixmap shot = gallery.window.grab();
    QPainter painter(&shot);
    // The menu is a window of its own, so the grab above does not contain it and its position is
    // in screen coordinates, which are mapped back into the window. The grabbed pixmap carries its
    // device pixel ratio, so the same point is right at ratio 1 and 2. What reaches past the
    // window is cut off.
    painter.drawPixmap(gallery.window.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    // save() stands to the left of && so that it runs even after an earlier failure; the other way
    // round, the first failed picture would keep all later ones from being written.
    ok = save(shot, out, "dropdown_menu") && ok;
  }
  gallery.channel->closeMenu();

  // The editing dialog frame.
  auto* okButton = new ui::AppImageButton(path(AppImages::okButtonOff));
  auto* cancel = new ui::AppImageButton(path(AppImages::cancelButtonOff));
  auto* defaults = new ui::AppImageButton(path(AppImages::defaultMidiSettingsButtonOff));
  gallery.stack->push(new ui::AppContentDialog(effectContent(), path(AppImages::effectParameterEditLabel),
                                               {okButton, cancel}, 300, {defaults}));
  settle();
  ok = save(gallery.window.grab(), out, "content_dialog") && ok;
  gallery.stack->closeAll();

  ui::MessageDialog::showError(gallery.window, "Please check that the Mirel is connected to this computer via USB cable.",
                               "Invalid Device");
  settle();
  ok = save(gallery.window.grab(), out, "message_error") && ok;
  gallery.stack->closeAll();

  ui::MessageDialogOptions resample;
  resample.message =
      "This file must be resampled to use it.\nDo you want to overwrite the original file or create a new file?";
  resample.icon = new ui::AssetImage(path(AppImages::illegalDeviceIcon));
  resample.actions = {{nullptr, "Create"}, {nullptr, "Overwrite"}, {nullptr, "Cancel"}};
  // The options are moved from here, so the next message starts with a fresh object.
  ui::MessageDialog::show(gallery.window, "Resample to 48 kHz", std::move(resample));
  settle();
  ok = save(gallery.window.grab(), out, "message_actions") && ok;
  gallery.stack->closeAll();

  // No actions are set this time, so the message is drawn without a row of buttons.
  ui::MessageDialogOptions overlay;
  overlay.message =
      "The Mirel is in File Transfer Mode.\nIf you want to exit from File Transfer Mode, please press the \"Exit File "
      "Transfer Mode\" button.";
  overlay.icon = new ui::AssetImage(path(AppImages::fileTransferModeIcon));
  ui::MessageDialog::show(gallery.window, "File Transfer Mode", std::move(overlay));
  settle();
  ok = save(gallery.window.grab(), out, "message_without_actions") && ok;
  // The file transfer message is left open on purpose: this one goes on top of it, to show two
  // stacked messages.
  ui::MessageDialog::showDone(gallery.window);
  settle();
  ok = save(gallery.window.grab(), out, "message_stacked") && ok;
  gallery.stack->closeAll();
  // Lets the events posted by the closing run while the window and the scheduler still exist; both
  // are destroyed on return.
  settle();
  return ok ? 0 : 1;
}
