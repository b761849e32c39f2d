/*
 * Answers incoming MIDI blocks for the device and turns device events into outgoing messages.
 * receive() assembles blocks into messages, dispatch() picks the action, and apply() maps a parsed
 * parameter change to a Device call whose Outcome decides the acknowledgement. Events raised while
 * a message is being handled wait in followUps_, so they leave after the direct reply. Replies and
 * events go through send(), which drops or delays, then deliver(), which may put garbage in front,
 * then transmit(). A generation number stops delayed messages from crossing a loss of the ports.
 */
#include "sim/responder/responder.h"

#include <algorithm>
#include <type_traits>

#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/parameter_change.h"
#include "sim/responder/device_messages.h"

namespace sim {
namespace {

using parameter::AdvPatchDataType;
using parameter::ParameterChange;
using parameter::ParameterType;

constexpr int kForeignManufacturerId = 0x41;
constexpr int kSdCardRequest = 0x01;

// Gathers several lambdas into one visitor, so std::visit picks the one that takes the current
// alternative. An alternative that no lambda accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

midi::Bytes withPad(int pad, const midi::FileName& name) {
  midi::Bytes data{pad};
  const midi::Bytes block = name.build();
  data.insert(data.end(), block.begin(), block.end());
  return data;
}

midi::FileName assignedFileName(const Device& device, int pad) {
  const auto index = device.assignedIndex(pad);
  // A pad without a file still gets a reply, with the empty name block. Otherwise the assigned
  // index must lie inside the pad's file list, since it is used unchecked.
  if (!index) return midi::FileName::empty();
  return buildFileName(*index, device.files(pad)[static_cast<std::size_t>(*index)].name);
}

Outcome apply(Device& device, const ParameterChange& change) {
  const ParameterType type = change.parameterType();
  return std::visit(
      Overloaded{
          [&](const parameter::DateTimeData& d) {
            return device.setDateTime(d.year(), d.month(), d.day(), d.hour(), d.minute(), d.second());
          },
          [&](const parameter::CommonSettingData& d) { return device.changeSetting(type, std::nullopt, d.value()); },
          [&](const parameter::ChannelSettingData& d) { return device.changeSetting(type, d.channel(), d.value()); },
          [&](const parameter::CommonCommandData&) {
            // Only these two commands are carried out here; every other value-less command is
            // refused.
            if (type == ParameterType::factoryReset) return device.requestFactoryReset();
            if (type == ParameterType::keepAlive) return device.keepAlive();
            return Outcome::refused;
          },
          [&](const parameter::SoundPadAssignFileNameData& d) {
            const midi::FileName& f = d.fileName();
            // Both index halves at 0x7F mean "no file" and clear the pad. Any other pair is an
            // index, high half first: 2, 44 is file 300.
            if (f.indexHigh() == 0x7F && f.indexLow() == 0x7F) return device.assignFile(d.padNumber(), std::nullopt);
            return device.assignFile(d.padNumber(), FileRef{f.indexHigh() * 128 + f.indexLow(), f.name()});
          },
          [&](const parameter::MidiCCNumberData& d) { return device.setMidiCcNumbers(d.numbers()); },
          [&](const parameter::SoundPadMidiNoteData& d) {
            return device.setMidiNote(d.padNumber(), d.midiNote(), d.notMapped());
          },
          [&](const parameter::EfxParamData& d) {
            return device.setEfxParam(d.efxNumber(), d.paramNumber(), d.value());
          },
          [&](const parameter::AuxPrePostData& d) { return device.setAuxPrePost(d.channel(), d.bus(), d.state()); },
          [&](const parameter::DialogYesNoData&) { return Outcome::refused; },
      },
      change.data());
}

}  // namespace

Responder::Responder(Device& device) : device_(device) {
  device_.setOnEvent([this](const DeviceEvent& event) { onDeviceEvent(event); });
}

// The device's callback holds a pointer to this object, so it has to be removed before the object
// goes away.
Responder::~Responder() { device_.setOnEvent(nullptr); }

void Responder::receive(std::span<const int> block) {
  if (!portsPresent()) return;
  // Traffic is reported before the silent check, so a silent device still shows what it was sent.
  if (onTraffic_) onTraffic_(Direction::in, midi::Message(block.begin(), block.end()));
  if (faults_.silent) return;
  for (const auto& message : assembler_.feed(block)) {
    // A fault or an event may have taken the ports away meanwhile.
    if (!portsPresent() || faults_.silent) break;
    handle(message);
  }
}

void Responder::handle(const midi::Message& message) {
  handling_ = true;
  dispatch(message);
  handling_ = false;
  // The waiting messages are taken out only after handling_ is cleared, so an event raised while
  // they are being sent goes out directly and does not alter the list being walked.
  std::vector<midi::Message> followUps = std::move(followUps_);
  followUps_.clear();
  for (const auto& m : followUps) send(m);
}

void Responder::dispatch(const midi::Message& m) {
  if (isIdentityRequest(m)) {
    ++identityRequests_;
    // With identityFromAttempt at 3, the first two requests get no answer and the third does; 0 or
    // 1 answers from the first. The count starts again when the ports come back.
    if (identityRequests_ < faults_.identityFromAttempt) return;
    send(buildIdentityReply(device_.model(), device_.firmware(),
                            faults_.foreignIdentity ? kForeignManufacturerId : midi::kManufacturerId));
    // The version request follows the identity reply at once; the editor's report comes back
    // through the advPatchDataDump branch below.
    send(buildAppVersionRequest());
    return;
  }
  if (!midi::AppSysEx::isSysExMsg(m)) return;
  const int function = m[midi::kFunctionCodeOffset];
  if (function == midi::FunctionCode::globalSettingDumpRequest.code()) {
    send(buildGlobalSettingDump(device_));
  } else if (function == midi::FunctionCode::parameterChange.code()) {
    handleParameterChange(m);
  } else if (function == midi::FunctionCode::advPatchDataDump.code()) {
    // A dump that is not a well-formed version report is ignored without a refusal.
    if (const auto version = parseAppVersionReport(m)) {
      reply(device_.reportAppVersion(*version), ParameterType::appVersion);
    }
  } else if (function == midi::FunctionCode::advPatchDataDumpRequest.code()) {
    handleDumpRequest(m);
  } else if (function == midi::FunctionCode::recorderEditorMessage.code()) {
    if (m.size() >= 7 && m[midi::kSubTypeOffset] == kSdCardRequest) {
      const SdCardStatus sd = device_.sdCard();
      send(buildSdCardRemainSend(midi::SdCardRemainSend(sd.status, sd.hours, sd.minutes, sd.seconds,
                                                        encodeCapacity(sd.usedBytes),
                                                        encodeCapacity(sd.totalBytes))));
    }
  }
}

void Responder::handleParameterChange(const midi::Message& m) {
  // Below 7 bytes there is no room for header, type and end byte. Unlike a bad dump request, a bad
  // parameter change is answered with a refusal.
  if (m.size() < 7) {
    reply(Outcome::refused, ParameterType::errorRes);
    return;
  }
  // Dialog answers must be tried first, because apply() refuses them when they arrive as an
  // ordinary parameter change.
  if (const auto answer = parseDialogYesNo(m)) {
    reply(device_.answer((*answer)[0], (*answer)[1]), ParameterType::dialogYesNo);
  } else if (const auto change = parameter::parseParameterChange(m)) {
    reply(apply(device_, *change), change->parameterType());
  } else {
    reply(Outcome::refused, ParameterType::errorRes);
  }
}

void Responder::handleDumpRequest(const midi::Message& m) {
  // Requests that are too short, unknown or out of range get no reply at all.
  if (m.size() < 7) return;
  const auto type = AdvPatchDataType::from(m[midi::kSubTypeOffset]);
  if (!type) return;
  const auto padAt6 = [&]() -> std::optional<int> {
    // Eight bytes are needed because in a message of seven, m[6] is already the end byte.
    if (m.size() < 8 || m[6] < 0 || m[6] >= kPadCount) return std::nullopt;
    return m[6];
  };
  if (*type == AdvPatchDataType::fileNum) {
    if (const auto pad = padAt6()) {
      const int count = static_cast<int>(device_.files(*pad).size());
      // The file count goes high half first, the reverse of the byte count in the setting dump:
      // 300 files are sent as 2, 44.
      send(buildAdvPatchDataDump(*type, {*pad, (count >> 7) & 0x7F, count & 0x7F}));
    }
  } else if (*type == AdvPatchDataType::fileName) {
    const auto pad = padAt6();
    if (!pad || m.size() < 10) return;
    // The index uses the same order, so 2, 44 asks for entry 300, which exists only if the pad has
    // at least 301 files.
    const int index = m[7] * 128 + m[8];
    const auto files = device_.files(*pad);
    if (index >= static_cast<int>(files.size())) return;
    send(buildAdvPatchDataDump(*type, withPad(*pad, buildFileName(index, files[static_cast<std::size_t>(index)].name))));
  } else if (*type == AdvPatchDataType::assignFileName) {
    if (const auto pad = padAt6()) send(buildAdvPatchDataDump(*type, withPad(*pad, assignedFileName(device_, *pad))));
  } else if (*type == AdvPatchDataType::midiCCNumberDefault) {
    send(buildAdvPatchDataDump(*type, device_.midiCcDefaults()));
  }
}

// A refusal carries errorRes in place of the parameter's own type. An outcome that is neither
// accepted nor refused sends nothing from here.
void Responder::reply(Outcome outcome, ParameterType type) {
  if (outcome == Outcome::accepted) send(buildRespondence(type));
  if (outcome == Outcome::refused) send(buildRespondence(ParameterType::errorRes));
}

// The message is built when the event arrives, even if it then waits in followUps_, so it shows
// the device state of that moment. Several events say only what changed, and the current value is
// read from the device.
void Responder::onDeviceEvent(const DeviceEvent& deviceEvent) {
  const auto message = std::visit(
      Overloaded{
          [&](const event::SettingChanged& e) -> std::optional<midi::Message> {
            if (e.channel) return buildParameterChange(ParameterChange(e.type, parameter::ChannelSettingData(*e.channel, e.value)));
            return buildParameterChange(ParameterChange(e.type, parameter::CommonSettingData(e.value)));
          },
          [&](const event::FileAssigned& e) -> std::optional<midi::Message> {
            return buildParameterChange(ParameterChange(
                ParameterType::soundPadAssignFileName,
                parameter::SoundPadAssignFileNameData(e.pad, assignedFileName(device_, e.pad))));
          },
          [&](const event::MidiNoteChanged& e) -> std::optional<midi::Message> {
            const MidiNote note = device_.midiNotes()[static_cast<std::size_t>(e.pad)];
            return buildParameterChange(ParameterChange(
                ParameterType::soundPadMidiNote, parameter::SoundPadMidiNoteData(e.pad, note.note, note.notMapped ? 1 : 0)));
          },
          [&](const event::MidiCcNumbersChanged&) -> std::optional<midi::Message> {
            return buildParameterChange(
                ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(device_.midiCcNumbers())));
          },
          [&](const event::EfxParamChanged& e) -> std::optional<midi::Message> {
            const int value = device_.efxParams()[static_cast<std::size_t>(e.position)];
            // The position unpacks into effect and parameter: 7 is effect 3, parameter 1. The
            // value is split low half first, so 150 becomes 22, 1.
            const parameter::EfxParamData data(e.position / 2, e.position % 2, value & 0x7F, (value >> 7) & 0x7F);
            if (e.report == Report::parameterChange) return buildParameterChange(ParameterChange(ParameterType::efxParam, data));
            return buildAdvPatchDataDump(AdvPatchDataType::efxParam, data.build());
          },
          [&](const event::AuxPrePostChanged& e) -> std::optional<midi::Message> {
            const int state = device_.auxPrePost()[static_cast<std::size_t>(e.bus)][static_cast<std::size_t>(e.channel)];
            const parameter::AuxPrePostData data(e.channel, e.bus, state);
            if (e.report == Report::parameterChange) return buildParameterChange(ParameterChange(ParameterType::auxPrePost, data));
            return buildAdvPatchDataDump(AdvPatchDataType::auxPrePost, data.build());
          },
          [&](const event::PadStateChanged& e) -> std::optional<midi::Message> {
            return buildAdvPatchDataDump(AdvPatchDataType::soundPadState, {e.pad, e.playing ? 1 : 0});
          },
          [&](const event::ErrorRaised& e) -> std::optional<midi::Message> {
            return buildParameterChange(ParameterChange(ParameterType::error, parameter::CommonSettingData(e.code)));
          },
          [&](const event::CardInsertionChanged& e) -> std::optional<midi::Message> {
            return buildAdvPatchDataDump(AdvPatchDataType::sdInsertedState, {e.inserted ? 1 : 0});
          },
          [&](const event::TestTimeEstimated& e) -> std::optional<midi::Message> {
            return buildAdvPatchDataDump(AdvPatchDataType::sdFullTestTime, {e.hours, e.minutes});
          },
          [&](const event::TestProgressed& e) -> std::optional<midi::Message> {
            const auto type = e.test == SdTest::quick ? AdvPatchDataType::sdQuickTestProgress
                                                      : AdvPatchDataType::sdFullTestProgress;
            return buildAdvPatchDataDump(type, {e.value, e.average, e.max});
          },
          [&](const event::TestFinished& e) -> std::optional<midi::Message> {
            const auto type = e.test == SdTest::quick ? AdvPatchDataType::sdQuickTestResult
                                                      : AdvPatchDataType::sdFullTestResult;
            return buildAdvPatchDataDump(type, {e.passed ? 1 : 0});
          },
          [&](const event::SettingsConfirmed&) -> std::optional<midi::Message> {
            return buildGlobalSettingDump(device_);
          },
          [&](const event::AnswerCompleted&) -> std::optional<midi::Message> {
            return buildRespondence(ParameterType::dialogYesNo);
          },
          [&](const event::UsbAudioRestart& e) -> std::optional<midi::Message> {
            // Only the restart flag changes; unplugged_ is passed through, so the end of a USB
            // restart does not plug in a cable that was pulled meanwhile.
            setPorts(unplugged_, !e.portsBack);
            return std::nullopt;
          },
      },
      deviceEvent);
  if (!message) return;
  if (handling_) {
    followUps_.push_back(*message);
  } else {
    send(*message);
  }
}

