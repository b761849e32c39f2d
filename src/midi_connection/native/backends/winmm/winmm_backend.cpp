/*
 * Lists, opens and drives MIDI ports through the Windows multimedia API and supplies the device
 * watch's timer. The place of a port in a listing is its device number, which openInput and
 * openOutput pass straight to the system. Input comes on the driver's thread, where onDriverInput
 * decides which block goes to the callback and whether the single receive buffer is queued again.
 * Output blocks are copied and kept until the system lets go of them. Timer ticks find their
 * function in a table guarded by a mutex.
 */
#include "midi_connection/native/backends/winmm/winmm_backend.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <array>
#include <cstring>
#include <list>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi_connection/native/backends/winmm/winmm_logic.h"

namespace midi_connection::winmm {

namespace {

// Stops at the first NUL or after size characters, so a fixed-size field filled to the brim needs
// no terminator.
std::u16string toU16(const WCHAR* text, std::size_t size) {
  std::u16string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size && text[i] != 0; ++i) out.push_back(static_cast<char16_t>(text[i]));
  return out;
}

// The device interface path of a port (empty when the driver does not tell).
template <class Handle, class Message>
std::string interfacePath(UINT number, Message message) {
  // These driver queries accept a device number in place of a handle, so the port need not be
  // open.
  const auto device = reinterpret_cast<Handle>(static_cast<UINT_PTR>(number));
  ULONG size = 0;
  if (message(device, kDrvQueryDeviceInterfaceSize, reinterpret_cast<DWORD_PTR>(&size), 0) != MMSYSERR_NOERROR ||
      size == 0) {
    return {};
  }
  // The driver gives the size in bytes, so 10 bytes make 5 characters; the extra zero element ends
  // the text in any case.
  std::vector<WCHAR> path(size / sizeof(WCHAR) + 1, 0);
  if (message(device, kDrvQueryDeviceInterface, reinterpret_cast<DWORD_PTR>(path.data()), size) != MMSYSERR_NOERROR) {
    return {};
  }
  return utf8FromUtf16(toU16(path.data(), path.size()));
}

// While the device is open the driver holds the addresses of this object, header_ and buffer_, so
// the object must stay where it is until close() succeeds.
class WinmmInputPort final : public BackendInputPort {
 public:
  explicit WinmmInputPort(BlockCallback onBlock) : onBlock_(std::move(onBlock)) {}
  ~WinmmInputPort() override {
    if (open_) close();
  }

  bool open(UINT number) {
    if (midiInOpen(&handle_, number, reinterpret_cast<DWORD_PTR>(&WinmmInputPort::midiInProc),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      return false;
    }
    // Queued before the start, so that a long message arriving at once has a buffer to go into.
    queueBuffer();
    if (midiInStart(handle_) != MMSYSERR_NOERROR) {
      // Not left open behind the caller's back: nobody could close it later.
      midiInReset(handle_);
      midiInUnprepareHeader(handle_, &header_, sizeof(header_));
      midiInClose(handle_);
      return false;
    }
    open_ = true;
    return true;
  }

  bool close() override {
    if (!open_) return true;
    // The order matters: a header cannot be unprepared while the driver still has it queued, and
    // midiInClose refuses while buffers are outstanding.
    midiInStop(handle_);
    midiInReset(handle_);  // hands the queued buffer back with 0 bytes: not queued again
    midiInUnprepareHeader(handle_, &header_, sizeof(header_));
    if (midiInClose(handle_) != MMSYSERR_NOERROR) {
      // Still open: make it deliver again, as before the attempt.
      queueBuffer();
      midiInStart(handle_);
      return false;
    }
    open_ = false;
    return true;
  }

 private:
  void queueBuffer() {
    // Cleared so that no flags or byte count from an earlier use reach the driver.
    header_ = MIDIHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(buffer_.data());
    header_.dwBufferLength = static_cast<DWORD>(buffer_.size());
    midiInPrepareHeader(handle_, &header_, sizeof(header_));
    midiInAddBuffer(handle_, &header_, sizeof(header_));
  }

  // The driver's thread.
  static void CALLBACK midiInProc(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR /*param2*/) {
    auto* port = reinterpret_cast<WinmmInputPort*>(instance);
    if (port == nullptr || device != port->handle_) return;
    std::array<std::uint8_t, 3> shortMessage{};
    const InputAction action = onDriverInput(message, param1, port->buffer_, port->header_.dwBytesRecorded, shortMessage);
    // The callback has to return before the buffer is queued again: from then on the driver may
    // overwrite the bytes of a block that lies in it.
    if (!action.block.empty()) port->onBlock_(action.block);
    if (action.requeue) {
      midiInPrepareHeader(device, &port->header_, sizeof(port->header_));
      midiInAddBuffer(device, &port->header_, sizeof(port->header_));
    }
  }

  BlockCallback onBlock_;
  HMIDIIN handle_ = nullptr;
  MIDIHDR header_{};
  std::array<std::uint8_t, kReceiveBufferBytes> buffer_{};
  bool open_ = false;
};

// Opened without a driver callback, so it learns that a block is finished by trying to unprepare
// its header.
class WinmmOutputPort final : public BackendOutputPort {
 public:
  ~WinmmOutputPort() override {
    if (open_) close();
  }

