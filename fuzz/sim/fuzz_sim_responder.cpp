// The simulated device's side of the protocol (sim::Session: SysExAssembler, the
// Responder's dispatch, the request readers of device_messages, the Device behind
// them) on any blocks the editor might send, with time passing, the cable pulled and
// the faults of a misbehaving device.
//
// Input: records (support/records.h); kind % 6 is the action:
//   0  a block from the editor, one value per payload byte
//   1  a block of any values (payload: 2 bytes per value, signed; values outside
//      0–255 are garbage on the port)
//   2  time passes (payload: milliseconds ×3)
//   3  the cable is pulled (payload byte 0 even) or plugged in again
//   4  the faults (payload bytes: silent, identity from attempt, delay, drop every,
//      garbage kind, foreign identity)
//   5  a new device (payload byte 0 odd: a MirelMax; bytes 1–4: its firmware, taken
//      as printable ASCII)
//
// Checked: every message the editor's requests complete is framed with 7-bit data and
// within the assembler's limit; without garbage faults, everything the device sends is
// a whole SysEx message of 7-bit data, and every one of the device's own messages is
// one the editor reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"
#include "sim/responder/session.h"
#include "sim/responder/sysex_assembler.h"
#include "support/check.h"
#include "support/records.h"

namespace {

using fuzz_support::check;

constexpr sim::Millis kLongestWait = 10 * 60 * 1000;  // per record: ten minutes of device time

bool isSevenBitMessage(const midi::Message& m) {
  return m.size() >= 2 && m.front() == midi::kSysExStart && m.back() == midi::kSysExEnd &&
         std::all_of(m.begin() + 1, m.end() - 1, [](int b) { return b >= 0 && b <= 0x7F; });
}

// Whether the editor reads `m` as one of the device's messages.
bool editorReads(const midi::Message& m) {
  if (midi::AppSysEx::checkIdentityReply(m) || midi::SysEx::parseIdentityReply(m)) return true;
  if (!midi::AppSysEx::isSysExMsg(m)) return false;
  const int function = m[midi::kFunctionCodeOffset];
  if (function == midi::FunctionCode::advPatchDataDumpRequest.code()) {
    return parameter::parseAdvPatchDataDumpReq(m).has_value();  // the device asks for the editor's version
  }
  return parameter::parseRespondence(m) || parameter::parseParameterChange(m) ||
         parameter::parseGlobalSettingDump(m) || parameter::parseAdvPatchDataDump(m) ||
         midi::parseSdCardRemainSend(m);
}

void checkSent(sim::Session& session, const std::vector<midi::Message>& sent) {
  if (session.responder().faults().garbage != sim::Garbage::none) return;
  for (const midi::Message& m : sent) {
    check(isSevenBitMessage(m), "the device sends whole messages of 7-bit data");
    check(editorReads(m), "the editor reads every message the device sends");
  }
}

std::unique_ptr<sim::Session> newSession(const fuzz_support::Record& record) {
  sim::DeviceConfig config;
  if (record.number(0, 1) % 2 == 1) config.model = midi::DeviceType::mirelMax;
  if (record.payload.size() >= 5) {
    // Printable ASCII, as mirel-sim takes a firmware version.
    std::string firmware;
    for (const std::uint8_t b : record.payload.subspan(1, 4)) firmware.push_back(static_cast<char>(0x21 + b % 94));
    config.firmware = firmware;
  }
  return std::make_unique<sim::Session>(std::move(config));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto session = std::make_unique<sim::Session>();
  sim::SysExAssembler requests;  // what the responder's own assembler sees
  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    std::vector<midi::Message> sent;
    switch (record->kind % 6) {
      case 0:
      case 1: {
        midi::Message block;
        if (record->kind % 6 == 0) {
          block.assign(record->payload.begin(), record->payload.end());
        } else {
          for (std::size_t i = 0; i + 1 < record->payload.size(); i += 2) {
            block.push_back(static_cast<std::int16_t>(record->number(i, 2)));
          }
        }
        for (const midi::Message& m : requests.feed(block)) {
          check(isSevenBitMessage(m), "a request is framed, with 7-bit data");
          check(m.size() <= sim::SysExAssembler::kMaxMessageBytes, "a request is within the limit");
        }
        sent = session->receive(block);
        break;
      }
      case 2:
        sent = session->advance(static_cast<sim::Millis>(std::min<std::uint64_t>(record->number(0, 3), kLongestWait)));
        break;
      case 3:
        if (record->number(0, 1) % 2 == 0) {
          session->responder().unplug();
        } else {
          session->responder().replug();
        }
        sent = session->takeSent();
        break;
      case 4: {
        sim::Faults& faults = session->responder().faults();
        faults.silent = record->number(0, 1) % 2 == 1;
        faults.identityFromAttempt = static_cast<int>(record->number(1, 1) % 8);
        faults.replyDelayMs = static_cast<sim::Millis>(record->number(2, 1) * 10);
        faults.dropEvery = static_cast<int>(record->number(3, 1) % 5);
        faults.garbage = static_cast<sim::Garbage>(record->number(4, 1) % 4);
        faults.foreignIdentity = record->number(5, 1) % 2 == 1;
        break;
      }
      default:
        session = newSession(*record);
        requests.reset();
        break;
    }
    checkSent(*session, sent);
  }
  return 0;
}
