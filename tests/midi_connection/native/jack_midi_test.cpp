// jack_midi on a private JACK server: ports that carry blocks whole, put a System
// Exclusive message in pieces back together, never call back once closed, and open
// and close again and again under traffic on the same clients.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "jack_midi/jack_midi_client.h"
#include "support/jack/jack_server.h"

namespace jack_midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

bool eventually(const std::function<bool()>& condition, milliseconds limit = milliseconds(5000)) {
  return jack_test::JackServer::waitUntil(condition, limit);
}

// What an input port received.
class Inbox {
 public:
  InputPort::OnBlock callback() {
    return [this](std::span<const std::uint8_t> block) {
      std::lock_guard lock(mutex_);
      blocks_.emplace_back(block.begin(), block.end());
      ++count_;
    };
  }
  std::vector<Bytes> blocks() {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  int count() const { return count_.load(); }

 private:
  std::mutex mutex_;
  std::vector<Bytes> blocks_;
  std::atomic<int> count_{0};
};

class JackMidiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = jack_test::JackServer::start();
    ASSERT_TRUE(server_->running()) << server_->error();
  }
  static void TearDownTestSuite() { server_.reset(); }

  // Sends `block` until `inbox` has `count` blocks: a connection just made may take a
  // cycle or two to carry, and the dummy driver skips a cycle now and then.
  static bool deliver(OutputPort& out, const Bytes& block, Inbox& inbox, int count) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!out.send(block)) return false;
      if (eventually([&] { return inbox.count() >= count; }, milliseconds(1000))) return true;
    }
    return false;
  }

  static inline std::unique_ptr<jack_test::JackServer> server_;
};

TEST_F(JackMidiTest, BlocksArriveWholeAndSysExInPiecesIsPutTogether) {
  Inbox inbox;
  auto in = InputPort::open("jm-in", "in", inbox.callback());
  auto out = OutputPort::open("jm-out", "out");
  ASSERT_TRUE(in && out);
  ASSERT_TRUE(out->connect(in->fullName()));
  const Bytes note{0x90, 0x3C, 0x40};
  ASSERT_TRUE(deliver(*out, note, inbox, 1));
  const int before = inbox.count();
  // One System Exclusive message in three pieces, a clock byte in the middle of it.
  ASSERT_TRUE(out->send(Bytes{0xF0, 0x52, 0x00}));
  ASSERT_TRUE(out->send(Bytes{0xF8}));
  ASSERT_TRUE(out->send(Bytes{0x01, 0x02}));
  ASSERT_TRUE(out->send(Bytes{0x03, 0xF7}));
  ASSERT_TRUE(eventually([&] { return inbox.count() >= before + 2; }));
  const std::vector<Bytes> blocks = inbox.blocks();
  const std::vector<Bytes> last(blocks.end() - 2, blocks.end());
  EXPECT_EQ(last, (std::vector<Bytes>{{0xF8}, {0xF0, 0x52, 0x00, 0x01, 0x02, 0x03, 0xF7}}));
  EXPECT_FALSE(out->send(Bytes(kMaxBlockBytes + 1, 0x00)));
  EXPECT_FALSE(out->send(Bytes{}));
}

TEST_F(JackMidiTest, NoCallbackOnceAnInputPortIsGone) {
  Inbox inbox;
  std::atomic<bool> closed{false};
  std::atomic<int> late{0};
  auto in = InputPort::open("jm-in", "in", [&](std::span<const std::uint8_t> block) {
    if (closed) ++late;
    inbox.callback()(block);
  });
  auto out = OutputPort::open("jm-out", "out");
  ASSERT_TRUE(in && out && out->connect(in->fullName()));
  ASSERT_TRUE(deliver(*out, {0xB0, 0x07, 0x01}, inbox, 1));
  // The other end keeps sending while the port goes.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) {
      out->send(Bytes{0xB0, 0x07, 0x02}, milliseconds(0));
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  std::this_thread::sleep_for(milliseconds(50));
  in.reset();
  closed = true;
  std::this_thread::sleep_for(milliseconds(50));
  stop = true;
  sender.join();
  EXPECT_EQ(late.load(), 0);
}

TEST_F(JackMidiTest, PortsOpenAndCloseAgainAndAgainUnderTrafficOnTheSameClients) {
  auto lister = Client::open("jm-lister");
  ASSERT_TRUE(lister);
  std::vector<std::string> names;
  for (int round = 0; round < 20; ++round) {
    Inbox inbox;
    auto out = OutputPort::open("jm-device", "Editor");
    auto in = InputPort::open("jm-device", "Editor", inbox.callback());
    ASSERT_TRUE(in && out) << "round " << round;
    names.push_back(in->fullName() + " " + out->fullName());
    ASSERT_TRUE(out->connect(in->fullName()));
    for (int i = 0; i < 3; ++i) out->send(Bytes{0xF0, 0x7E, static_cast<std::uint8_t>(i), 0xF7}, milliseconds(0));
    if (round % 2 == 0) eventually([&] { return inbox.count() > 0; }, milliseconds(200));
    // Either order of closing, traffic or not.
    if (round % 3 == 0) {
      out.reset();
      in.reset();
    } else {
      in.reset();
      out.reset();
    }
    EXPECT_FALSE(lister->hasPort(names.back().substr(0, names.back().find(' '))));
  }
  // The same two clients carried every round, under the same names.
  for (const std::string& name : names) EXPECT_EQ(name, names.front());
  EXPECT_TRUE(lister->hasClient("jm-device"));
}

}  // namespace
}  // namespace jack_midi
