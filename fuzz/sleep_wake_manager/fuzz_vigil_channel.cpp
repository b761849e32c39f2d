// The sleep/wake plug-in (vigil) through its registrar, as the editor's host drives it,
// with the fake power notifications: any calls on its channel (and on one it does not
// serve), interleaved with power events, refused registrations, time and the
// registrar going away.
//
// Input: records (support/records.h); kind % 6 is the action:
//   0  a call on sleep_wake_manager/notification_event, the payload as is
//   1  a call on a channel vigil does not serve, the payload as is
//   2  the system reports a power event (payload: the event type ×4; shorter
//      payloads pick suspend, resume, automatic resume or another type by byte 0)
//   3  later registrations are refused (payload byte 0 odd) or granted
//   4  time passes (payload: milliseconds ×2)
//   5  the loop runs; with payload byte 0 odd, the registrar is destroyed first
//
// Checked: every call answered exactly once with a readable envelope (listen succeeds,
// cancel succeeds or says nothing listened, anything else is not implemented); every
// event is 1 or 2, answers a suspend or an automatic resume the system reported, and
// arrives only while the application listens.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "sleep_wake_manager/channel_names.h"
#include "sleep_wake_manager/native/backends/fake/fake_power_notifications.h"
#include "sleep_wake_manager/native/power_notifications.h"
#include "sleep_wake_manager/native/vigil.h"
#include "support/check.h"
#include "support/plugin_host.h"
#include "support/records.h"

namespace {

using fuzz_support::Bytes;
using fuzz_support::check;
using fuzz_support::MethodReply;
using fuzz_support::Value;
using sleep_wake_manager::kNotificationEventChannel;
using Kind = MethodReply::Kind;

// What the application has seen so far.
struct AppView {
  bool listening = false;  // the last listen or cancel answered was a listen
  int suspends = 0;        // reported by the system
  int resumes = 0;
  int sleepEvents = 0;     // received
  int wakeEvents = 0;
};

void checkAnswer(AppView& app, const fuzz_support::PluginHost& host, const std::string& channel,
                 const Bytes& message, const MethodReply& reply) {
  if (!host.registered()) {
    app.listening = false;
    return;
  }
  const auto call = channels::decodeMethodCall(message);
  const std::string method = call.ok() && channel == kNotificationEventChannel ? call.value().method : "";
  if (method == "listen") {
    check(reply == MethodReply{Kind::success, Value(), {}}, "listen succeeds");
    app.listening = true;
  } else if (method == "cancel") {
    if (reply.kind == Kind::success) {
      check(app.listening, "a cancel succeeds only while listening");
      app.listening = false;
    } else {
      check(reply.kind == Kind::error && reply.error.code == "error" && !app.listening,
            "a cancel without a listen says so");
    }
  } else {
    check(reply.kind == Kind::notImplemented, "only listen and cancel");
  }
}

void checkEvent(AppView& app, const MethodReply& event) {
  check(event.kind == Kind::success, "a power event is a success event");
  check(app.listening, "events come only while the application listens");
  const auto* code = event.result.get<std::int32_t>();
  check(code != nullptr && (*code == sleep_wake_manager::kEventSleep || *code == sleep_wake_manager::kEventWake),
        "sleep or wake");
  if (*code == sleep_wake_manager::kEventSleep) check(++app.sleepEvents <= app.suspends, "a sleep follows a suspend");
  if (*code == sleep_wake_manager::kEventWake) check(++app.wakeEvents <= app.resumes, "a wake follows a resume");
}

std::uint32_t powerEventType(const fuzz_support::Record& record) {
  using namespace sleep_wake_manager;
  if (record.payload.size() >= 4) return static_cast<std::uint32_t>(record.number(0, 4));
  static constexpr std::uint32_t kTypes[] = {kPowerEventSuspend, kPowerEventResumeAutomatic, kPowerEventResumeSuspend,
                                             10};
  return kTypes[record.number(0, 1) % std::size(kTypes)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AppView app;
  auto power = std::make_shared<sleep_wake_manager::FakePowerNotifications>();
  fuzz_support::PluginHost host("vigil");
  sleep_wake_manager::Vigil::RegisterWithRegistrar(&host.registrar(), power);
  host.collect(kNotificationEventChannel, [&app](const MethodReply& event) { checkEvent(app, event); });

  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    switch (record->kind % 6) {
      case 0:
      case 1: {
        const std::string channel = record->kind % 6 == 0 ? kNotificationEventChannel : "sleep_wake_manager/other";
        const Bytes message(record->payload.begin(), record->payload.end());
        host.call(channel, message, [&app, &host, channel, message](const MethodReply& reply) {
          checkAnswer(app, host, channel, message, reply);
        });
        break;
      }
      case 2: {
        const std::uint32_t type = powerEventType(*record);
        if (power->activeRegistrations() > 0) {
          app.suspends += type == sleep_wake_manager::kPowerEventSuspend;
          app.resumes += type == sleep_wake_manager::kPowerEventResumeAutomatic;
        }
        power->emit(type);
        break;
      }
      case 3:
        power->refuseRegistrations(record->number(0, 1) % 2 == 1);
        break;
      case 4:
        host.wait(*record);
        break;
      default:
        host.runOrGoAway(*record);
        break;
    }
  }
  host.destroyRegistrar();
  check(power->activeRegistrations() == 0, "the registrar's end ends the registration");
  return 0;
}