void Responder::send(const midi::Message& message) {
  if (!portsPresent() || faults_.silent) return;
  ++offered_;
  // Counts every message offered while the ports are there, replies and events alike: with
  // dropEvery at 3, the third, sixth and ninth are lost. A dropped message does not move
  // lastDepartureAt_.
  if (faults_.dropEvery > 0 && offered_ % faults_.dropEvery == 0) return;
  // Order kept: a message never leaves before one sent earlier, also when the delay
  // has just been shortened.
  const Millis at = std::max(device_.now() + faults_.replyDelayMs, lastDepartureAt_);
  // Example: a message sent at 1000 with a delay of 50 leaves at 1050. If the delay falls to 0 at
  // 1010, the next one also waits until 1050, and Timeline runs equal due times in scheduling
  // order.
  if (at > device_.now()) {
    lastDepartureAt_ = at;
    device_.clock().after(at - device_.now(), [this, message, generation = portsGeneration_] {
      // The ports may have gone and come back during the delay, which the check in deliver()
      // cannot notice; the changed generation reveals it.
      if (generation == portsGeneration_) deliver(message);
    });
  } else {
    deliver(message);
  }
}

void Responder::deliver(const midi::Message& message) {
  // Checked again because the ports or the silent fault may have changed since send() scheduled
  // this.
  if (!portsPresent() || faults_.silent) return;
  if (faults_.garbage != Garbage::none) transmit(garbageBlock());
  transmit(message);
}

