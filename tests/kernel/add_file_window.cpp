// The kernel cases' hands on the editor's window: the real mirel-editor's window in
// this process (app::Editor, offscreen, the program's plug-ins), on whatever device
// the computer has (inside the guest, the gadget). Once the device is initialized, a
// sound file is dropped on a pad's row as the file manager drops it; the progress
// dialog is followed to its end, what it said is printed, and its OK is clicked.
//
//   add_file_window PAD FILE RELEASE
//       PAD from 1. Once the file is added, holds the pad's play button until the file
//       RELEASE exists (at most 60 s). Exits 0 when the dialog said the file was added
//       and the button was let go, 1 when the dialog said it was not added, 2 on a
//       wrong use, 3 when the editor did not get that far in time.
//
// Standard output: one line per step the dialog showed ("step: …"), then "added: …" or
// "failed: …" with the dialog's last text, then "holding: pad N" and "released: pad N";
// a question the main screen showed meanwhile (the device's resample question among
// them) as "question: …".
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/editor.h"
#include "providers/device/device_initialization_service.h"
#include "ui/add_file/add_file_dialog.h"
#include "ui/add_file/add_file_flow.h"
#include "ui/main/main.h"
#include "ui/main/main_content.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/look.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sound_pad/sound_pad_button.h"
#include "ui/sound_pad/sound_pad_row.h"
#include "ui/drop_event.h"

namespace {

constexpr int kInitializedWithinMs = 120'000;  // software emulation, two cores
constexpr int kAddedWithinMs = 180'000;

// Runs the loop until `condition` holds or `limitMs` have passed; its last value.
bool eventually(const std::function<bool()>& condition, int limitMs) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > limitMs) return condition();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]).size() != 1 || argv[1][0] < '1' || argv[1][0] > '4') {
    std::cerr << "usage: add_file_window PAD FILE RELEASE (PAD 1 to 4)\n";
    return 2;
  }
  const int pad = argv[1][0] - '1';
  const std::string file = argv[2];
  const std::string releaseWhen = argv[3];
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ui::installLook();

  app::Editor editor(&application);
  ui::Main& window = editor.window();
  window.show();
  auto& initialization = editor.services().get<providers::DeviceInitializationService>();
  if (!eventually([&] { return initialization.isInitialized().value(); }, kInitializedWithinMs)) {
    std::cout << "failed: the device was not initialized\n";
    return 3;
  }
  if (!ui_test::dropUrls(*window.content()->soundPad()->row(pad), {QUrl::fromLocalFile(QString::fromStdString(file))})) {
    std::cout << "failed: the pad row took no drop\n";
    return 3;
  }
  ui::AddFileFlow& flow = *window.addFiles();
  if (!eventually([&] { return flow.dialog() != nullptr; }, 10'000)) {
    std::cout << "failed: no progress dialog\n";
    return 3;
  }

  // Follows what the dialog shows, and any other dialog on the stack (a question).
  std::string lastStep;
  std::string lastQuestion;
  const auto watch = [&] {
    if (const ui::AddFileDialog* dialog = flow.dialog()) {
      const std::string text = dialog->text()->text().toStdString();
      if (text != lastStep) std::cout << "step: " << (lastStep = text) << "\n" << std::flush;
    }
    QWidget* top = window.dialogs()->top();
    if (top != nullptr && top != flow.dialog()) {
      std::string shown;
      for (const QLabel* label : top->findChildren<QLabel*>()) shown += label->text().toStdString() + " ";
      if (shown != lastQuestion) std::cout << "question: " << (lastQuestion = shown) << "\n" << std::flush;
    }
  };
  const std::vector<ui::AddFileButton> onlyOk{ui::AddFileButton::ok};
  const auto finished = [&] {
    watch();
    return flow.state().view().buttons == onlyOk && flow.dialog() != nullptr;
  };
  if (!eventually(finished, kAddedWithinMs)) {
    std::cout << "failed: the addition did not end within " << kAddedWithinMs / 1000 << " s: " << lastStep << "\n";
    return 3;
  }
  const bool failed = flow.state().view().failed;
  std::cout << (failed ? "failed: " : "added: ") << flow.state().view().text << "\n" << std::flush;
  // The user reads it and clicks OK: the button shown now (the steps' Cancel, hidden
  // when the result replaced it, may still be a child until the loop deletes it).
  const ui::AddFileDialog* result = flow.dialog();
  const std::vector<QPushButton*> buttons = result != nullptr ? result->actionButtons() : std::vector<QPushButton*>{};
  QPushButton* ok = buttons.size() == 1 && buttons.front()->text() == "OK" ? buttons.front() : nullptr;
  if (ok == nullptr) {
    std::cout << "failed: the last dialog shows no OK alone\n";
    return 3;
  }
  ok->click();
  if (!eventually([&] { return flow.dialog() == nullptr; }, 10'000)) {
    std::cout << "failed: OK did not close the dialog\n";
    return 3;
  }
  if (failed) return 1;

  // Then holds the pad's button, as long as the case wants to listen.
  ui::SoundPadButton& button = *window.content()->soundPad()->row(pad)->button();
  if (!eventually([&] { return button.takesPresses(); }, 10'000)) {
    std::cout << "failed: the pad's button takes no press\n";
    return 3;
  }
  const QPointF at = QRectF(button.rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&button, &press);
  std::cout << "holding: pad " << pad + 1 << "\n" << std::flush;
  const bool released = eventually([&] { return QFileInfo::exists(QString::fromStdString(releaseWhen)); }, 60'000);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&button, &release);
  std::cout << "released: pad " << pad + 1 << "\n" << std::flush;
  return released ? 0 : 3;
}
