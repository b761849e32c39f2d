/*
 * Writes a snapshot as JSON text and reads it back strictly, and does both with files on disk.
 * Reading checks the format name and version first, then goes through the object with
 * ObjectReaders that share one error slot: parsing carries on with placeholder values after a
 * failure, and the slot decides at the end whether a snapshot is returned. Members that are
 * missing, unknown or out of range make the whole file fail. Files are limited in size on reading
 * and written through a temporary file that replaces the target in one rename.
 */
#include "providers/snapshot/snapshot_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "json/json_value.h"

namespace providers {
namespace {

using json::Value;

constexpr std::string_view kFormat = "Mirel Editor snapshot";
// 1,048,576 bytes; it bounds both the file read from disk and the text handed to the parser.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// A file name on the card is a few hundred characters at most; anything longer is no
// file of the device's.
constexpr std::size_t kMaxFileNameBytes = 1024;
// The order is the storage order: the effect at index e owns efxParams[2e] and efxParams[2e + 1],
// so "delay" (index 3) covers positions 6 and 7. Reordering the names would change what existing
// files mean.
constexpr std::array<std::string_view, 5> kEffects{"hall", "room", "spring", "delay", "echo"};
// The index of a name is its code in Snapshot::auxPrePost: 0 is "pre", 1 is "post".
constexpr std::array<std::string_view, 2> kAuxStates{"pre", "post"};

Value intList(const std::vector<int>& values) {
  Value::Array out;
  for (int v : values) out.emplace_back(v);
  return Value(std::move(out));
}

// --- reading ---------------------------------------------------------------------------

// Reads the members of one object, remembering which were read so that any other
// member can be reported. Every failure is kept as the first error met.
class ObjectReader {
 public:
  // Points into `value` and writes to the caller's `error`, so both must outlive the reader. If
  // the value is no object, that one error is recorded and the later calls find nothing to read,
  // without further messages.
  ObjectReader(const Value& value, std::string path, std::optional<std::string>& error)
      : path_(std::move(path)), error_(error) {
    object_ = value.asObject();
    if (!object_) fail(path_.empty() ? "the file must hold one JSON object" : path_ + " must be an object");
  }

  const Value* member(std::string_view key) {
    if (!object_) return nullptr;
    // Marked even when the member turns out to be missing; finish() looks only at members that
    // exist, so this does no harm.
    read_.insert(std::string(key));
    const Value* v = nullptr;
    for (const auto& [name, value] : *object_) {
      // The search runs on after a match, so the last of several members with the same name would
      // be the one returned.
      if (name == key) v = &value;
    }
    if (!v) fail(pathOf(key) + " is missing");
    return v;
  }

  std::optional<int> integer(std::string_view key, std::int64_t min, std::int64_t max) {
    const Value* v = member(key);
    if (!v) return std::nullopt;
    return ranged(*v, pathOf(key), min, max);
  }

  // Fails on any member that was not read.
  void finish() {
    if (!object_) return;
    for (const auto& [name, value] : *object_) {
      if (!read_.count(name)) fail(pathOf(name) + " is not part of a snapshot");
    }
  }

