/*
 * Reads sysfs and mountinfo to connect a MIDI port with the disks of the same USB device. A port
 * name yields a sequencer client; a sound card number leads up the device tree to the nearest USB
 * device, and block devices are then matched by lying below that folder. The device number read
 * for each one is the key by which its mount point is found in the mountinfo text. Nothing is kept
 * between calls, and file reads, directory scans and the upward climb are all bounded.
 */
#include "card_reader/linux/sysfs.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace card_reader::linux_sysfs {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLevels = 12;
constexpr std::size_t kMaxEntries = 4096;

std::string trim(std::string text) {
  const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\n' && c != '\t' && c != '\r'; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

// The whole text must be one non-negative number: "20" gives 20, while "20x", "-3", an empty text
// and a value too large for int give none.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The slash test keeps siblings apart: "/d/1-10" begins with "/d/1-1" but is not below it. A
// folder is not below itself either.
bool below(const fs::path& path, const fs::path& folder) {
  const std::string p = path.string();
  const std::string f = folder.string();
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

}  // namespace

// Tries the bracket form first and falls through if the brackets hold no number. "Synth [x] 24:0"
// fails on "x", then its last word "24:0" gives client 24. Both halves of that word must be
// numbers, so a name merely ending in "a:b" yields none.
std::optional<int> sequencerClientOf(std::string_view name) {
  // a2jmidid: "… [20] …".
  if (const auto open = name.find(" ["); open != std::string_view::npos) {
    const auto close = name.find(']', open);
    if (close != std::string_view::npos) {
      if (auto client = number(name.substr(open + 2, close - open - 2))) return client;
    }
  }
  // RtMidi's ALSA names end with " client:port".
  const auto space = name.find_last_of(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view last = name.substr(space + 1);
  const auto colon = last.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto client = number(last.substr(0, colon));
  if (!client || !number(last.substr(colon + 1))) return std::nullopt;
  return client;
}

std::optional<std::string> readSmallFile(const fs::path& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text(limit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(limit));
  // The count actually read decides the length, because sizes reported for sysfs and proc files do
  // not tell how much they hold. Text beyond `limit` is cut off without an error.
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

std::optional<fs::path> usbDeviceOfCard(const fs::path& sysRoot, int card) {
  std::error_code error;
  // The links must be resolved before climbing: parent_path() only shortens the text, so on the
  // unresolved path it would walk up through class/sound and never meet the USB device.
  fs::path at = fs::canonical(sysRoot / "class/sound" / ("card" + std::to_string(card)) / "device", error);
  if (error) return std::nullopt;
  const fs::path devices = fs::canonical(sysRoot / "devices", error);
  if (error) return std::nullopt;
  for (int level = 0; level < kMaxLevels && below(at, devices); ++level) {
    if (fs::is_regular_file(at / "idVendor", error)) return at;
    at = at.parent_path();
  }
  return std::nullopt;
}

std::vector<BlockDevice> blockDevicesUnder(const fs::path& sysRoot, const fs::path& usbDevice) {
  std::vector<BlockDevice> found;
  std::error_code error;
  fs::directory_iterator entries(sysRoot / "block", error);
  if (error) return found;
  std::vector<std::string> disks;
  for (std::size_t n = 0; entries != fs::directory_iterator() && n < kMaxEntries; entries.increment(error), ++n) {
    if (error) break;
    // Entries in sysfs's block folder are links, and only their resolved target shows which device
    // they hang from. The disk's name still comes from the link itself. An entry that cannot be
    // resolved, such as a disk just unplugged, is skipped.
    const fs::path resolved = fs::canonical(entries->path(), error);
    if (error) {
      error.clear();
      continue;
    }
    if (below(resolved, usbDevice)) disks.push_back(entries->path().filename().string());
  }
  std::sort(disks.begin(), disks.end());
  const auto device = [&](const fs::path& folder, const std::string& name, bool partition) {
    BlockDevice block;
    block.name = name;
    block.partition = partition;
    block.majorMinor = trim(readSmallFile(folder / "dev").value_or(""));
    // A missing or unreadable size leaves `sectors` at 0, which look() treats as no medium.
    const auto size = trim(readSmallFile(folder / "size").value_or("0"));
    std::from_chars(size.data(), size.data() + size.size(), block.sectors);
    return block;
  };
  // Each disk is followed at once by its partitions; look() depends on that grouping to know which
  // partitions belong to which disk.
  for (const std::string& disk : disks) {
    const fs::path folder = sysRoot / "block" / disk;
    found.push_back(device(folder, disk, false));
    std::vector<std::string> partitions;
    fs::directory_iterator inside(folder, error);
    for (std::size_t n = 0; !error && inside != fs::directory_iterator() && n < kMaxEntries; inside.increment(error), ++n) {
      if (error) break;
      const std::string name = inside->path().filename().string();
      // A disk's folder also holds subfolders such as "queue"; a partition is told apart by the
      // disk's name as prefix and by having a "partition" file.
      if (name.starts_with(disk) && fs::exists(inside->path() / "partition", error)) partitions.push_back(name);
      error.clear();
    }
    error.clear();
    std::sort(partitions.begin(), partitions.end());
    for (const std::string& partition : partitions) found.push_back(device(folder / partition, partition, true));
  }
  return found;
}

std::string diskModel(const fs::path& sysRoot, const std::string& disk) {
  const std::string vendor = trim(readSmallFile(sysRoot / "block" / disk / "device/vendor", 256).value_or(""));
  const std::string model = trim(readSmallFile(sysRoot / "block" / disk / "device/model", 256).value_or(""));
  // Joins the two with a space only when both are present, so there is no stray blank; with
  // neither, the disk's own name is returned.
  std::string both = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
  // Only printable ASCII goes into messages.
  std::replace_if(both.begin(), both.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '?');
  return both.empty() ? disk : both;
}

std::optional<std::string> mountPointOf(std::string_view mountInfo, std::string_view majorMinor) {
  // A device whose dev file could not be read has an empty number and matches no mount.
  if (majorMinor.empty()) return std::nullopt;
  std::size_t start = 0;
  while (start < mountInfo.size()) {
    std::size_t end = mountInfo.find('\n', start);
    if (end == std::string_view::npos) end = mountInfo.size();
    const std::string_view line = mountInfo.substr(start, end - start);
    start = end + 1;
    // id parent major:minor root mountpoint …
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size() && fields.size() < 5) {
      const std::size_t next = line.find(' ', at);
      fields.push_back(line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
      if (next == std::string_view::npos) break;
      at = next + 1;
    }
    if (fields.size() < 5 || fields[2] != majorMinor) continue;
    std::string point;
    const std::string_view raw = fields[4];
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const auto octal = [&](std::size_t k) { return raw[k] >= '0' && raw[k] <= '7'; };
      // Undoes escapes such as "\040": 0*64 + 4*8 + 0 = 32, a space. Limiting the first digit to 3
      // keeps the value within a byte (3*64 + 7*8 + 7 = 255). The length is tested before the
      // digits are read, and a backslash that starts no full escape is copied as it is.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3' && octal(i + 2) && octal(i + 3)) {
        const int value = (raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0');
        point.push_back(static_cast<char>(value));
        i += 3;
      } else {
        point.push_back(raw[i]);
      }
    }
    return point;
  }
  return std::nullopt;
}

}  // namespace card_reader::linux_sysfs
