// The application's channels against the plug-in SDK, through the host's C table
// (HostRegistrar), in one process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channels/event_channel.h"
#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/method_channel.h"
#include "channels/plugin_sdk/event_channel.h"
#include "channels/plugin_sdk/method_channel.h"
#include "support/loop/stream_recorder.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"

namespace channels {
namespace {

using ::testing::ElementsAre;
using test_support::StreamProbe;

// Joins both ends in one process: the application's side of the messenger and a plug-in registrar
// reached through the host's handle. The order of the members matters: the scheduler is installed
// before the messenger and the host are made, and the host is destroyed before the messenger it
// uses. `registrar` is a plain pointer obtained from the host, so a test must not use it after
// host.reset(). Messages move only when a test runs the scheduler.
class ChannelTest : public ::testing::Test {
 protected:
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  core::LogCapture log;
  Messenger messenger;
  std::unique_ptr<HostRegistrar> host = std::make_unique<HostRegistrar>(messenger.plugins(), "test");
  plugin_sdk::PluginRegistrar* registrar = plugin_sdk::PluginRegistrar::forHandle(host->ref());
};

// --- method channels -----------------------------------------------------------------

class MethodChannelTest : public ChannelTest {
 protected:
  void SetUp() override {
    // forHandle returns null for a table it does not accept; stopping here keeps the next line
    // from using a null pointer.
    ASSERT_NE(registrar, nullptr);
    // The channel object is a temporary. The handler belongs to the channel's name and stays
    // registered after the object is gone, which the tests rely on.
    plugin_sdk::MethodChannel(registrar->messenger(), "test/method")
        .setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<plugin_sdk::MethodResult> result) {
          // Recorded before any answer, so a test can tell that a call reached the plug-in even
          // when its caller sees no result.
          received.push_back(call);
          if (call.method == "echo") {
            result->success(call.arguments);
          } else if (call.method == "fail") {
            result->error("bad", std::string("Bad request"), call.arguments);
          } else if (call.method == "failWithoutMessage") {
            result->error("bad");
          } else if (call.method == "drop") {
            // goes away unanswered
          } else if (call.method == "twice") {
            result->success(std::int32_t{1});
            result->success(std::int32_t{2});
          } else if (call.method == "later") {
            // The result moves into the worker, which answers from its own thread while this
            // handler has already returned.
            worker = std::thread([result = std::move(result)]() mutable { result->success("from a worker"); });
          } else {
            result->notImplemented();
          }
        });
  }
  void TearDown() override {
    // Destroying a std::thread that is still joinable ends the program, so a worker the test did
    // not join is joined here.
    if (worker.joinable()) worker.join();
  }

  MethodChannel channel{messenger.app(), "test/method"};
  std::vector<MethodCall> received;
  std::thread worker;
};

// The argument nests bytes in a map and comes back equal, so both survive being encoded and
// decoded in each direction.
TEST_F(MethodChannelTest, SuccessCarriesTheResult) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.invokeMethod("echo", ValueMap{{"k", Bytes{1, 2}}}));
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(Value(ValueMap{{"k", Bytes{1, 2}}})));
  EXPECT_TRUE(probe.errors.empty());
  EXPECT_EQ(probe.done, 1);
}

// The handler's "fail" hands the call's argument back as the error's details, hence the expected
// 4. "failWithoutMessage" gives only a code, so the message arrives as nullopt and the details as
// a null value.
TEST_F(MethodChannelTest, ErrorAnswersBecomeStreamErrorsWithTheirContent) {
  struct Case {
    const char* method;
    ChannelError expected;
  };
  const Case cases[] = {
      {"fail", {"bad", "Bad request", Value(std::int32_t{4})}},
      {"failWithoutMessage", {"bad", std::nullopt, Value()}},
  };
  for (const auto& c : cases) {
    StreamProbe<Value> probe;
    auto sub = probe.listen(channel.invokeMethod(c.method, std::int32_t{4}));
    scheduler.runUntilIdle();
    EXPECT_TRUE(probe.values.empty()) << c.method;
    ASSERT_EQ(probe.errors.size(), 1u) << c.method;
    const auto* error = probe.errors[0].as<ChannelError>();
    ASSERT_NE(error, nullptr) << c.method;
    EXPECT_EQ(*error, c.expected) << c.method;
    // The stream of a method call ends after its error, unlike that of an event channel, which
    // goes on.
    EXPECT_EQ(probe.done, 1) << c.method;
  }
}

