#include "ui/midi_cc_mapping/midi_cc_mapping_state.h"

#include "core/log.h"
#include "core/log_failure.h"

namespace ui {

MidiCCMappingDialogState::MidiCCMappingDialogState(providers::MidiCCMappingService& mapping,
                                                   providers::DeviceInitializationService& initialization,
                                                   providers::EditHistoryService& history)
    : mapping_(mapping),
      history_(history),
      opened_(mapping.data().value()),
      view_(midiCCMappingView(mapping.data().value(), initialization.deviceType().value())) {
  mapping_.storeTemporarily();
  const auto onError = [](const core::Error& e) { core::log("Following the MIDI CC mapping failed: " + e.message); };
  subscriptions_.add(core::combineLatest<std::vector<int>, midi::DeviceType>(
                         mapping_.data(), initialization.deviceType(), midiCCMappingView)
                         .listen([this](const MidiCCMappingView& view) { view_.add(view); }, onError));
}

void MidiCCMappingDialogState::pick(int position, int number) {
  // Handed over at once (the whole list, defaults included); the service logs a
  // message that could not be sent.
  defaultsUnsent_ = false;
  const std::vector<int>& numbers = mapping_.data().value();
  if (position >= 0 && static_cast<std::size_t>(position) < numbers.size())
    notice_.add(midiCCTakenText(numbers, view_.value().type, position, number));
  mapping_.update(number, position);
}

void MidiCCMappingDialogState::setDefault() {
  notice_.add({});
  // The default list itself arrives through the service's list; the service logs a
  // failure, and the user is told while the dialog is open.
  requests_.add(mapping_.setDefault().listen([this](const core::Unit&) { defaultsUnsent_ = true; },
                                             [this](const core::Error&) { defaultFailed_.add(core::Unit{}); }));
}

void MidiCCMappingDialogState::cancel() {
  defaultsUnsent_ = false;
  mapping_.reset();
}

void MidiCCMappingDialogState::accept() {
  if (defaultsUnsent_) {
    defaultsUnsent_ = false;
    core::launchLogged(mapping_.update(mapping_.data().value()), "Sending the default MIDI CC mapping");
  }
  history_.recordMidiCcMap(opened_);
}

}  // namespace ui
