/*
 * Describes the sound files on the simulated card, either made up by builtInCardContents or found
 * in a folder by scanCardFolder. A scanned file goes through readFile, which loads at most
 * kHeaderBytes of it, to listedFile and readWavHeader; a header that makes no sense still gives an
 * entry, one that problemOf refuses. The results are plain values that hold no open file.
 * problemOf and errorCodeOf together turn a file's format into the device's error number.
 */
#include "sim/device/audio_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "sim/device/utf8_text.h"

namespace sim {
namespace {

// The size of a WAV file with a plain 44-byte header. Kick.wav has 48000 × 1 × 3 = 144000 bytes
// per second, so 450 ms give 64800 bytes, plus 44 makes 64844. The factors are widened before
// multiplying so that the product is not computed in int.
std::uint64_t sizeFor(int sampleRate, int bitsPerSample, int channels, Millis lengthMs) {
  const auto bytesPerSecond = static_cast<std::uint64_t>(sampleRate) *
                              static_cast<std::uint64_t>(channels) *
                              static_cast<std::uint64_t>(bitsPerSample / 8);
  return 44 + bytesPerSecond * static_cast<std::uint64_t>(lengthMs) / 1000;
}

AudioFile file(std::string name, int sampleRate, int bits, int channels, Millis lengthMs,
               bool floatingPoint = false) {
  return AudioFile{std::move(name), sampleRate, bits, floatingPoint, channels, lengthMs,
                   sizeFor(sampleRate, bits, channels, lengthMs)};
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

AudioFile readFile(const std::filesystem::path& path, std::uint64_t size) {
  std::vector<std::uint8_t> header(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderBytes)));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // Keeps only the bytes really read. A file that cannot be opened leaves an empty header, which
  // listedFile turns into an unsupported sample format.
  header.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return listedFile(path.filename().string(), header, size);
}

}  // namespace

bool isListedSoundName(std::string_view name) {
  if (name.size() < 4 || name.front() == '.') return false;
  std::string ext(name.substr(name.size() - 4));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".wav";
}

AudioFile listedFile(std::string_view name, std::span<const std::uint8_t> header, std::uint64_t fileSize) {
  std::optional<AudioFile> read = readWavHeader(header, fileSize);
  // The 0 bits per sample in the fallback are what makes problemOf report an unsupported sample
  // format.
  AudioFile result = read ? *read : AudioFile{{}, 0, 0, false, 0, 0, fileSize};
  // Names the device cannot show in UTF-16 show U+FFFD where the bad bytes were.
  result.name = validUtf8(name);
  return result;
}

// The first failing test decides, in the order format, channels, rate. "Surround 5.1.wav" passes
// with 24 bits and fails on its 6 channels, which gives error 9; a 44.1 kHz file gets the resample
// question only if resampling is all it needs.
FileProblem problemOf(const AudioFile& f) {
  const bool formatOk = f.floatingPoint ? f.bitsPerSample == 32
                                        : (f.bitsPerSample == 16 || f.bitsPerSample == 24);
  if (!formatOk) return FileProblem::unsupportedSampleFormat;
  if (f.channels != 1 && f.channels != 2) return FileProblem::unsupportedChannelCount;
  if (f.sampleRate == 48000) return FileProblem::none;
  if (f.sampleRate == 44100 || f.sampleRate == 96000) return FileProblem::needsResampling;
  return FileProblem::unsupportedSampleRate;
}

int errorCodeOf(FileProblem problem) {
  switch (problem) {
    case FileProblem::none: return 0;
    case FileProblem::needsResampling: return 6;
    case FileProblem::unsupportedSampleRate: return 7;
    case FileProblem::unsupportedSampleFormat: return 8;
    case FileProblem::unsupportedChannelCount: return 9;
  }
  return 0;
}

// The length stays and the size follows the rate: "Jingle 44k.wav" goes from 441044 to 480044
// bytes.
AudioFile resampledTo48k(const AudioFile& f) {
  AudioFile result = f;
  result.sampleRate = 48000;
  result.sizeBytes = sizeFor(48000, f.bitsPerSample, f.channels, f.lengthMs);
  return result;
}

std::uint64_t CardContents::usedBytes() const {
  std::uint64_t total = otherBytes;
  for (const auto& pad : pads) {
    for (const auto& f : pad) total += f.sizeBytes;
  }
  return total;
}

CardContents builtInCardContents() {
  CardContents card;
  card.pads[0] = {file("Café Crème.wav", 48000, 24, 2, 3200), file("Kick.wav", 48000, 24, 1, 450),
                  file("Snare.wav", 48000, 16, 1, 380)};
  card.pads[1] = {file("Applause.wav", 48000, 24, 2, 4000), file("Jingle 44k.wav", 44100, 16, 2, 2500),
                  file("Laugh 96k.wav", 96000, 24, 2, 1800)};
  card.pads[2] = {file("Old Phone 8k.wav", 8000, 16, 1, 2000), file("Siren 8bit.wav", 48000, 8, 1, 1200),
                  file("Surround 5.1.wav", 48000, 24, 6, 5000),
                  file("\xF0\x9F\xA5\x81 Drum Roll.wav", 48000, 32, 2, 1500, true)};
  card.otherBytes = 2'147'483'648;  // a few recordings
  return card;
}