TEST_F(MethodChannelTest, NotImplementedIsItsOwnErrorKind) {
  MethodChannel nobody(messenger.app(), "test/nobody");
  const std::pair<MethodChannel*, const char*> cases[] = {
      {&channel, "unknownMethod"},  // the handler answers not implemented
      {&channel, "drop"},           // the handler never answers
      {&nobody, "anything"},        // no handler on the channel
  };
  for (const auto& [ch, method] : cases) {
    StreamProbe<Value> probe;
    auto sub = probe.listen(ch->invokeMethod(method));
    scheduler.runUntilIdle();
    ASSERT_EQ(probe.errors.size(), 1u) << method;
    const auto* error = probe.errors[0].as<NotImplementedError>();
    ASSERT_NE(error, nullptr) << method;
    // The error names the channel and the method, so the caller can see which call found no one.
    EXPECT_EQ(*error, (NotImplementedError{ch->name(), method}));
  }
  // To the caller a dropped result looks the same as an unknown method; this log line tells the
  // two apart.
  EXPECT_TRUE(log.contains("Method drop on test/method was not answered"));
}

// The handler answers 1 and then 2. The second answer is discarded without an error, and the
// stream still ends exactly once.
TEST_F(MethodChannelTest, OnlyTheFirstAnswerCounts) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.invokeMethod("twice"));
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(Value(std::int32_t{1})));
  EXPECT_EQ(probe.done, 1);
}

// invokeMethod only describes the call. Listening sends it, so two listeners of one stream make
// the plug-in receive two calls, and each gets its own answer.
TEST_F(MethodChannelTest, NothingIsSentUntilListenedAndEachListenSendsAgain) {
  auto call = channel.invokeMethod("echo", "x");
  scheduler.runUntilIdle();
  EXPECT_TRUE(received.empty());

  StreamProbe<Value> first, second;
  auto a = first.listen(call);
  auto b = second.listen(call);
  scheduler.runUntilIdle();
  EXPECT_EQ(received.size(), 2u);
  EXPECT_THAT(first.values, ElementsAre(Value("x")));
  EXPECT_THAT(second.values, ElementsAre(Value("x")));
}

TEST_F(MethodChannelTest, AListenerThatCancelledBeforeTheAnswerSeesNothing) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.invokeMethod("echo", "x"));
  sub.cancel();
  scheduler.runUntilIdle();
  // Cancelling does not call back a message that is already on its way: the handler still runs,
  // but neither its value nor the end of the stream is delivered.
  EXPECT_EQ(received.size(), 1u);
  EXPECT_TRUE(probe.values.empty());
  EXPECT_EQ(probe.done, 0);
}

TEST_F(MethodChannelTest, AnAnswerFromAnotherThreadArrivesOnThePlatformThread) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.invokeMethod("later"));
  scheduler.runUntilIdle();  // the handler hands its result to the worker
  // After the join the worker's answer has surely been handed over, and the next run of the
  // scheduler delivers it. Without the join that run could finish before the answer was there.
  worker.join();
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(Value("from a worker")));
}

TEST_F(MethodChannelTest, MalformedCallsAreAnsweredNotImplemented) {
  std::optional<Bytes> answer;
  // The bytes go straight to the messenger, past the method codec, and do not decode as a call.
  // The handler is therefore not reached and the reply is empty. The optional tells an empty reply
  // from no reply at all.
  messenger.app().send("test/method", {0x00, 0x00}, [&](Bytes reply) { answer = reply; });
  scheduler.runUntilIdle();
  EXPECT_EQ(answer, Bytes{});
  EXPECT_TRUE(received.empty());
}

// --- event channels ------------------------------------------------------------------

