// snapshotFromJson on any text: it gives a snapshot or an error, never both or neither;
// a snapshot it accepts is written and read back unchanged, and the text written is
// read as the same snapshot again (the file format has one form per snapshot).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "providers/snapshot/snapshot_file.h"
#include "support/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz_support::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const providers::SnapshotReadResult read = providers::snapshotFromJson(text);
  check(read.snapshot.has_value() != read.error.has_value(), "a snapshot or an error");
  if (read.error) {
    check(!read.error->message.empty(), "an error says why");
    return 0;
  }
  const std::string written = providers::snapshotToJson(*read.snapshot);
  const providers::SnapshotReadResult again = providers::snapshotFromJson(written);
  check(again.snapshot.has_value(), "a written snapshot reads back");
  check(again.snapshot && *again.snapshot == *read.snapshot, "and is the same snapshot");
  check(again.snapshot && providers::snapshotToJson(*again.snapshot) == written, "and is written the same");
  return 0;
}
