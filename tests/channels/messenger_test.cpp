/*
 * Exercises both ends of a Messenger on a virtual scheduler, so messages wait until the test calls
 * runUntilIdle(). A test sets handlers, sends from one end, runs the loop and then looks at what
 * the handlers or reply callbacks recorded. Where real threads send or reply, they are joined
 * before the loop runs, so the results can be checked without locks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channels/messenger.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"

namespace channels {
namespace {

// Member order matters: the scheduler is built first and destroyed last, so it outlives the
// messenger and both ends.
class MessengerTest : public ::testing::Test {
 protected:
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  Messenger messenger;
  BinaryMessenger app = messenger.app();
  BinaryMessenger plugins = messenger.plugins();

  // Handlers on "ch" often capture the test body's locals by reference, and those are gone by now.
  // They are removed while the messenger still exists.
  ~MessengerTest() override {
    plugins.setMessageHandler("ch", {});
    app.setMessageHandler("ch", {});
  }
};

TEST_F(MessengerTest, MessageReachesTheOtherEndOnALaterTurn) {
  std::vector<Bytes> received;
  plugins.setMessageHandler("ch", [&](Bytes message, Reply) { received.push_back(message); });

  app.send("ch", {1, 2, 3});
  // Shows that send() only queues: the handler must not run inside the sender's call.
  EXPECT_TRUE(received.empty());
  scheduler.runUntilIdle();
  EXPECT_EQ(received, (std::vector<Bytes>{{1, 2, 3}}));
}

TEST_F(MessengerTest, AMessageDoesNotReachItsOwnEnd) {
  int atApp = 0, atPlugins = 0;
  app.setMessageHandler("ch", [&](Bytes, Reply) { ++atApp; });
  plugins.setMessageHandler("ch", [&](Bytes, Reply) { ++atPlugins; });

  // One message goes one way and two go the other, so swapped ends would give the wrong counts.
  app.send("ch", {1});
  plugins.send("ch", {2});
  plugins.send("ch", {3});
  scheduler.runUntilIdle();
  EXPECT_EQ(atPlugins, 1);
  EXPECT_EQ(atApp, 2);
}

TEST_F(MessengerTest, ReplyReachesTheSenderOnALaterTurn) {
  plugins.setMessageHandler("ch", [](Bytes message, Reply reply) {
    message.push_back(9);
    reply.send(message);
  });
  std::optional<Bytes> answer;
  app.send("ch", {1}, [&](Bytes reply) { answer = reply; });
  scheduler.runUntilIdle();
  EXPECT_EQ(answer, (Bytes{1, 9}));
}

TEST_F(MessengerTest, WithoutAHandlerTheAnswerIsEmpty) {
  // Starts without a value, so the comparison below tells an empty answer from a callback that
  // never ran.
  std::optional<Bytes> answer;
  app.send("nobody", {1}, [&](Bytes reply) { answer = reply; });
  scheduler.runUntilIdle();
  EXPECT_EQ(answer, Bytes{});
}

TEST_F(MessengerTest, AReplyGivenUpIsAnsweredEmptyAndOnlyOnce) {
  std::vector<Reply> kept;
  // Moving the reply out lets the handler return without answering; the sender then waits for as
  // long as the reply is kept.
  plugins.setMessageHandler("ch", [&](Bytes, Reply reply) { kept.push_back(std::move(reply)); });
  std::vector<Bytes> answers;
  app.send("ch", {1}, [&](Bytes reply) { answers.push_back(reply); });
  app.send("ch", {2}, [&](Bytes reply) { answers.push_back(reply); });
  scheduler.runUntilIdle();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(answers.empty());

  kept[0].send({7});
  kept[0].send({8});  // ignored
  // Destroying an unanswered reply sends the empty answer. The first was already answered, so its
  // destruction adds nothing and two answers arrive in total.
  kept.clear();       // the second goes away unanswered
  scheduler.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<Bytes>{{7}, {}}));
}

TEST_F(MessengerTest, OneHandlerPerNameTheLatestWins) {
  std::vector<std::string> calls;
  plugins.setMessageHandler("ch", [&](Bytes, Reply) { calls.push_back("first"); });
  plugins.setMessageHandler("ch", [&](Bytes, Reply) { calls.push_back("second"); });
  app.send("ch", {});
  scheduler.runUntilIdle();
  plugins.setMessageHandler("ch", {});
  // With the handler removed, this message must reach neither the second handler nor the first one
  // it replaced.
  app.send("ch", {});
  scheduler.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(MessengerTest, AHandlerThatReplacesItselfStaysAliveUntilItReturns) {
  auto state = std::make_shared<std::vector<int>>();
  std::weak_ptr<std::vector<int>> watch = state;
  plugins.setMessageHandler("ch", [this, state](Bytes message, Reply) {
    plugins.setMessageHandler("ch", {});
    // Still running on what the replaced handler captured.
    state->push_back(message.at(0));
  });
  // Leaves the handler's capture as the only owner, so `watch` shows exactly when the handler is
  // destroyed.
  state.reset();
  app.send("ch", {5});
  scheduler.runUntilIdle();
  EXPECT_TRUE(watch.expired());  // released once the call returned
}

TEST_F(MessengerTest, SendsFromOtherThreadsArriveOnThePlatformThreadInOrderPerThread) {
  const auto platformThread = std::this_thread::get_id();
  std::vector<Bytes> received;
  bool allOnPlatformThread = true;
  // The handler writes to plain locals without a lock, which relies on its running on this thread
  // during runUntilIdle().
  app.setMessageHandler("ch", [&](Bytes message, Reply) {
    allOnPlatformThread = allOnPlatformThread && std::this_thread::get_id() == platformThread;
    received.push_back(message);
  });

  constexpr int kPerThread = 200;
  auto sender = [this](std::uint8_t id) {
    // The index travels in one byte, so kPerThread must not exceed 256, or the order check below
    // would compare against wrapped values.
    for (int i = 0; i < kPerThread; ++i) plugins.send("ch", {id, static_cast<std::uint8_t>(i)});
  };
  std::thread a(sender, std::uint8_t{1});
  std::thread b(sender, std::uint8_t{2});
  a.join();
  b.join();
  scheduler.runUntilIdle();

  EXPECT_TRUE(allOnPlatformThread);
  ASSERT_EQ(received.size(), 2u * kPerThread);
  // Indexed by sender id, 1 or 2; slot 0 is unused. Each sender has its own counter because the
  // two may interleave freely.
  int next[3] = {0, 0, 0};
  for (const Bytes& m : received) {
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1], next[m[0]]) << "thread " << int{m[0]};
    ++next[m[0]];
  }
}

TEST_F(MessengerTest, RepliesFromOtherThreadsAreDeliveredOnThePlatformThread) {
  std::vector<Reply> kept;
  plugins.setMessageHandler("ch", [&](Bytes, Reply reply) { kept.push_back(std::move(reply)); });
  const auto platformThread = std::this_thread::get_id();
  std::optional<std::thread::id> answeredOn;
  app.send("ch", {}, [&](Bytes) { answeredOn = std::this_thread::get_id(); });
  scheduler.runUntilIdle();
  ASSERT_EQ(kept.size(), 1u);

  std::thread worker([reply = std::move(kept[0])]() mutable { reply.send({1}); });
  worker.join();
  // The worker has finished, yet the callback has not run: the answer waits for the loop like a
  // message does.
  EXPECT_FALSE(answeredOn);
  scheduler.runUntilIdle();
  EXPECT_EQ(answeredOn, platformThread);
}

TEST_F(MessengerTest, EventsBeyondTheQueueLimitAreDroppedWhileTheLoopIsStalledButCallsAreNot) {
  app.setMessageHandler("ch", [](Bytes, Reply reply) { reply.send({7}); });
  std::size_t delivered = 0;
  app.setMessageHandler("events", [&](Bytes, Reply) { ++delivered; });
  const Bytes block(1u << 20, 0xF0);  // 1 MiB events from a device thread, loop stalled
  core::LogCapture log;
  std::thread device([&] {
    for (int i = 0; i < 40; ++i) plugins.send("events", block);
  });
  device.join();
  int answers = 0;
  // Sent while the event queue is already full. The reply callback makes it a call, which the
  // limit does not drop.
  plugins.send("ch", block, [&](Bytes) { ++answers; });  // a call still goes through

  scheduler.runUntilIdle();
  // An event counts as its payload plus one byte, 1048577 here, and only as many as fit whole
  // under the limit arrive. The 40 sent must exceed that number for any to be dropped.
  EXPECT_EQ(delivered, kMaxQueuedEventBytes / (block.size() + 1));
  // One log line covers the whole run of dropped events, not one line for each.
  EXPECT_EQ(log.count("Dropping messages on events: the application is not keeping up"), 1u);
  EXPECT_EQ(answers, 1);

  // Once the loop has caught up, events flow again.
  plugins.send("events", block);
  scheduler.runUntilIdle();
  // Exactly one more arrives: delivering the queued events freed their share of the limit, and the
  // dropped ones are not sent again.
  EXPECT_EQ(delivered, kMaxQueuedEventBytes / (block.size() + 1) + 1);
}

}  // namespace
}  // namespace channels
