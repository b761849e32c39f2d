#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "providers/snapshot/snapshot.h"

namespace providers {

// Why a snapshot file could not be used. The message is for the user, complete.
struct SnapshotFileError {
  enum class Kind {
    unreadable,      // the file cannot be opened, read or written, or is too large
    notASnapshot,    // valid or not, the text is no snapshot of this editor
    unknownVersion,  // a snapshot of a format version this editor does not read
    malformed,       // a snapshot whose text or values are damaged
  };
  Kind kind;
  std::string message;
};

struct SnapshotReadResult {
  std::optional<Snapshot> snapshot;  // none when `error` says why
  std::optional<SnapshotFileError> error;
};

// The snapshot as the text of its file: indented JSON that names the format, its
// version, the model and its firmware, then every setting by name.
std::string snapshotToJson(const Snapshot& snapshot);

// The snapshot in `text`, checked completely: every member present and known, every
// value of its kind and range, the lists as long as the model's, no MIDI note on two
// pads. Never throws; any input gives a snapshot or an error, in bounded memory.
SnapshotReadResult snapshotFromJson(std::string_view text);

// The file at `path`, read and checked as above (a file above 1 MiB is refused unread).
SnapshotReadResult readSnapshotFile(const std::string& path);
// Writes the snapshot to `path` through a temporary file beside it, so an existing file
// is replaced whole or not at all. None when written, else why not.
std::optional<SnapshotFileError> writeSnapshotFile(const std::string& path, const Snapshot& snapshot);

}  // namespace providers