  bool open(UINT number) {
    open_ = midiOutOpen(&handle_, number, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
    return open_;
  }

  bool send(Block block) override {
    if (!open_ || block.empty() || block.size() > kMaxBlockBytes) return false;
    releaseFinished();
    // Each block gets a heap object of its own: the system keeps the addresses of header and data
    // while it plays, and moving the pointer into pending_ does not change them. The copy lets the
    // caller reuse its memory as soon as send() returns.
    auto pending = std::make_unique<Pending>();
    pending->data.assign(block.begin(), block.end());
    pending->header.lpData = reinterpret_cast<LPSTR>(pending->data.data());
    pending->header.dwBufferLength = static_cast<DWORD>(pending->data.size());
    pending->header.dwBytesRecorded = static_cast<DWORD>(pending->data.size());
    if (midiOutPrepareHeader(handle_, &pending->header, sizeof(pending->header)) != MMSYSERR_NOERROR) return false;
    const bool sent = midiOutLongMsg(handle_, &pending->header, sizeof(pending->header)) == MMSYSERR_NOERROR;
    // The block's memory goes only once the system has finished with it.
    if (midiOutUnprepareHeader(handle_, &pending->header, sizeof(pending->header)) != MMSYSERR_NOERROR) {
      pending_.push_back(std::move(pending));
    }
    // True means the system accepted the block, which may still be playing from pending_.
    return sent;
  }

  bool close() override {
    if (!open_) return true;
    midiOutReset(handle_);  // finishes the blocks still playing
    releaseFinished();
    // On failure the port counts as open and pending_ is kept, so close() can be tried again.
    if (midiOutClose(handle_) != MMSYSERR_NOERROR) return false;
    open_ = false;
    pending_.clear();
    return true;
  }

 private:
  struct Pending {
    std::vector<std::uint8_t> data;
    MIDIHDR header{};
  };
  void releaseFinished() {
    // Unprepare fails while a block is still playing; such entries stay for the next send() or
    // close().
    pending_.remove_if([this](const std::unique_ptr<Pending>& pending) {
      return midiOutUnprepareHeader(handle_, &pending->header, sizeof(pending->header)) == MMSYSERR_NOERROR;
    });
  }

  HMIDIOUT handle_ = nullptr;
  bool open_ = false;
  std::list<std::unique_ptr<Pending>> pending_;
};

class WinmmBackend final : public MidiBackend {
 public:
  std::vector<std::optional<PortInfo>> listPorts(PortDirection direction) override {
    std::vector<std::optional<PortInfo>> ports;
    const UINT count = countPorts(direction);
    for (UINT number = 0; number < count; ++number) {
      std::optional<std::string> name;
      std::string path;
      if (direction == PortDirection::input) {
        // Zeroed so that a failed query hands productName an empty name instead of stray memory.
        MIDIINCAPSW caps{};
        midiInGetDevCapsW(number, &caps, sizeof(caps));
        name = productName(toU16(caps.szPname, MAXPNAMELEN));
        if (name) path = interfacePath<HMIDIIN>(number, &midiInMessage);
      } else {
        MIDIOUTCAPSW caps{};
        midiOutGetDevCapsW(number, &caps, sizeof(caps));
        name = productName(toU16(caps.szPname, MAXPNAMELEN));
        if (name) path = interfacePath<HMIDIOUT>(number, &midiOutMessage);
      }
      if (name) {
        ports.emplace_back(PortInfo{std::move(*name), std::move(path)});
      } else {
        // Holds the place of a port without a usable name. With three devices and number 1
        // nameless, the list still has three entries and entry 2 still opens device 2.
        ports.emplace_back(std::nullopt);
      }
    }
    return ports;
  }

