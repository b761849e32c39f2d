#include "ui/midi_cc_mapping/midi_cc_mapping_state.h"

#include "core/log.h"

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
  // Handed over at once; the service logs a message that could not be sent.
  mapping_.update(number, position);
}

void MidiCCMappingDialogState::setDefault() {
  // The default list itself arrives through the service's list; the service logs a
  // failure, and the user is told while the dialog is open.
  requests_.add(mapping_.setDefault().listen([](const core::Unit&) {},
                                             [this](const core::Error&) { defaultFailed_.add(core::Unit{}); }));
}

void MidiCCMappingDialogState::cancel() { mapping_.reset(); }

void MidiCCMappingDialogState::accept() { history_.recordMidiCcMap(opened_); }

}  // namespace ui