  std::string pathOf(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
  void fail(const std::string& message) {
    // Later failures are often consequences of the first, so only the first message is kept.
    if (!error_) error_ = message;
  }
  // Gives no value and records the failure when the value is no integer or lies outside the range.
  // The cast is lossless only while callers pass limits that fit an int.
  std::optional<int> ranged(const Value& v, const std::string& path, std::int64_t min, std::int64_t max) {
    const std::int64_t* n = v.asInt();
    if (!n || *n < min || *n > max) {
      fail(path + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      return std::nullopt;
    }
    return static_cast<int>(*n);
  }
  const Value::Array* array(std::string_view key, std::size_t size) {
    const Value* v = member(key);
    if (!v) return nullptr;
    return sized(*v, pathOf(key), size);
  }
  // Requires the exact length, so callers can index the result up to `size` without checking
  // again.
  const Value::Array* sized(const Value& v, const std::string& path, std::size_t size) {
    const auto* a = v.asArray();
    if (!a || a->size() != size) {
      fail(path + " must be a list of " + std::to_string(size) + " entries");
      return nullptr;
    }
    return a;
  }
  // Returns an empty list when the member is missing or has the wrong length, and otherwise
  // exactly `size` numbers. A bad entry becomes 0 to keep the positions; the recorded error keeps
  // such a list from being used.
  std::vector<int> integers(std::string_view key, std::size_t size, std::int64_t min, std::int64_t max) {
    std::vector<int> out;
    const auto* a = array(key, size);
    if (!a) return out;
    for (std::size_t i = 0; i < a->size(); ++i) {
      const auto v = ranged((*a)[i], pathOf(key) + "[" + std::to_string(i) + "]", min, max);
      out.push_back(v.value_or(0));
    }
    return out;
  }

 private:
  const Value::Object* object_ = nullptr;
  std::string path_;
  std::optional<std::string>& error_;
  std::set<std::string> read_;
};

SnapshotReadResult failure(SnapshotFileError::Kind kind, std::string message) {
  return {std::nullopt, SnapshotFileError{kind, std::move(message)}};
}

// `what` is a clause without a full stop, such as "version must be a whole number"; the sentence
// is completed here.
SnapshotReadResult damaged(const std::string& what) {
  return failure(SnapshotFileError::Kind::malformed, "The snapshot is damaged: " + what + ".");
}

// Returns a pad even when something failed, with defaults in the failed places, so the caller must
// look at `error` before using it.
SnapshotPad readPad(const Value& v, const std::string& path, std::optional<std::string>& error) {
  SnapshotPad pad;
  ObjectReader r(v, path, error);
  pad.playMode = r.integer("playMode", 0, 127).value_or(0);
  pad.level = r.integer("level", 0, 127).value_or(0);
  if (const Value* note = r.member("midiNote")) {
    // Null means that no note triggers the pad. The member itself must still be there, since
    // member() reports a missing one.
    if (!note->isNull()) pad.midiNote = r.ranged(*note, r.pathOf("midiNote"), 0, 127);
  }
  if (const Value* file = r.member("file")) {
    // An empty text is refused: a pad without a file is written as null, so there is only one way
    // to say it.
    if (const std::string* name = file->asString(); name && !name->empty() && name->size() <= kMaxFileNameBytes) {
      pad.file = *name;
    } else if (!file->isNull()) {
      r.fail(r.pathOf("file") + " must be a file name or null");
    }
  }
  r.finish();
  return pad;
}

}  // namespace

// The reader demands every setting key of the model and lists of exact length, so a snapshot can
// be read back only if it is complete; a setting absent from the map is simply left out here.
std::string snapshotToJson(const Snapshot& s) {
  Value::Object settings;
  for (const auto& setting : snapshotSettings()) {
    const auto it = s.settings.find(std::string(setting.key));
    if (it != s.settings.end()) settings.emplace_back(std::string(setting.key), it->second);
  }
  Value::Object effects;
  for (std::size_t e = 0; e < kEffects.size(); ++e) {
    effects.emplace_back(std::string(kEffects[e]), intList({s.efxParams[e * 2], s.efxParams[e * 2 + 1]}));
  }
  Value::Array aux;
  for (const auto& row : s.auxPrePost) {
    Value::Array states;
    // Any code other than 1 is written as "pre", which also keeps the index inside the table.
    for (int code : row) states.emplace_back(std::string(kAuxStates[code == 1 ? 1 : 0]));
    aux.emplace_back(std::move(states));
  }
  Value::Array pads;
  for (const auto& pad : s.pads) {
    pads.emplace_back(Value::Object{
        {"playMode", pad.playMode},
        {"level", pad.level},
        {"midiNote", pad.midiNote ? Value(*pad.midiNote) : Value()},
        {"file", pad.file ? Value(*pad.file) : Value()},
    });
  }
  Value::Object root{
      {"format", std::string(kFormat)},
      {"version", kSnapshotFormatVersion},
      {"model", std::string(modelName(s.model))},
      {"firmware", s.firmware},
      {"settings", Value(std::move(settings))},
  };
  // Written for the MirelMax only, because the reader treats this member as unknown in a Mirel
  // file and refuses it.
  if (s.model == midi::DeviceType::mirelMax) root.emplace_back("midiClockSyncEnable", intList(s.midiClockSyncEnable));
  root.emplace_back("midiCcNumbers", intList(s.midiCcNumbers));
  root.emplace_back("effectParameters", Value(std::move(effects)));
  root.emplace_back("auxSendPoints", Value(std::move(aux)));
  root.emplace_back("soundPads", Value(std::move(pads)));
  return json::write(Value(std::move(root)));
}

// Returns either a complete snapshot or an error, never both. Failures that leave no sense in
// going on return at once; the others are gathered in `error` and decided at the end.
SnapshotReadResult snapshotFromJson(std::string_view text) {
  const json::ParseResult parsed = json::parse(text, json::Limits{kMaxFileBytes, 16});
  if (!parsed.value) return damaged("it is not valid JSON (" + parsed.error + ")");
  const Value& root = *parsed.value;

  // What kind of file this is comes first: a newer version may look different in
  // every other respect.
  const Value* format = root.find("format");
  if (!format || !format->asString() || *format->asString() != kFormat) {
    return failure(SnapshotFileError::Kind::notASnapshot, "This file is not a Mirel Editor snapshot.");
  }
  const Value* version = root.find("version");
  const std::int64_t* number = version ? version->asInt() : nullptr;
  if (!number) return damaged("version must be a whole number");
  if (*number != kSnapshotFormatVersion) {
    return failure(SnapshotFileError::Kind::unknownVersion,
                   "This snapshot has format version " + std::to_string(*number) +
                       ", which this editor cannot read (it reads version " +
                       std::to_string(kSnapshotFormatVersion) + ").");
  }

  std::optional<std::string> error;
  ObjectReader r(root, "", error);
  // Both were checked above; they are read again only so that finish() does not report them as
  // unknown members.
  r.member("format");
  r.member("version");
  Snapshot s;
  // The model comes before the rest because it decides which settings are expected and how long
  // the CC and aux lists must be.
  if (const Value* model = r.member("model")) {
    const std::string* name = model->asString();
    const auto type = name ? modelNamed(*name) : std::nullopt;
    if (!type) return damaged("model must be \"Mirel\" or \"MirelMax\"");
    s.model = *type;
  }
  if (const Value* firmware = r.member("firmware")) {
    const std::string* revision = firmware->asString();
    if (!revision || revision->size() > 32) return damaged("firmware must be a short text");
    s.firmware = *revision;
  }
  const bool isMax = s.model == midi::DeviceType::mirelMax;
  if (const Value* settings = r.member("settings")) {
    ObjectReader sr(*settings, "settings", error);
    for (const auto& setting : snapshotSettings()) {
      if (setting.mirelMaxOnly && !isMax) continue;
      if (auto v = sr.integer(setting.key, 0, 127)) s.settings[std::string(setting.key)] = *v;
    }
    sr.finish();
  }
  // On a Mirel the member is not read, so finish() reports it if the file has one.
  if (isMax) s.midiClockSyncEnable = r.integers("midiClockSyncEnable", kSnapshotClockChannelCount, 0, 127);
  s.midiCcNumbers = r.integers("midiCcNumbers", static_cast<std::size_t>(s.model.midiCcNumberCount()), 0, 127);
  if (const Value* effects = r.member("effectParameters")) {
    ObjectReader er(*effects, "effectParameters", error);
    for (std::size_t e = 0; e < kEffects.size(); ++e) {
      // 16383 is 127 × 128 + 127, the largest value that fits the two seven-bit halves in which a
      // restore sends it.
      const auto pair = er.integers(kEffects[e], 2, 0, 16383);
      // A failed read gives an empty list; the test keeps it from being indexed.
      if (pair.size() == 2) {
        s.efxParams[e * 2] = pair[0];
        s.efxParams[e * 2 + 1] = pair[1];
      }
    }
    er.finish();
  }
  if (const auto* aux = r.array("auxSendPoints", kSnapshotAuxBusCount)) {
    const auto channels = static_cast<std::size_t>(s.model.channelCount());
    for (std::size_t bus = 0; bus < aux->size(); ++bus) {
      const std::string path = "auxSendPoints[" + std::to_string(bus) + "]";
      std::vector<int> row;
      if (const auto* states = r.sized((*aux)[bus], path, channels)) {
        for (std::size_t ch = 0; ch < states->size(); ++ch) {
          const std::string* name = (*states)[ch].asString();
          const auto it = name ? std::find(kAuxStates.begin(), kAuxStates.end(), *name) : kAuxStates.end();
          if (it == kAuxStates.end()) r.fail(path + "[" + std::to_string(ch) + "] must be \"pre\" or \"post\"");
          // The position in the name table is the code itself. An unknown name counts as 0 here,
          // and the error just recorded rejects the file.
          row.push_back(it == kAuxStates.end() ? 0 : static_cast<int>(it - kAuxStates.begin()));
        }
      }
      // Added even when the row was refused, so that the row index stays the bus number.
      s.auxPrePost.push_back(std::move(row));
    }
  }
  if (const auto* pads = r.array("soundPads", kSnapshotPadCount)) {
    for (std::size_t p = 0; p < pads->size(); ++p) {
      s.pads[p] = readPad((*pads)[p], "soundPads[" + std::to_string(p) + "]", error);
    }
  }
  // Must come after the last member is read; a member read later would be reported here as not
  // part of a snapshot.
  r.finish();
  // Skipped after an earlier error, since the assignment below bypasses fail() and would overwrite
  // the first message.
  if (!error) {
    // The device lets one note trigger one pad only; a file where two pads share a note
    // was not written from a device.
    std::set<int> notes;
    for (const auto& pad : s.pads) {
      // insert() reports whether the note was new. Pads without a note take no part, so several of
      // them may be empty.
      if (pad.midiNote && !notes.insert(*pad.midiNote).second) {
        error = "two pads have the MIDI note " + std::to_string(*pad.midiNote);
        break;
      }
    }
  }
  // The one place where the collected error counts; without it, the placeholder values from failed
  // reads would pass as a snapshot.
  if (error) return damaged(*error);
  return {std::move(s), std::nullopt};
}

// The size is checked before a buffer is allocated, so a huge file is refused without loading it.
SnapshotReadResult readSnapshotFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return failure(SnapshotFileError::Kind::unreadable, "Cannot read " + path + ": " + ec.message() + ".");
  if (size > kMaxFileBytes) {
    return failure(SnapshotFileError::Kind::unreadable, "Cannot read " + path + ": the file is too large for a snapshot.");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return failure(SnapshotFileError::Kind::unreadable, "Cannot read " + path + ".");
  // One byte more than allowed shows a file that grew since its size was taken.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Asking for one byte too many normally ends at the end of the file and sets the fail bit, so
  // only bad() is an error. For a file of 500 bytes the buffer has 501 and gcount() gives 500.
  if (in.bad()) return failure(SnapshotFileError::Kind::unreadable, "Cannot read " + path + ".");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    return failure(SnapshotFileError::Kind::unreadable, "Cannot read " + path + ": the file is too large for a snapshot.");
  }
  return snapshotFromJson(text);
}

// Writes beside the target and renames at the end, so a failed write leaves an existing file at
// `path` as it was. Returns nothing on success.
std::optional<SnapshotFileError> writeSnapshotFile(const std::string& path, const Snapshot& snapshot) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << snapshotToJson(snapshot);
    // Pushes out the buffered text so that a full disk shows in the test below. The same test
    // catches a file that could not be opened.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return SnapshotFileError{SnapshotFileError::Kind::unreadable, "Cannot write " + path + "."};
    }
  }
  std::error_code ec;
  // Runs after the block above has closed the stream, and replaces a file already at `path`.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    // A failure to remove the temporary file is ignored, so the caller learns of the rename error
    // instead.
    std::filesystem::remove(temporary, ignored);
    return SnapshotFileError{SnapshotFileError::Kind::unreadable, "Cannot write " + path + ": " + ec.message() + "."};
  }
  return std::nullopt;
}

}  // namespace providers
