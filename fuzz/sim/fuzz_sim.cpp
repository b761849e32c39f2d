// The device simulator as mirel-sim runs it: one device (sim::Session: SysExAssembler,
// the Responder's dispatch and request readers, the Device) fed any blocks the editor
// might send, while the user types commands and runs scripts (parseScript,
// CommandScheduler, CommandInterpreter) and time passes; its card may hold a file of
// any WAV header.
//
// Input: records (support/records.h); kind % 7 is the action:
//   0  a block from the editor, one value per payload byte
//   1  a block of any values (payload: 2 bytes per value, signed; values outside
//      0–255 are garbage on the port)
//   2  time passes (payload: milliseconds ×3), running the commands that come due
//   3  a line typed on standard input (the payload)
//   4  a script (the payload), replacing the one before
//   5  a new device (payload byte 0 odd: a MirelMax; bytes 1–4: its firmware, taken
//      as printable ASCII); from byte 5 on, a file added to the built-in card: its
//      pad, its size ×4, the length n of its name, n bytes of name (any bytes, as a
//      folder may hold) and the start of the file, read as mirel-sim reads a card
//      folder (validUtf8, readWavHeader)
//   6  every stored setting that "settings" lists is set again with "set"
//
// Checked: every request the editor's blocks complete is framed, with 7-bit data and
// within the assembler's limit; while no garbage fault is on and no command sent raw
// bytes, everything the device sends is a whole SysEx message of 7-bit data that the
// editor reads; a script that does not parse names its line; each setting "settings"
// lists is accepted by "set", as its help promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"
#include "sim/control/command_interpreter.h"
#include "sim/control/command_scheduler.h"
#include "sim/control/script.h"
#include "sim/device/audio_file.h"
#include "sim/device/utf8_text.h"
#include "sim/responder/session.h"
#include "sim/responder/sysex_assembler.h"
#include "support/check.h"
#include "support/records.h"