// A stream handler that records what the application asked and keeps its sink.
class RecordingHandler : public plugin_sdk::StreamHandler {
 public:
  std::optional<plugin_sdk::StreamHandlerError> onListen(const Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override {
    // Recorded before the refusal is decided, so a refused listen shows up in `calls` too.
    calls.push_back("listen " + describe(arguments));
    if (refuse) return plugin_sdk::StreamHandlerError{"refused", "Not now", Value()};
    // Each sink is kept, also those of finished listens, so that a test can send through an
    // outdated one.
    sinks.push_back(std::move(events));
    return std::nullopt;
  }
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const Value& arguments) override {
    calls.push_back("cancel " + describe(arguments));
    return std::nullopt;
  }
  // The sink of the newest accepted listen. There must have been one: back() on an empty vector is
  // undefined, so tests run the scheduler after listening and before they call this.
  plugin_sdk::EventSink& sink() { return *sinks.back(); }

  std::vector<std::string> calls;
  std::vector<std::unique_ptr<plugin_sdk::EventSink>> sinks;
  bool refuse = false;
};

class EventChannelTest : public ChannelTest {
 protected:
  void SetUp() override {
    ASSERT_NE(registrar, nullptr);
    // The handler is shared with the channel, so the test can still read its records and use its
    // sinks after registering it.
    plugin_sdk::EventChannel(registrar->messenger(), "test/events").setStreamHandler(handler);
  }

  std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
  EventChannel channel{messenger.app(), "test/events", Value("args")};
  // The raw protocol, as another application-side client would speak it.
  MethodChannel raw{messenger.app(), "test/events"};
};

TEST_F(EventChannelTest, EventsArriveInOrderAndErrorsDoNotEndTheStream) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  ASSERT_THAT(handler->calls, ElementsAre("listen \"args\""));

  handler->sink().success(std::int32_t{1});
  // An error between two values is delivered like an event: the 2 after it still arrives, and
  // `done` stays 0.
  handler->sink().error("oops", std::string("Went wrong"), Value(true));
  handler->sink().success(std::int32_t{2});
  scheduler.runUntilIdle();

  EXPECT_THAT(probe.values, ElementsAre(Value(std::int32_t{1}), Value(std::int32_t{2})));
  ASSERT_EQ(probe.errors.size(), 1u);
  ASSERT_NE(probe.errors[0].as<ChannelError>(), nullptr);
  EXPECT_EQ(*probe.errors[0].as<ChannelError>(), (ChannelError{"oops", "Went wrong", Value(true)}));
  EXPECT_EQ(probe.done, 0);
}

TEST_F(EventChannelTest, ListenedOnceForAllListenersAndCancelledWhenTheLastLeaves) {
  // Each call returns the same stream object, which is how all listeners come to share one listen
  // on the plug-in's side.
  EXPECT_EQ(&channel.receiveBroadcastStream(), &channel.receiveBroadcastStream());
  StreamProbe<Value> first, second;
  auto a = first.listen(channel.receiveBroadcastStream());
  auto b = second.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  handler->sink().success("both");
  scheduler.runUntilIdle();
  a.cancel();
  scheduler.runUntilIdle();
  // One listener is still there, so the first one's leaving has not sent a cancel.
  EXPECT_THAT(handler->calls, ElementsAre("listen \"args\""));
  handler->sink().success("second only");
  scheduler.runUntilIdle();
  b.cancel();
  scheduler.runUntilIdle();

  EXPECT_THAT(handler->calls, ElementsAre("listen \"args\"", "cancel \"args\""));
  EXPECT_THAT(first.values, ElementsAre(Value("both")));
  EXPECT_THAT(second.values, ElementsAre(Value("both"), Value("second only")));
  // The plug-in knew of the listen, so the cancel was answered with success and nothing was
  // logged.
  EXPECT_FALSE(log.contains("Failed to cancel the event stream test/events: error"));
}

TEST_F(EventChannelTest, ASinkGoesQuietAfterCancelAndANewListenGetsANewSink) {
  StreamProbe<Value> probe;
  {
    // The subscription ends with this block, and its destructor cancels the listen; the scheduler
    // run after the block carries the cancel to the plug-in.
    auto sub = probe.listen(channel.receiveBroadcastStream());
    scheduler.runUntilIdle();
  }
  scheduler.runUntilIdle();
  ASSERT_EQ(handler->sinks.size(), 1u);
  EXPECT_FALSE(handler->sinks[0]->active());

  StreamProbe<Value> again;
  auto sub = again.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  ASSERT_EQ(handler->sinks.size(), 2u);
  // The old sink sends first, so if it still worked, "stale" would stand before "fresh" in the
  // list.
  handler->sinks[0]->success("stale");
  handler->sinks[1]->success("fresh");
  scheduler.runUntilIdle();
  EXPECT_THAT(again.values, ElementsAre(Value("fresh")));
  EXPECT_TRUE(probe.values.empty());
}