  std::uint32_t countPorts(PortDirection direction) override {
    return direction == PortDirection::input ? midiInGetNumDevs() : midiOutGetNumDevs();
  }

  // The Windows MIDI service is part of the system: it always answers.
  std::vector<std::string> systems() override { return {"Windows MIDI"}; }

  std::unique_ptr<BackendInputPort> openInput(std::uint32_t portNumber, BlockCallback onBlock) override {
    auto port = std::make_unique<WinmmInputPort>(std::move(onBlock));
    if (!port->open(portNumber)) return nullptr;
    return port;
  }

  std::unique_ptr<BackendOutputPort> openOutput(std::uint32_t portNumber) override {
    auto port = std::make_unique<WinmmOutputPort>();
    if (!port->open(portNumber)) return nullptr;
    return port;
  }
};

// Thread timers carry no user data: the running ones, by identifier.
std::mutex& timersMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<UINT_PTR, std::function<void()>>& timers() {
  static std::map<UINT_PTR, std::function<void()>> table;
  return table;
}

// Runs when the thread that started the timer dispatches its messages.
void CALLBACK onDeviceWatchTimer(HWND /*window*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  std::function<void()> tick;
  {
    std::lock_guard lock(timersMutex());
    const auto found = timers().find(id);
    // A timer message already in the queue can still arrive after KillTimer; its entry is gone by
    // then and the tick is dropped.
    if (found == timers().end()) return;
    // Copied so that the tick runs without the lock: it may start or destroy a timer, which takes
    // the same mutex. The copy also survives the removal of its entry.
    tick = found->second;
  }
  tick();
}

class SetTimerWatchTimer final : public WatchTimer {
 public:
  ~SetTimerWatchTimer() override {
    if (id_ == 0) return;
    KillTimer(nullptr, id_);
    std::lock_guard lock(timersMutex());
    timers().erase(id_);
  }
  void start(std::chrono::milliseconds period, std::function<void()> tick) override {
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(period.count()), &onDeviceWatchTimer);
    // Zero means that Windows gave no timer: nothing is entered in the table, and the destructor
    // has nothing to undo.
    if (id_ == 0) return;
    std::lock_guard lock(timersMutex());
    // Shares the task queue instead of capturing this, so a tick under way can finish even if it
    // destroys the timer object. Posted tasks run before the tick itself.
    timers()[id_] = [posted = posted_, tick = std::move(tick)] {
      posted->run();
      tick();
    };
  }
  // Windows MIDI tells of no port changes, so the device watch posts nothing here; a
  // task would run with the next tick.
  void post(std::function<void()> task) override { posted_->add(std::move(task)); }

 private:
  struct Posted {
    void add(std::function<void()> task) {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    void run() {
      std::vector<std::function<void()>> due;
      {
        std::lock_guard lock(mutex);
        // Taken out under the lock and run after it is released, so a task may post another one,
        // which then waits for the next tick.
        due.swap(tasks);
      }
      for (auto& task : due) task();
    }
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
  };
  UINT_PTR id_ = 0;
  std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
};

}  // namespace

std::unique_ptr<MidiBackend> makeWinmmBackend() { return std::make_unique<WinmmBackend>(); }

std::unique_ptr<WatchTimer> makeWinmmWatchTimer() { return std::make_unique<SetTimerWatchTimer>(); }

}  // namespace midi_connection::winmm
