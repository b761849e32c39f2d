// The real-kernel cases' raw MIDI tool: sends bytes to a raw MIDI port of the
// computer, found by the name the kernel gave it ("Mirel MIDI 3"), and prints what
// comes back until the port has been quiet for a while.
//   raw_midi_exchange PORT_NAME HEX QUIET_MS
// Prints the bytes received in hex on one line ("F0 7E 00 … F7"), nothing when none
// came. Exits 0, or 1 with a reason on standard error (no such port, a refusal).
//
// Unlike amidi it reads with a 64 KB buffer: the emulated USB delivers a dump of
// several KB at once, faster than a reader inside the virtual machine is scheduled,
// and the kernel's default 4 KB would lose the rest.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 65536;

int failWith(const std::string& why) {
  std::fprintf(stderr, "raw_midi_exchange: %s\n", why.c_str());
  return 1;
}

std::optional<std::vector<unsigned char>> parseHex(const std::string& text) {
  std::vector<unsigned char> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (pair.size() != 2 || end != pair.c_str() + 2) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(value));
    i += 2;
  }
  return bytes;
}

// "hw:C,D,S" of the subdevice called `name` that can both send and receive.
std::optional<std::string> findPort(const std::string& name) {
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    int device = -1;
    std::optional<std::string> found;
    while (!found && snd_ctl_rawmidi_next_device(ctl, &device) >= 0 && device >= 0) {
      snd_rawmidi_info_t* info = nullptr;
      snd_rawmidi_info_alloca(&info);
      snd_rawmidi_info_set_device(info, static_cast<unsigned int>(device));
      snd_rawmidi_info_set_stream(info, SND_RAWMIDI_STREAM_OUTPUT);
      if (snd_ctl_rawmidi_info(ctl, info) < 0) continue;
      const unsigned int count = snd_rawmidi_info_get_subdevices_count(info);
      for (unsigned int sub = 0; sub < count && !found; ++sub) {
        snd_rawmidi_info_set_subdevice(info, sub);
        if (snd_ctl_rawmidi_info(ctl, info) < 0) continue;
        if (name == snd_rawmidi_info_get_subdevice_name(info)) {
          found = "hw:" + std::to_string(card) + "," + std::to_string(device) + "," + std::to_string(sub);
        }
      }
    }
    snd_ctl_close(ctl);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return failWith("usage: raw_midi_exchange PORT_NAME HEX QUIET_MS");
  const std::string name = argv[1];
  const auto bytes = parseHex(argv[2]);
  const int quietMs = std::atoi(argv[3]);
  if (!bytes || quietMs <= 0) return failWith("HEX is bytes such as \"F0 7E 7F 06 01 F7\", QUIET_MS a number");
  const auto port = findPort(name);
  if (!port) return failWith("no raw MIDI port called " + name);

  snd_rawmidi_t* input = nullptr;
  snd_rawmidi_t* output = nullptr;
  int result = snd_rawmidi_open(&input, &output, port->c_str(), SND_RAWMIDI_NONBLOCK);
  if (result < 0) return failWith(*port + " cannot be opened: " + snd_strerror(result));
  snd_rawmidi_params_t* params = nullptr;
  snd_rawmidi_params_alloca(&params);
  snd_rawmidi_params_current(input, params);
  snd_rawmidi_params_set_buffer_size(input, params, kBufferBytes);
  if ((result = snd_rawmidi_params(input, params)) < 0) return failWith("no 64 KB buffer: " + std::string(snd_strerror(result)));
  snd_rawmidi_params_current(output, params);
  snd_rawmidi_params_set_buffer_size(output, params, kBufferBytes);
  if ((result = snd_rawmidi_params(output, params)) < 0) return failWith("no 64 KB buffer: " + std::string(snd_strerror(result)));

  if (!bytes->empty()) {
    const ssize_t written = snd_rawmidi_write(output, bytes->data(), bytes->size());
    if (written != static_cast<ssize_t>(bytes->size())) return failWith("the bytes could not be sent");
    snd_rawmidi_drain(output);
  }

  const int count = snd_rawmidi_poll_descriptors_count(input);
  std::vector<pollfd> fds(static_cast<std::size_t>(count));
  snd_rawmidi_poll_descriptors(input, fds.data(), static_cast<unsigned int>(count));
  std::vector<unsigned char> received;
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), quietMs);
    if (ready < 0) return failWith("poll failed");
    if (ready == 0) break;
    unsigned char buffer[4096];
    for (;;) {
      const ssize_t n = snd_rawmidi_read(input, buffer, sizeof buffer);
      if (n <= 0) break;
      received.insert(received.end(), buffer, buffer + n);
    }
  }
  snd_rawmidi_close(input);
  snd_rawmidi_close(output);
  std::string text;
  for (const unsigned char b : received) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  if (!text.empty()) text.pop_back();
  std::printf("%s\n", text.c_str());
  return 0;
}