TEST_F(EventChannelTest, CancelWithoutListenIsAnErrorAndTheHandlerIsNotAsked) {
  StreamProbe<Value> probe;
  // Sent through the plain method channel, which lets a cancel go out with no listen before it.
  auto sub = probe.listen(raw.invokeMethod("cancel"));
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  ASSERT_NE(probe.errors[0].as<ChannelError>(), nullptr);
  EXPECT_EQ(*probe.errors[0].as<ChannelError>(), (ChannelError{"error", "No active stream to cancel", Value()}));
  EXPECT_TRUE(handler->calls.empty());
}

TEST_F(EventChannelTest, ASecondListenCancelsTheFirst) {
  StreamProbe<Value> first, second;
  auto a = first.listen(raw.invokeMethod("listen", std::int32_t{1}));
  auto b = second.listen(raw.invokeMethod("listen", std::int32_t{2}));
  scheduler.runUntilIdle();
  // The old listen is cancelled before the handler is told of the new one. That cancel carries
  // null rather than 1, because it comes from the replacement and not from a cancel call with
  // arguments.
  EXPECT_THAT(handler->calls, ElementsAre("listen 1", "cancel null", "listen 2"));
  // Both listen calls succeed with a null value; being replaced later does not turn the first
  // one's answer into an error.
  EXPECT_THAT(first.values, ElementsAre(Value()));
  EXPECT_THAT(second.values, ElementsAre(Value()));
  ASSERT_EQ(handler->sinks.size(), 2u);
  EXPECT_FALSE(handler->sinks[0]->active());
  EXPECT_TRUE(handler->sinks[1]->active());
}

TEST_F(EventChannelTest, ARefusedListenIsAStreamError) {
  // Set before the scheduler runs, since the handler reads it when the listen is delivered. A
  // refusing handler keeps no sink.
  handler->refuse = true;
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  ASSERT_NE(probe.errors[0].as<ChannelError>(), nullptr);
  EXPECT_EQ(probe.errors[0].as<ChannelError>()->code, "refused");

  // No listening is active on the plug-in's side, so leaving asks for a cancel that fails.
  sub.cancel();
  scheduler.runUntilIdle();
  EXPECT_TRUE(log.contains("Failed to cancel the event stream test/events: error"));
}

TEST_F(EventChannelTest, WithoutAPlugInTheListenerGetsNotImplemented) {
  EventChannel nobody(messenger.app(), "test/nobody");
  StreamProbe<Value> probe;
  auto sub = probe.listen(nobody.receiveBroadcastStream());
  scheduler.runUntilIdle();
  ASSERT_EQ(probe.errors.size(), 1u);
  ASSERT_NE(probe.errors[0].as<NotImplementedError>(), nullptr);
  // An event channel starts by calling the method "listen" on its name, so that is the method the
  // error reports.
  EXPECT_EQ(*probe.errors[0].as<NotImplementedError>(), (NotImplementedError{"test/nobody", "listen"}));
}

TEST_F(EventChannelTest, EndOfStreamEndsEveryListenerAndTheNextListenerListensAgain) {
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  handler->sink().success("last");
  handler->sink().endOfStream();
  // The sink no longer delivers once the stream has ended, so this value must not appear.
  handler->sink().success("after the end");
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values, ElementsAre(Value("last")));
  EXPECT_EQ(probe.done, 1);
  EXPECT_THAT(handler->calls, ElementsAre("listen \"args\""));  // no cancel after the end

  StreamProbe<Value> next;
  auto again = next.listen(channel.receiveBroadcastStream());
  scheduler.runUntilIdle();
  // The end of the stream did not call onCancel, so the plug-in's side still counts the old listen
  // as active. The next listen replaces it, which yields the same null cancel as a second listen
  // does.
  EXPECT_THAT(handler->calls, ElementsAre("listen \"args\"", "cancel null", "listen \"args\""));
}

