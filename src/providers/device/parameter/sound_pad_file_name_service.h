#pragma once

#include <map>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/midi/file_name.h"
#include "models/parameter/adv_patch_data.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// Pad number → the audio files the pad can play, in file index order.
using FileNameTable = std::map<int, std::vector<midi::FileName>>;
// Pad number → the file assigned to the pad (FileName::empty() when its request failed).
using AssignFileNameTable = std::map<int, midi::FileName>;

// Mirrors the four sound pads' file lists and assigned files, which only the device
// knows. Tables are replaced, never changed in place. Loop thread only.
class SoundPadFileNameService {
 public:
  static constexpr int kPadCount = 4;
  // File indexes travel as two 7-bit bytes: a pad never has more files than this.
  static constexpr int kMaxFilesPerPad = 128 * 128;

  SoundPadFileNameService(AdvPatchDataDumpService& advPatchData, ParameterChangeService& changes);
  SoundPadFileNameService(const SoundPadFileNameService&) = delete;
  SoundPadFileNameService& operator=(const SoundPadFileNameService&) = delete;

  core::ValueStream<FileNameTable> fileNames() const { return fileNames_.stream(); }
  core::ValueStream<AssignFileNameTable> assignFileNames() const { return assignFileNames_.stream(); }

  // The file lists, then the assigned files; true when both are stored. Requests go
  // out one after another: 4 file counts, one request per file, 4 assigned files.
  core::Stream<bool> fetch();
  // A failed count or file name request ends the fetch with its error; nothing is
  // stored then.
  core::Stream<FileNameTable> fetchFileNames();
  // A pad whose request fails gets FileName::empty(); the other pads are still asked.
  core::Stream<AssignFileNameTable> fetchAssignFileNames();

  void updateAssignFileName(int padNumber, const midi::FileName& name);
  // Empties both tables (the device link ended).
  void clear();

 private:
  core::Stream<std::vector<midi::FileName>> fetchFileNamesOf(const parameter::FileNumData& count);

  AdvPatchDataDumpService& advPatchData_;
  ParameterChangeService& changes_;
  core::ValueHolder<FileNameTable> fileNames_{{}};
  core::ValueHolder<AssignFileNameTable> assignFileNames_{{}};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
