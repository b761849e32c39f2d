/*
 * Shows one SD card test run as a message box whose content is rebuilt for each step. The state
 * object decides everything: a click goes to press(), which hands it to the state, and the state
 * calls back present() whenever something changed. present() rebuilds the box only for a new step
 * and otherwise just updates the progress indicator. The dialog closes itself only when the
 * state's press() returns true.
 */
#include "ui/sd_card_test/sd_card_test_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "core/log.h"
#include "ui/sd_card_test/dialog_text.h"
#include "ui/sd_card_test/progress_indicator.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/dialog/dialog_stack.h"

namespace ui {

using constants::AppColors;

namespace {

// The progress indicator's three rows do not fit under the title in the message box's
// 160: the box grows by what they need while they are shown.
constexpr int progressBoxHeight = AppMessageDialogContainer::boxHeight + 14;

AppMessageDialogOptions boxOptions() {
  AppMessageDialogOptions options;
  options.icon = new AssetImage(std::string(constants::AppImages::illegalDeviceIcon));
  return options;
}

}  // namespace

SdCardTestDialog::SdCardTestDialog(providers::SdCardTestService& service,
                                   std::optional<providers::SdCardTestTime> testTime, QWidget* parent)
    : AppMessageDialogContainer(sdCardTestTitle(testTime.has_value()), boxOptions(), parent),
      state_(std::make_unique<SdCardTestDialogState>(service, testTime, [this] { present(); })) {
  // Builds the first step's content, as the state has not reported a change yet.
  present();
}

// The state goes first: its animation stops before the widgets it draws on.
SdCardTestDialog::~SdCardTestDialog() { state_.reset(); }

// The result is a QPointer, so a caller's copy turns null once the dialog is deleted.
QPointer<SdCardTestDialog> SdCardTestDialog::show(QWidget& context, providers::SdCardTestService& service,
                                                  std::optional<providers::SdCardTestTime> testTime) {
  DialogStack* stack = DialogStack::of(&context);
  if (stack == nullptr) {
    core::log("No dialog stack to show the SD card test dialog");
    return nullptr;
  }
  auto* dialog = new SdCardTestDialog(service, testTime);
  stack->push(dialog);
  return dialog;
}

void SdCardTestDialog::present() {
  // shownStep_ starts empty and so differs from any step, which makes the first call build the
  // content. Later progress reports and animation ticks leave content and buttons alone.
  if (shownStep_ != state_->step()) showStep();
  if (indicator_ != nullptr) {
    indicator_->setProgress(state_->progress());
    indicator_->setText(indicatorText(state_->step(), state_->testingPhase(), state_->result()));
  }
}

// A new step brings its own content and buttons.
void SdCardTestDialog::showStep() {
  const SdCardTestStep step = state_->step();
  shownStep_ = step;
  // Both point into the content about to be replaced, so they are reset before the new step fills
  // in its own.
  indicator_ = nullptr;
  lines_.clear();
  QWidget* content = nullptr;
  const auto questions = questionLines(step, state_->testTime());
  // No question lines means testing or the result. Each of the two gets a fresh indicator, which
  // present() fills right after this returns.
  if (questions.empty()) {
    content = indicator_ = new ProgressIndicator;
  } else {
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const auto& line : questions) {
      QLabel* label = line.isWarning ? dialogText(line.text, content, AppColors::warning, QFont::DemiBold)
                                     : dialogText(line.text, content);
      column->addWidget(label, 0, Qt::AlignLeft);
      lines_.push_back(label);
    }
  }
  setContent(content);
  setFixedHeight(indicator_ != nullptr ? progressBoxHeight : boxHeight);

  std::vector<DialogAction> actions;
  for (SdCardTestButton button : state_->buttons())
    actions.push_back(DialogAction{[this, button] { press(button); }, buttonCaption(button)});
  setActions(std::move(actions));
}

void SdCardTestDialog::press(SdCardTestButton button) {
  // The state may already have called present() by now: Execute switches to the testing step,
  // rebuilds the box and returns false, so the dialog stays open.
  if (!state_->press(button)) return;
  DialogStack::closeOwn(this);
}

}  // namespace ui
