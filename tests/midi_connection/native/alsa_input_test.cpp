// The ALSA sequencer input: how it puts SysEx pieces together (here), and the port
// itself on a real sequencer, which needs /dev/snd/seq: on a machine without one
// those tests are skipped, unless MIREL_REQUIRE_ALSA_SEQUENCER is set (the kernel
// case kernel_alsa_input runs this program in a virtual machine that has one).
#include "midi_connection/native/backends/linux/alsa_input.h"

#include <alsa/asoundlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace midi_connection::linux_backend {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
constexpr std::size_t kMax = SysExPieces::kMaxBlockBytes;

// A SysEx message of `size` bytes (0xF0, a counting body, 0xF7).
Bytes sysEx(std::size_t size) {
  Bytes message(std::max<std::size_t>(size, 2));
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i % 0x7F);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

// `message` cut into pieces of at most `size` bytes, as the sequencer delivers it.
std::vector<Bytes> cut(const Bytes& message, std::size_t size) {
  std::vector<Bytes> pieces;
  for (std::size_t at = 0; at < message.size(); at += size) {
    pieces.emplace_back(message.begin() + static_cast<std::ptrdiff_t>(at),
                        message.begin() + static_cast<std::ptrdiff_t>(std::min(message.size(), at + size)));
  }
  return pieces;
}

// An empty piece stands for lost().
const Bytes kLost;

std::vector<Bytes> delivered(const std::vector<Bytes>& pieces) {
  SysExPieces assembler;
  std::vector<Bytes> blocks;
  const BlockCallback deliver = [&](Block block) { blocks.emplace_back(block.begin(), block.end()); };
  for (const Bytes& piece : pieces) {
    if (piece.empty()) {
      assembler.lost();
    } else {
      assembler.piece(piece, deliver);
    }
  }
  return blocks;
}

struct PiecesCase {
  const char* what;
  std::vector<Bytes> pieces;
  std::vector<Bytes> blocks;
};

TEST(SysExPieces, PutsTheSequencersPiecesTogether) {
  const std::vector<PiecesCase> cases = {
      {"one piece", {{0xF0, 1, 2, 0xF7}}, {{0xF0, 1, 2, 0xF7}}},
      {"three pieces", {{0xF0, 1}, {2, 3}, {4, 0xF7}}, {{0xF0, 1, 2, 3, 4, 0xF7}}},
      {"two messages", {{0xF0, 1, 0xF7}, {0xF0, 2}, {0xF7}}, {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}},
      {"0xF0 drops the unfinished", {{0xF0, 1, 2}, {0xF0, 3, 0xF7}}, {{0xF0, 3, 0xF7}}},
      {"outside a message, as it came", {{5, 6}, {0xF7}}, {{5, 6}, {0xF7}}},
      {"lost: the rest of the message skipped",
       {{0xF0, 1}, kLost, {2, 3}, {4, 0xF7}, {0xF0, 5, 0xF7}},
       {{0xF0, 5, 0xF7}}},
      {"lost, then a new message", {{0xF0, 1}, kLost, {0xF0, 9, 0xF7}}, {{0xF0, 9, 0xF7}}},
      {"lost between messages drops nothing", {{0xF0, 1, 0xF7}, kLost, {0xF0, 2, 0xF7}},
       {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}},
  };
  for (const PiecesCase& c : cases) EXPECT_EQ(delivered(c.pieces), c.blocks) << c.what;
}

TEST(SysExPieces, AMessageUpToTheBoundIsOneBlock) {
  for (const std::size_t size : {kMax - 1, kMax}) {
    const Bytes message = sysEx(size);
    EXPECT_THAT(delivered(cut(message, 256)), ElementsAre(message)) << size << " bytes";
  }
}

TEST(SysExPieces, ALongerMessageComesInBlocksOfTheBound) {
  const Bytes message = sysEx(2 * kMax + 10);
  const std::vector<Bytes> blocks = delivered(cut(message, 1000));
  ASSERT_EQ(blocks.size(), 3U);
  EXPECT_EQ(blocks[0].size(), kMax);
  EXPECT_EQ(blocks[1].size(), kMax);
  Bytes joined;
  for (const Bytes& block : blocks) joined.insert(joined.end(), block.begin(), block.end());
  EXPECT_EQ(joined, message);
}

TEST(SysExPieces, AMessageWithoutEndNeverHoldsMoreThanABlock) {
  SysExPieces assembler;
  std::size_t blocks = 0;
  std::size_t largest = 0;
  const BlockCallback deliver = [&](Block block) {
    ++blocks;
    largest = std::max(largest, block.size());
  };
  assembler.piece(Bytes{0xF0}, deliver);
  const Bytes body(4096, 0x11);
  for (int i = 0; i < 160; ++i) assembler.piece(body, deliver);  // 10 blocks' worth
  EXPECT_EQ(blocks, 160 * body.size() / kMax);
  EXPECT_EQ(largest, kMax);
  EXPECT_TRUE(assembler.open());
}

// --- On a real ALSA sequencer.

bool haveSequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