void Responder::transmit(const midi::Message& block) {
  if (onTraffic_) onTraffic_(Direction::out, block);
  if (onSend_) onSend_(block);
}

midi::Message Responder::garbageBlock() {
  const int turn = garbageTurn_++;
  switch (faults_.garbage) {
    case Garbage::strayBytes:
      // The first byte runs from 0x11 to 0x70, so all three stay below 0x80 and form data bytes
      // without a status byte.
      return {0x11 + turn % 0x60, 0x55, 0x7F};
    case Garbage::shortMessages: {
      static const std::vector<midi::Message> kShort{
          {0x90, 0x3C, 0x64}, {0xF8}, {0xB0, 0x07, 0x64}, {0xFE}, {0x80, 0x3C, 0x00}, {0xC0, 0x05}, {0xE0, 0x00, 0x40}};
      return kShort[static_cast<std::size_t>(turn) % kShort.size()];
    }
    case Garbage::unterminatedSysEx:
      // With no end byte, the SysEx is still open when the real message starts. The last byte
      // cycles through the pad numbers.
      return {0xF0, 0x52, 0x00, 0x00, 0x45, 0x03, turn % kPadCount};
    case Garbage::none:
      break;
  }
  return {};
}

void Responder::sendRaw(const midi::Message& block) {
  // Skips the silent, drop, delay and garbage faults, so a raw block can overtake messages still
  // waiting on the clock.
  if (portsPresent()) transmit(block);
}

void Responder::sendUnterminatedSysEx() { sendRaw({0xF0, 0x52, 0x00, 0x00, 0x31, 0x10}); }

void Responder::unplug() { setPorts(true, usbRestarting_); }

void Responder::replug() { setPorts(false, usbRestarting_); }

void Responder::setPorts(bool unplugged, bool usbRestarting) {
  const bool before = portsPresent();
  unplugged_ = unplugged;
  usbRestarting_ = usbRestarting;
  const bool after = portsPresent();
  // Both flags are stored first, but the steps below run only when the presence of the ports
  // really changes, so a repeated unplug has no further effect.
  if (before == after) return;
  // Drops a half-received SysEx, so its start cannot join bytes from the next connection.
  assembler_.reset();
  if (after) identityRequests_ = 0;
  if (!after) {
    ++portsGeneration_;  // what was on its way is lost
    // Otherwise the first messages after a reconnect would queue behind departures that no longer
    // take place.
    lastDepartureAt_ = 0;
  }
  // Called last, so the listener finds flags, counters and assembler already in their new state.
  if (onPortsChanged_) onPortsChanged_(after);
}

}  // namespace sim