TEST_F(EventChannelTest, EventsSentFromAnotherThreadArriveOnThePlatformThreadInOrder) {
  const auto platformThread = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  StreamProbe<Value> probe;
  auto sub = probe.listen(channel.receiveBroadcastStream().tap([&](const Value&) {
    // Runs as each event is delivered, so it records the thread the listener is called on, not the
    // one that sent the event.
    threads.push_back(std::this_thread::get_id());
  }));
  scheduler.runUntilIdle();

  // The thread gets a plain pointer to the sink, which stays valid because the handler keeps its
  // sinks for the whole test.
  std::thread driver([sink = &handler->sink()] {
    for (std::int32_t i = 0; i < 100; ++i) sink->success(i);
  });
  // All 100 events are sent before the scheduler runs, so they wait in a queue and their order
  // there is what the loop below checks.
  driver.join();
  scheduler.runUntilIdle();

  ASSERT_EQ(probe.values.size(), 100u);
  for (std::int32_t i = 0; i < 100; ++i) EXPECT_EQ(probe.values[static_cast<std::size_t>(i)], Value(i));
  // Compares with 100 copies of the platform thread's id, so a single event delivered elsewhere,
  // or one too many or too few, fails the test.
  EXPECT_EQ(threads, std::vector<std::thread::id>(100, platformThread));
}

// --- the registrar's table -----------------------------------------------------------

TEST_F(ChannelTest, PostedTasksRunOnThePlatformThreadAfterTheirDelay) {
  std::vector<std::string> ran;
  // Posted first but due last, so the order of running shows that the delay decides and not the
  // order of posting.
  registrar->postTask(std::chrono::milliseconds(1000), [&] { ran.push_back("watch"); });
  std::thread other([this, &ran] { registrar->postTask(std::chrono::milliseconds(0), [&ran] { ran.push_back("now"); }); });
  other.join();

  // Running until idle does not move the virtual clock, so only the task without a delay runs.
  scheduler.runUntilIdle();
  EXPECT_EQ(ran, std::vector<std::string>{"now"});
  // 999 ms is one short of the delay; the step of 1 ms after it reaches 1000 and runs the task,
  // which pins down the exact moment.
  scheduler.advance(core::Duration(999));
  EXPECT_EQ(ran, std::vector<std::string>{"now"});
  scheduler.advance(core::Duration(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "watch"}));
}

class CountingPlugin : public plugin_sdk::Plugin {
 public:
  // The count lives outside the plug-in so it can be read after the plug-in is gone; it must
  // outlive the plug-in, whose destructor writes to it.
  explicit CountingPlugin(int& destroyed) : destroyed_(destroyed) {}
  ~CountingPlugin() override { ++destroyed_; }

 private:
  int& destroyed_;
};

TEST_F(ChannelTest, DestroyingTheRegistrarTearsThePlugInDown) {
  int destroyed = 0;
  registrar->addPlugin(std::make_unique<CountingPlugin>(destroyed));
  auto task = std::make_shared<int>(0);
  std::weak_ptr<int> taskAlive = task;
  // The task holds a copy of the shared pointer. After the reset below it is the only owner, so
  // the weak pointer expires exactly when the task itself is released.
  registrar->postTask(std::chrono::milliseconds(1000), [task] { ++*task; });
  task.reset();
  plugin_sdk::MethodChannel(registrar->messenger(), "test/method")
      .setMethodCallHandler([](const MethodCall&, std::unique_ptr<plugin_sdk::MethodResult> r) { r->success(); });
  scheduler.runUntilIdle();

  // Destroys the host while the task is pending and the method handler is still set, so one step
  // has to clean up the plug-in, the task and the handler.
  host.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(taskAlive.expired());  // released without running

  StreamProbe<Value> probe;
  auto sub = probe.listen(MethodChannel(messenger.app(), "test/method").invokeMethod("x"));
  // Delivers the call and also passes the 1000 ms at which the released task was due.
  scheduler.advance(core::Duration(2000));
  ASSERT_EQ(probe.errors.size(), 1u);
  EXPECT_NE(probe.errors[0].as<NotImplementedError>(), nullptr);
}