#define REQUIRE_SEQUENCER()                                                           \
  do {                                                                                \
    if (!haveSequencer()) {                                                           \
      if (std::getenv("MIREL_REQUIRE_ALSA_SEQUENCER") != nullptr) {                   \
        FAIL() << "no ALSA sequencer (/dev/snd/seq), and this run requires one";      \
      }                                                                               \
      GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq); kernel_alsa_input runs this"; \
    }                                                                                 \
  } while (false)

// A device's output port on the sequencer, client "Mirel", port "Mirel MIDI 3".
class Source {
 public:
  Source() {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) seq_ = nullptr;
    if (seq_ == nullptr) return;
    snd_seq_set_client_name(seq_, "Mirel");
    plug();
  }
  ~Source() {
    if (seq_ != nullptr) snd_seq_close(seq_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool ok() const { return seq_ != nullptr && port_ >= 0; }
  void plug() {
    port_ = snd_seq_create_simple_port(seq_, "Mirel MIDI 3", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
  }
  void unplug() {
    snd_seq_delete_simple_port(seq_, port_);
    port_ = -1;
  }
  std::string fullName() const {
    return "Mirel:Mirel MIDI 3 " + std::to_string(snd_seq_client_id(seq_)) + ":" + std::to_string(port_);
  }

  // One event to the port's subscribers, at once (the fields alsa-lib's
  // snd_seq_ev_set_* macros would set).
  void send(snd_seq_event_t& event) {
    event.source.port = static_cast<unsigned char>(port_);
    event.dest.client = SND_SEQ_ADDRESS_SUBSCRIBERS;
    event.dest.port = SND_SEQ_ADDRESS_UNKNOWN;
    event.queue = SND_SEQ_QUEUE_DIRECT;
    ASSERT_GE(snd_seq_event_output_direct(seq_, &event), 0);
  }
  void sendNoteOn(unsigned char note) {
    snd_seq_event_t event{};
    event.type = SND_SEQ_EVENT_NOTEON;
    event.data.note.channel = 2;
    event.data.note.note = note;
    event.data.note.velocity = 100;
    send(event);
  }
  void sendClock() {
    snd_seq_event_t event{};
    event.type = SND_SEQ_EVENT_CLOCK;
    send(event);
  }
  void sendSysExPiece(Bytes piece) {
    snd_seq_event_t event{};
    event.type = SND_SEQ_EVENT_SYSEX;
    event.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
    event.data.ext.len = static_cast<unsigned int>(piece.size());
    event.data.ext.ptr = piece.data();
    send(event);
  }

 private:
  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
};

// What the port delivered, from its thread.
class Received {
 public:
  BlockCallback callback() {
    return [this](Block block) {
      std::lock_guard lock(mutex_);
      blocks_.emplace_back(block.begin(), block.end());
      changed_.notify_all();
    };
  }
  // The blocks once there are `count` (waiting for them 10 s at most).
  std::vector<Bytes> wait(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return blocks_.size() >= count; });
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> blocks_;
};

TEST(AlsaInputPort, DeliversShortMessagesAndWholeSysEx) {
  REQUIRE_SEQUENCER();
  Source source;
  ASSERT_TRUE(source.ok());
  Received received;
  const std::unique_ptr<AlsaInputPort> port = AlsaInputPort::open(source.fullName(), received.callback());
  ASSERT_NE(port, nullptr);

  const Bytes message = sysEx(1000);
  source.sendNoteOn(60);
  for (const Bytes& piece : cut(message, 256)) source.sendSysExPiece(piece);
  source.sendClock();
  EXPECT_THAT(received.wait(3), ElementsAre(Bytes{0x92, 60, 100}, message, Bytes{0xF8, 0, 0}));
  EXPECT_TRUE(port->close());
  EXPECT_TRUE(port->close()) << "closing again does nothing";
}

TEST(AlsaInputPort, OpensOnlyThePortOfThatName) {
  REQUIRE_SEQUENCER();
  Source source;
  ASSERT_TRUE(source.ok());
  Received received;
  const std::string name = source.fullName();
  const std::string address = name.substr(name.rfind(' '));
  EXPECT_EQ(AlsaInputPort::open("Other:Other MIDI 1" + address, received.callback()), nullptr)
      << "another port now holds the address";
  EXPECT_EQ(AlsaInputPort::open("Mirel:Mirel MIDI 3", received.callback()), nullptr) << "no address";
  source.unplug();
  EXPECT_EQ(AlsaInputPort::open(name, received.callback()), nullptr) << "the port has gone";
}

// This process's address space (VmSize), in kB.
long addressSpaceKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmSize:" && status >> value) return value;
  }
  return -1;
}

// A device unplugged while its port is open, then the port closed, many times: every
// thread is joined, so no thread's stack stays mapped.
TEST(AlsaInputPort, UnplugAndCloseLeaveNoThreadBehind) {
  REQUIRE_SEQUENCER();
  Source source;
  ASSERT_TRUE(source.ok());
  Received received;
  auto cycle = [&] {
    std::unique_ptr<AlsaInputPort> port = AlsaInputPort::open(source.fullName(), received.callback());
    ASSERT_NE(port, nullptr);
    source.unplug();
    EXPECT_TRUE(port->close());
    port.reset();
    source.plug();
  };
  cycle();  // the first thread's stack may stay cached for the next
  const long before = addressSpaceKb();
  constexpr int kCycles = 30;
  for (int i = 0; i < kCycles; ++i) cycle();
  const long grown = addressSpaceKb() - before;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // The sanitizer maps memory of its own for every thread that ever ran (TSan some
  // 2 MB each), so the address space says nothing here; the cycles still run under it.
  GTEST_SKIP() << "address space not compared in a sanitizer build (grew by " << grown << " kB)";
#endif
  // A thread's stack is 8 MB; 30 cycles that each kept one would add 240 MB.
  EXPECT_LT(grown, 8 * 1024) << "the address space grew by " << grown << " kB over " << kCycles << " cycles";
}

}  // namespace
}  // namespace midi_connection::linux_backend
