// The editor's clients of both plug-ins (PlatformChannelMidiConnection and
// MethodChannelSleepWakeManager) against a plug-in end that answers and sends whatever
// the input says: answers of any bytes, late or never (dropped), events of any bytes,
// the end of a stream, listeners that come and go.
//
// Input: records (support/records.h); kind % 9 is the action:
//   0  getMidiDevices (payload byte 0: the direction, even for input)
//   1  getMidiSystems
//   2  connect / disconnect / sendMessage (payload byte 0 % 3), handle id "Mirel
//      Editor", the message from payload byte 1 on
//   3  a listener of stream kind / 9 % 3 (notifications, messages, sleep/wake) comes,
//      or leaves when that stream has one (payload byte 0 odd)
//   4  the plug-in answers its oldest unanswered call with the payload as is
//   5  the plug-in drops its oldest unanswered call (the host answers it empty)
//   6  the plug-in sends the payload as is as an event on channel kind / 9 % 3
//   7  the loop runs
//   8  time passes (payload: milliseconds ×2)
//
// Checked: each call ends with exactly one value or one error, then done, and which of
// the two follows from the answer as the client's contract says; a value holds only
// what the answer held; events come only as the plug-in sent them.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/messenger.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "midi_connection/channel_names.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "sleep_wake_manager/channel_names.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "support/check.h"
#include "support/records.h"

namespace {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;
using fuzz_support::check;
using midi_connection::Direction;

constexpr std::size_t kActions = 9;
constexpr const char* kEventChannels[] = {midi_connection::kNotificationEventChannel,
                                          midi_connection::kMessageEventChannel,
                                          sleep_wake_manager::kNotificationEventChannel};

// One call of the editor and how it ended.
struct Call {
  std::string method;
  std::optional<Bytes> answer;  // what the plug-in answered (empty: dropped)
  int values = 0;
  int errors = 0;
  int dones = 0;
  bool ended() const { return values + errors == 1 && dones == 1; }
};

// The answer as a success, or none.
std::optional<Value> successOf(const Bytes& answer) {
  auto decoded = channels::decodeReply(answer);
  if (!decoded.ok() || decoded.value().kind != MethodReply::Kind::success) return std::nullopt;
  return decoded.value().result;
}

// Whether the client must yield a value (true) or an error (false) for `answer`.
bool yieldsValue(const Call& call) {
  const auto result = successOf(call.answer.value_or(Bytes{}));
  if (!result) return false;
  if (result->isNull()) return true;
  if (call.method == midi_connection::kGetMidiDevicesMethod || call.method == midi_connection::kGetMidiSystemsMethod) {
    return result->asList() != nullptr;
  }
  return result->asBool().has_value();
}

// The plug-in's end: keeps each call until the input answers or drops it.
struct PluginEnd {
  struct Pending {
    std::string channel;
    std::size_t call;  // index into calls for device_method, else none
    channels::Reply reply;
  };
  std::deque<Pending> pending;
  std::vector<Bytes> eventsSent;  // valid message events, as {handleId, msg}
};

struct Run {
  core::LogCapture quiet;
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  channels::Messenger messenger;
  PluginEnd plugin;
  std::vector<std::unique_ptr<Call>> calls;
  std::size_t methodMessages = 0;
  midi_connection::PlatformChannelMidiConnection midi{messenger.app()};
  sleep_wake_manager::MethodChannelSleepWakeManager sleepWake{messenger.app()};
  std::vector<core::Subscription> subscriptions;
  std::vector<core::Subscription> listeners[3];

  Run() {
    const auto keep = [this](const std::string& channel, bool methods) {
      messenger.plugins().setMessageHandler(channel, [this, channel, methods](Bytes, channels::Reply reply) {
        plugin.pending.push_back({channel, methods ? methodMessages++ : SIZE_MAX, std::move(reply)});
      });
    };
    keep(midi_connection::kDeviceMethodChannel, true);
    for (const char* channel : kEventChannels) keep(channel, false);
  }

  template <class T>
  void start(std::string method, core::Stream<T> stream, std::function<void(const T&, const Call&)> checkValue) {
    calls.push_back(std::make_unique<Call>(Call{std::move(method), std::nullopt}));
    Call* call = calls.back().get();
    subscriptions.push_back(stream.listen(
        [call, checkValue](const T& value) {
          ++call->values;
          check(call->answer.has_value() && yieldsValue(*call), "a value only for an answer that holds one");
          checkValue(value, *call);
        },
        [call](const core::Error&) {
          ++call->errors;
          check(!call->answer.has_value() || !yieldsValue(*call), "an error only for an answer that holds none");
        },
        [call] { ++call->dones; }));
  }

  // The plug-in answers nothing more: every call still open is answered empty, the
  // listeners leave, and the plug-in's end goes.
  void finish() {
    for (int round = 0; round < 2; ++round) {
      scheduler.runUntilIdle();
      while (!plugin.pending.empty()) answerOldest(std::nullopt);
      scheduler.runUntilIdle();
      for (auto& stream : listeners) stream.clear();
    }
    for (const char* channel : kEventChannels) messenger.plugins().setMessageHandler(channel, {});
    messenger.plugins().setMessageHandler(midi_connection::kDeviceMethodChannel, {});
    scheduler.runUntilIdle();
  }