// Installs a raw C handler that keeps the tokens of the messages it receives.
void keepTokens(HostRegistrar& host, const char* channel, std::vector<MirelReplyToken>& tokens) {
  MirelPluginRegistrarRef ref = host.ref();
  // Goes below the SDK to the C table itself, because the SDK's own channels do not hand the reply
  // token to the caller.
  ref->api->set_message_handler(
      ref->host, channel,
      [](void* data, const std::uint8_t*, std::size_t, MirelReplyToken token) {
        // The handler is a plain C function pointer and cannot capture anything, so the vector
        // travels as the `data` pointer. It must stay alive as long as messages can arrive.
        static_cast<std::vector<MirelReplyToken>*>(data)->push_back(token);
      },
      &tokens, nullptr);
}

TEST_F(ChannelTest, ASecondAnswerToOneMessageIsRefused) {
  std::vector<MirelReplyToken> tokens;
  keepTokens(*host, "test/raw", tokens);
  std::vector<Bytes> answers;
  // The handler only stores the token, so the message stays unanswered until the test replies by
  // hand.
  messenger.app().send("test/raw", {}, [&](Bytes reply) { answers.push_back(reply); });
  scheduler.runUntilIdle();
  ASSERT_EQ(tokens.size(), 1u);

  const std::uint8_t first[] = {0x00, 0x01};
  const std::uint8_t second[] = {0x00, 0x02};
  host->ref()->api->send_reply(host->ref()->host, tokens[0], first, sizeof first);
  // Uses the token that the line above has already spent. The reply is dropped and logged, and the
  // application's callback runs only once, with the first bytes.
  host->ref()->api->send_reply(host->ref()->host, tokens[0], second, sizeof second);
  scheduler.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<Bytes>{{0x00, 0x01}}));
  EXPECT_TRUE(log.contains("Plug-in test answered a message that is already answered or unknown"));
}

TEST_F(ChannelTest, UnansweredMessagesAreAnsweredEmptyWhenTheRegistrarGoes) {
  std::vector<MirelReplyToken> tokens;
  keepTokens(*host, "test/raw", tokens);
  std::vector<Bytes> answers;
  messenger.app().send("test/raw", {1}, [&](Bytes reply) { answers.push_back(reply); });
  scheduler.runUntilIdle();
  ASSERT_EQ(tokens.size(), 1u);
  // Holding on to a token is allowed: the message simply waits, and no empty answer is made up
  // while the registrar lives.
  EXPECT_TRUE(answers.empty());

  // Destroying the host answers the waiting message with empty bytes, so the sender does not wait
  // forever. The answer reaches the callback on the next run of the scheduler.
  host.reset();
  scheduler.runUntilIdle();
  EXPECT_EQ(answers, std::vector<Bytes>{Bytes{}});
}

TEST_F(ChannelTest, PlugInSendsWithAReplyGetTheApplicationsAnswer) {
  messenger.app().setMessageHandler("test/ask", [](Bytes message, Reply reply) { reply.send(message); });
  std::vector<Bytes> answers;
  registrar->messenger().send("test/ask", {4, 2}, [&](const Bytes& reply) { answers.push_back(reply); });
  // Nobody handles this channel, yet the callback still runs, with an empty reply. A plug-in can
  // therefore count on an answer in both cases.
  registrar->messenger().send("test/nobody", {1}, [&](const Bytes& reply) { answers.push_back(reply); });
  scheduler.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<Bytes>{{4, 2}, {}}));
  // An empty handler removes the one set above.
  messenger.app().setMessageHandler("test/ask", {});
}

TEST(PluginRegistrar, RefusesATableOfAnotherVersion) {
  MirelPluginApi api{};
  api.version = MIREL_PLUGIN_API_VERSION + 1;
  // The size is the right one, so the version alone can be the reason for the refusal.
  api.size = sizeof(MirelPluginApi);
  MirelPluginRegistrar registrar{&api, nullptr};
  EXPECT_EQ(plugin_sdk::PluginRegistrar::forHandle(&registrar), nullptr);
  EXPECT_EQ(plugin_sdk::PluginRegistrar::forHandle(nullptr), nullptr);
}

}  // namespace
}  // namespace channels