std::optional<CardContents> scanCardFolder(const std::filesystem::path& root, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    error = "not a folder: " + root.string();
    return std::nullopt;
  }
  CardContents card;
  for (int pad = 0; pad < kPadCount; ++pad) {
    const auto folder = root / "SOUND_PAD" / ("PAD" + std::to_string(pad + 1));
    // A missing PAD folder just leaves that pad empty.
    if (!std::filesystem::is_directory(folder, ec)) continue;
    std::vector<std::filesystem::path> paths;
    // The error_code overloads keep an unreadable folder from throwing; the listing then ends with
    // the files found so far.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && isListedSoundName(it->path().filename().string())) paths.push_back(it->path());
    }
    // A directory is listed in no particular order, so sorting must come before the cut below for
    // the same files to be kept each time. The comparison is by bytes, so "Z.wav" comes before
    // "a.wav".
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    if (paths.size() > kMaxFilesPerPad) paths.resize(kMaxFilesPerPad);
    auto& files = card.pads[static_cast<std::size_t>(pad)];
    for (const auto& path : paths) {
      const auto size = std::filesystem::file_size(path, ec);
      files.push_back(readFile(path, ec ? 0 : size));
    }
  }
  return card;
}

std::optional<std::string> cardFolderWarning(const std::filesystem::path& root) {
  std::error_code ec;
  if (std::filesystem::is_directory(root / "SOUND_PAD", ec)) return std::nullopt;
  std::string warning = root.string() + " holds no SOUND_PAD folder, so the card is empty";
  // A PAD1 folder directly inside `root` suggests that `root` is SOUND_PAD itself, one level too
  // deep; a `root` named PAD1 to PAD4 is two levels too deep.
  const bool isSoundPad = std::filesystem::is_directory(root / "PAD1", ec);
  const bool isPad = root.filename() == "PAD1" || root.filename() == "PAD2" || root.filename() == "PAD3" ||
                     root.filename() == "PAD4";
  if (isSoundPad) warning += " (give the folder that holds SOUND_PAD: " + root.parent_path().string() + ")";
  if (isPad) warning += " (give the folder that holds SOUND_PAD: " + root.parent_path().parent_path().string() + ")";
  return warning;
}

// Walks the chunks after the 12-byte RIFF header until the data chunk. The "fmt " chunk must come
// first, since its byte rate turns the data size into a length.
std::optional<AudioFile> readWavHeader(std::span<const std::uint8_t> h, std::uint64_t fileSize) {
  if (h.size() < 12 || le32(h, 0) != 0x46464952 /* RIFF */ || le32(h, 8) != 0x45564157 /* WAVE */) {
    return std::nullopt;
  }
  std::optional<AudioFile> result;
  std::uint32_t byteRate = 0;
  std::size_t at = 12;
  while (at + 8 <= h.size()) {
    const std::uint32_t id = le32(h, at);
    const std::uint32_t size = le32(h, at + 4);
    const std::size_t body = at + 8;
    if (id == 0x20746D66 /* "fmt " */ && size >= 16 && body + 16 <= h.size()) {
      std::uint16_t format = le16(h, body);
      // In the extensible format the real format code is the first two bytes of the sub-format, 24
      // bytes into the chunk. If they are not there, 0xFFFE stays and the file counts as not
      // playable.
      if (format == 0xFFFE && size >= 40 && body + 26 <= h.size()) format = le16(h, body + 24);
      AudioFile f;
      f.channels = le16(h, body + 2);
      // The cap keeps the value within int, and problemOf refuses a rate that high anyway.
      f.sampleRate = static_cast<int>(std::min<std::uint32_t>(le32(h, body + 4), 10'000'000));
      byteRate = le32(h, body + 8);
      f.bitsPerSample = le16(h, body + 14);
      f.floatingPoint = format == 3;
      if (format != 1 && format != 3) f.bitsPerSample = 0;  // compressed: not playable
      f.lengthMs = 0;
      f.sizeBytes = fileSize;
      result = f;
    } else if (id == 0x61746164 /* "data" */) {
      if (!result) return std::nullopt;
      // A data size beyond the end of the file counts only up to that end.
      const std::uint64_t available = fileSize > body ? fileSize - body : 0;
      const std::uint64_t dataBytes = std::min<std::uint64_t>(size, available);
      if (byteRate > 0) result->lengthMs = static_cast<Millis>(dataBytes * 1000 / byteRate);
      return result;
    }
    // Chunks start at even offsets, and the pad byte after an odd one is not part of its size:
    // body 20 and size 27 lead to 48.
    at = body + size + (size & 1u);
    if (at < body) break;  // wrapped
  }
  // Reached when no data chunk starts within `h`: the format may be known, but the length stays 0.
  return result;
}

}  // namespace sim