  void answerOldest(std::optional<Bytes> answer) {
    if (plugin.pending.empty()) return;
    PluginEnd::Pending oldest = std::move(plugin.pending.front());
    plugin.pending.pop_front();
    if (oldest.call < calls.size()) calls[oldest.call]->answer = answer.value_or(Bytes{});
    if (answer) oldest.reply.send(std::move(*answer));
    // A dropped reply answers empty as it goes.
  }
};

void checkDevices(const std::vector<midi_connection::MidiDevice>& devices, const Call& call) {
  const auto result = successOf(*call.answer);
  const auto* list = result->asList();
  const std::size_t listed = list == nullptr ? 0 : static_cast<std::size_t>(std::count_if(
                                                       list->begin(), list->end(), [](const Value& entry) {
                                                         const Value* name = entry.find(midi_connection::kNameKey);
                                                         const Value* id = entry.find(midi_connection::kHandleIdKey);
                                                         return name && id && name->asText() && id->asText();
                                                       }));
  check(devices.size() == listed, "every port with a name and a handle id, and nothing else");
}

void checkSystems(const std::vector<std::string>& systems, const Call& call) {
  const auto result = successOf(*call.answer);
  const auto* list = result->asList();
  const std::size_t texts = list == nullptr ? 0 : static_cast<std::size_t>(std::count_if(
                                                      list->begin(), list->end(),
                                                      [](const Value& entry) { return entry.asText() != nullptr; }));
  check(systems.size() == texts, "every name, and nothing else");
}

void checkBool(const bool& value, const Call& call) {
  const auto result = successOf(*call.answer);
  check(value == result->asBool().value_or(false), "the plug-in's answer, null as false");
}

void toggleListener(Run& run, std::size_t stream, bool leave) {
  auto& listeners = run.listeners[stream];
  if (leave) {
    if (!listeners.empty()) listeners.pop_back();
    return;
  }
  if (stream == 0) {
    listeners.push_back(run.midi.getNotificationEventStream().listen([](const midi_connection::MidiNotification&) {}));
  } else if (stream == 1) {
    listeners.push_back(run.midi.getMessageEventStream().listen([&run](const midi_connection::MidiMessage& message) {
      const bool bytes = std::all_of(message.msg.begin(), message.msg.end(), [](int b) { return b >= 0 && b <= 255; });
      check(bytes, "a block is bytes");
      const Bytes block(message.msg.begin(), message.msg.end());
      check(std::find(run.plugin.eventsSent.begin(), run.plugin.eventsSent.end(), block) != run.plugin.eventsSent.end(),
            "a block the plug-in sent");
    }));
  } else {
    listeners.push_back(run.sleepWake.getNotificationEventStream().listen(
        [](const sleep_wake_manager::SleepWakeNotification&) {}));
  }
}

// Keeps the block of a message event that the client must pass on.
void noteEvent(Run& run, std::size_t channel, const Bytes& event) {
  if (channel != 1) return;
  const auto result = successOf(event);
  if (!result) return;
  const Value* handleId = result->find(midi_connection::kHandleIdKey);
  const Value* msg = result->find(midi_connection::kMsgKey);
  if (handleId && handleId->asText() && msg && msg->asBytes()) run.plugin.eventsSent.push_back(*msg->asBytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run;
  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    const std::size_t pick = record->kind / kActions;
    switch (record->kind % kActions) {
      case 0: {
        const Direction direction = record->number(0, 1) % 2 == 0 ? Direction::input : Direction::output;
        run.start<std::vector<midi_connection::MidiDevice>>(midi_connection::kGetMidiDevicesMethod,
                                                            run.midi.getMidiDevices(direction), checkDevices);
        break;
      }
      case 1:
        run.start<std::vector<std::string>>(midi_connection::kGetMidiSystemsMethod, run.midi.getMidiSystems(),
                                            checkSystems);
        break;
      case 2: {
        const auto which = record->number(0, 1) % 3;
        const auto rest = record->rest(1);
        if (which == 0) run.start<bool>("connect", run.midi.connect("Mirel Editor", Direction::input), checkBool);
        if (which == 1) run.start<bool>("disconnect", run.midi.disconnect("Mirel Editor", Direction::output), checkBool);
        if (which == 2) {
          run.start<bool>("sendMessage", run.midi.sendMessage("Mirel Editor", std::vector<int>(rest.begin(), rest.end())),
                          checkBool);
        }
        break;
      }
      case 3:
        toggleListener(run, pick % 3, record->number(0, 1) % 2 == 1);
        break;
      case 4:
        run.answerOldest(Bytes(record->payload.begin(), record->payload.end()));
        break;
      case 5:
        run.answerOldest(std::nullopt);
        break;
      case 6: {
        const Bytes event(record->payload.begin(), record->payload.end());
        noteEvent(run, pick % 3, event);
        run.messenger.plugins().send(kEventChannels[pick % 3], event);
        break;
      }
      case 7:
        run.scheduler.runUntilIdle();
        break;
      default:
        run.scheduler.advance(std::chrono::milliseconds(record->number(0, 2)));
        break;
    }
  }
  run.finish();
  for (const auto& call : run.calls) check(call->ended(), "every call ends with one value or one error");
  return 0;
}
