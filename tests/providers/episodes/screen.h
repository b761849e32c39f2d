#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/service_container.h"
#include "core/subscription.h"
#include "sim/device/device.h"
#include "ui/aux_send_point/aux_send_point_state.h"
#include "ui/effect_parameter/effect_parameter_state.h"
#include "ui/main/main_state.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_state.h"
#include "ui/sd_card_test/sd_card_test_state.h"
#include "ui/settings/settings_panel_state.h"
#include "ui/sound_pad/sound_pad_panel_state.h"

namespace episodes {

enum class DialogKind {
  error,
  resample,
  converting,
  done,
  factoryReset,
  sdCardTest,
  fileTransfer,
  linkNotice,
  effectParameters,
  auxSendPoints,
  midiCcMapping,
};

std::string dialogName(DialogKind kind);

// One open dialog: what the user can do with it. The SD card test and the editing
// dialogs own their state, as their widgets do, so closing one ends what it follows.
struct Dialog {
  DialogKind kind = DialogKind::error;
  std::string title;
  std::function<void(parameter::DialogYesNoOption)> onResample;
  std::function<void(bool)> onReset;
  std::function<void()> onOk;  // the file transfer question's OK, the link notice's dismissal
  std::unique_ptr<ui::SdCardTestDialogState> sdCardTest;
  std::unique_ptr<ui::EffectParameterDialogState> effects;
  std::unique_ptr<ui::AuxSendPointDialogState> auxSendPoints;
  std::unique_ptr<ui::MidiCCMappingDialogState> midiCcMapping;
  core::Subscription defaultFailed;  // the CC dialog's error box above it
  // The card left the device while the dialog was open: the device drops its question
  // or its running test without a word, so the dialog may ask or test in vain.
  bool cardPulled = false;
};

// What the user sees of the editor, without widgets: the panels' states and the main
// screen's state, built over the services as the program builds its window, with the
// dialogs on one stack as the window keeps them. The episode's user acts on it; at the
// end it is compared with the device.
class Screen final : public ui::MainScreen {
 public:
  // `onOpen` hears of every dialog that opens, `onCloseAll` of every time the main
  // screen closes all dialogs (with how many were open).
  Screen(core::ServiceContainer& services, std::function<void(const Dialog&)> onOpen,
         std::function<void(std::size_t)> onCloseAll);
  ~Screen() override;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const ui::MainView& view() const { return view_; }
  ui::MainState& main() { return *main_; }
  ui::SettingsPanelState& settings() { return *settings_; }
  const ui::SettingRowServices& rowServices() const { return settingsServices_.rows; }
  ui::SoundPadPanelState& soundPad() { return *soundPad_; }
  // The settings rows of the model shown, and what a bound row shows (its device value).
  const std::vector<ui::SettingsRowEntry>& rows() const;
  int shown(ui::SettingsRowId row) const;

  // The dialog on top, the one the user can use; none when the main screen is free.
  Dialog* top() { return dialogs_.empty() ? nullptr : dialogs_.back().get(); }
  // The settings panel's edit buttons.
  void openEffectParameters();
  void openAuxSendPoints();
  void openMidiCcMapping();
  // The top dialog closes itself (one of its buttons); its handler may run after.
  std::unique_ptr<Dialog> closeTop();
  // The card leaves the device now.
  void cardPulled() {
    for (auto& dialog : dialogs_) dialog->cardPulled = true;
  }

  // What the screen shows that the device does not have, one line each. The MIDI CC
  // numbers are compared only when `midiCcKnown` (the editor learns the device's own
  // changes of them only from its next dump).
  std::vector<std::string> differencesFrom(const sim::Device& device, bool midiCcKnown) const;
  // The program ends: the dialogs, the main screen's state, then the panels go.
  void takeDown();

  // --- ui::MainScreen ---------------------------------------------------------------
  void present(const ui::MainView& view) override;
  void closeAllDialogs() override;
  void openErrorDialog(const ui::DialogTexts& texts) override;
  void openResampleDialog(const ui::DialogTexts& texts,
                          std::function<void(parameter::DialogYesNoOption)> onChoice) override;
  void openConvertingDialog() override;
  void openDoneDialog() override;
  void openFactoryResetDialog(const ui::DialogTexts& texts, std::function<void(bool)> onChoice) override;
  void openSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) override;
  void openFileTransferDialog(const std::string& title, std::function<void()> onOk) override;
  void openLinkNotice(const ui::DialogTexts& texts, std::function<void()> onDismiss) override;
  void closeLinkNotice() override;

 private:
  Dialog& open(DialogKind kind, std::string title);
  void followRows(midi::DeviceType type);

  std::function<void(const Dialog&)> onOpen_;
  std::function<void(std::size_t)> onCloseAll_;
  providers::SdCardTestService& sdCardTest_;
  ui::SettingsServices settingsServices_;
  ui::SoundPadServices soundPadServices_;
  ui::MainServices mainServices_;
  ui::MainView view_;
  std::optional<midi::DeviceType> rowsOf_;
  std::map<ui::SettingsRowId, int> shown_;
  std::vector<std::unique_ptr<Dialog>> dialogs_;
  core::SubscriptionBag rowFollowers_;
  std::unique_ptr<ui::SettingsPanelState> settings_;
  std::unique_ptr<ui::SoundPadPanelState> soundPad_;
  std::unique_ptr<ui::MainState> main_;
};

}  // namespace episodes