namespace {

using fuzz_support::check;

constexpr sim::Millis kLongestRun = 60 * 60 * 1000;  // an hour of device time per input
constexpr std::string_view kEndOfSettings = "end of settings";

bool isSevenBitMessage(const midi::Message& m) {
  return m.size() >= 2 && m.front() == midi::kSysExStart && m.back() == midi::kSysExEnd &&
         std::all_of(m.begin() + 1, m.end() - 1, [](int b) { return b >= 0 && b <= 0x7F; });
}

// Whether the editor reads `m` as one of the device's messages.
bool editorReads(const midi::Message& m) {
  if (midi::AppSysEx::checkIdentityReply(m) || midi::SysEx::parseIdentityReply(m)) return true;
  if (!midi::AppSysEx::isSysExMsg(m)) return false;
  if (m[midi::kFunctionCodeOffset] == midi::FunctionCode::advPatchDataDumpRequest.code()) {
    return parameter::parseAdvPatchDataDumpReq(m).has_value();  // the device asks for the editor's version
  }
  return parameter::parseRespondence(m) || parameter::parseParameterChange(m) ||
         parameter::parseGlobalSettingDump(m) || parameter::parseAdvPatchDataDump(m) ||
         midi::parseSdCardRemainSend(m);
}

std::string textOf(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// One simulated device with mirel-sim's command machinery around it.
class Simulator {
 public:
  explicit Simulator(sim::DeviceConfig config = {}, sim::CardContents card = sim::builtInCardContents())
      : session_(std::move(config), std::move(card)) {}

  void receive(const midi::Message& block) {
    for (const midi::Message& m : requests_.feed(block)) {
      check(isSevenBitMessage(m), "a request is framed, with 7-bit data");
      check(m.size() <= sim::SysExAssembler::kMaxMessageBytes, "a request is within the limit");
    }
    scheduler_.received(block);
  }
  void wait(sim::Millis ms) { scheduler_.advanceTo(std::min(sim::laterBy(now(), ms), kLongestRun)); }
  void type(const std::string& line) {
    noteRawSends(line);
    (void)scheduler_.typed(line);
  }
  void runScript(std::string_view text) {
    std::string error;
    auto script = sim::parseScript(text, error);
    if (!script) {
      check(error.rfind("line ", 0) == 0, "a script error names its line");
      return;
    }
    for (const auto& line : *script) noteRawSends(line.command);
    scheduler_.setScript(std::move(*script));
  }

  // Every line "settings" lists is the arguments of a "set" that the device takes.
  // The device refuses some settings while it records or has no usable card, so it is
  // brought to rest with a usable card first.
  void setEverySettingAgain() {
    if (scheduler_.stopped()) return;
    (void)commands_.execute("record stop");
    (void)commands_.execute("sd remove");
    (void)commands_.execute("sd insert usable");
    const sim::CommandResult listed = commands_.execute("settings");
    check(listed.ok, "settings lists");
    std::string_view rest = listed.text;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      const std::string line(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      if (line == kEndOfSettings) continue;
      const sim::CommandResult set = commands_.execute("set " + line);
      if (!set.ok) std::fprintf(stderr, "set %s: %s\n", line.c_str(), set.text.c_str());
      check(set.ok, "a listed setting is accepted by set");
    }
  }

  // What the device sent since the last call must be whole messages the editor reads,
  // unless it was told to send garbage or raw bytes.
  void checkSent() {
    const auto sent = session_.takeSent();
    if (rawSends_ || session_.responder().faults().garbage != sim::Garbage::none) return;
    for (const midi::Message& m : sent) {
      check(isSevenBitMessage(m), "the device sends whole messages of 7-bit data");
      check(editorReads(m), "the editor reads every message the device sends");
    }
  }

 private:
  sim::Millis now() { return session_.responder().now(); }
  void noteRawSends(std::string_view command) {
    if (command.find("send") != std::string_view::npos) rawSends_ = true;
  }

  sim::Session session_;
  sim::CommandInterpreter commands_{session_.device(), session_.responder()};
  std::ostringstream out_;
  sim::CommandScheduler scheduler_{session_.responder(), commands_, out_};
  sim::SysExAssembler requests_;  // the editor's requests, as the responder reassembles them
  bool rawSends_ = false;
};

std::unique_ptr<Simulator> newSimulator(const fuzz_support::Record& record) {
  sim::DeviceConfig config;
  if (record.number(0, 1) % 2 == 1) config.model = midi::DeviceType::mirelMax;
  if (record.payload.size() >= 5) {
    // Printable ASCII, as mirel-sim takes a firmware version.
    std::string firmware;
    for (const std::uint8_t b : record.payload.subspan(1, 4)) firmware.push_back(static_cast<char>(0x21 + b % 94));
    config.firmware = firmware;
  }
  sim::CardContents card = sim::builtInCardContents();
  if (record.payload.size() > 10) {
    // As mirel-sim reads a card folder: a file whose header does not read is of an
    // unsupported sample format, a name that is not UTF-8 shows U+FFFD.
    const std::uint64_t fileSize = record.number(6, 4);
    const auto name = record.rest(11).first(std::min<std::size_t>(record.number(10, 1), record.rest(11).size()));
    sim::AudioFile file = sim::readWavHeader(record.rest(11 + name.size()), fileSize)
                              .value_or(sim::AudioFile{{}, 0, 0, false, 0, 0, fileSize});
    file.name = sim::validUtf8(textOf(name));
    card.pads[record.number(5, 1) % sim::kPadCount].push_back(file);
  }
  return std::make_unique<Simulator>(std::move(config), std::move(card));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto simulator = std::make_unique<Simulator>();
  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    switch (record->kind % 7) {
      case 0:
        simulator->receive(midi::Message(record->payload.begin(), record->payload.end()));
        break;
      case 1: {
        midi::Message block;
        for (std::size_t i = 0; i + 1 < record->payload.size(); i += 2) {
          block.push_back(static_cast<std::int16_t>(record->number(i, 2)));
        }
        simulator->receive(block);
        break;
      }
      case 2:
        simulator->wait(static_cast<sim::Millis>(record->number(0, 3)));
        break;
      case 3:
        simulator->type(textOf(record->payload));
        break;
      case 4:
        simulator->runScript(textOf(record->payload));
        break;
      case 5:
        simulator = newSimulator(*record);
        break;
      default:
        simulator->setEverySettingAgain();
        break;
    }
    simulator->checkSent();
  }
  return 0;
}
