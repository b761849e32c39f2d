/*
 * Reads from the device which files each pad can play and which one it is assigned, and publishes
 * both as tables. A fetch is one long chain: the file counts of all pads, then the names one index
 * at a time, then the assigned files, with concatMap holding back each request until the one
 * before it has finished. A fetched table is complete before it is stored, so listeners never see
 * half of it. Between fetches, single entries change through updateAssignFileName.
 */
#include "providers/device/parameter/sound_pad_file_name_service.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using PadFiles = std::pair<int, std::vector<midi::FileName>>;
using PadFile = std::pair<int, midi::FileName>;

SoundPadFileNameService::SoundPadFileNameService(AdvPatchDataDumpService& advPatchData, ParameterChangeService& changes)
    : advPatchData_(advPatchData), changes_(changes) {
  subscriptions_.add(changes_.onReceived().listen(
      [this](const parameter::ParameterChange& change) {
        if (change.parameterType() != parameter::ParameterType::soundPadAssignFileName) return;
        const auto* data = std::get_if<parameter::SoundPadAssignFileNameData>(&change.data());
        // A pad the device does not have is no pad of the table.
        if (data && data->padNumber() >= 0 && data->padNumber() < kPadCount)
          updateAssignFileName(data->padNumber(), data->fileName());
      },
      core::logFailure("Receiving pad assignments")));
}

// True does not mean that every pad answered: a failed list request ends the chain before any
// assigned file is asked for, but a failed assigned file request is turned into an empty name.
core::Stream<bool> SoundPadFileNameService::fetch() {
  return fetchFileNames()
      .switchMap([this](const FileNameTable&) { return fetchAssignFileNames(); })
      .map([](const AssignFileNameTable&) { return true; });
}

core::Stream<FileNameTable> SoundPadFileNameService::fetchFileNames() {
  return core::range(0, kPadCount)
      .concatMap([this](int pad) { return advPatchData_.sendFileNumRequest(pad); })
      .toList()
      .switchMap([this](const std::vector<parameter::FileNumData>& counts) {
        // The counts are copied into the lambda because it runs again for later pads, after the
        // call that received the reference has returned.
        return core::range(0, static_cast<int>(counts.size()))
            .concatMap([this, counts](int i) {
              const auto& count = counts[static_cast<std::size_t>(i)];
              return fetchFileNamesOf(count).map(
                  [pad = count.padNumber()](const std::vector<midi::FileName>& files) { return PadFiles(pad, files); });
            })
            .toList();
      })
      .map([this](const std::vector<PadFiles>& lists) {
        FileNameTable table(lists.begin(), lists.end());
        fileNames_.add(table);
        return table;
      });
}

core::Stream<std::vector<midi::FileName>> SoundPadFileNameService::fetchFileNamesOf(const parameter::FileNumData& count) {
  // A count the device cannot index (bytes beyond 7 bits) is cut to what it can hold.
  const int n = std::min(count.fileNum(), kMaxFilesPerPad);
  // A pad without files still yields a list, so it gets an entry in the table and no name request
  // goes out for it.
  if (n < 1) return core::just(std::vector<midi::FileName>{});
  const int pad = count.padNumber();
  return core::range(0, n)
      .concatMap([this, pad](int index) {
        // The high 7 bits go first, then the low 7: index 300 is sent as 2 and 44 (2 × 128 + 44),
        // and the last possible index, 16383, as 127 and 127.
        return advPatchData_.sendFileNameRequest(pad, (index >> 7) & 0x7F, index & 0x7F)
            .map([](const parameter::FileNameData& data) { return data.fileName(); });
      })
      .toList();
}

core::Stream<AssignFileNameTable> SoundPadFileNameService::fetchAssignFileNames() {
  return core::range(0, kPadCount)
      .concatMap([this](int pad) {
        // The error is replaced inside the pad's own stream; further down it would end the whole
        // list. The pad number comes from the loop, as a failed request has no reply to read it
        // from.
        return advPatchData_.sendAssignFileNameRequest(pad)
            .map([pad](const parameter::FileNameData& data) { return PadFile(pad, data.fileName()); })
            .onErrorReturn(PadFile(pad, midi::FileName::empty()));
      })
      .toList()
      .map([this](const std::vector<PadFile>& files) {
        AssignFileNameTable table(files.begin(), files.end());
        assignFileNames_.add(table);
        return table;
      });
}

// Works on a copy and publishes that. Before the first fetch the result holds this pad alone. The
// number is not checked here; the constructor's listener checks it before calling.
void SoundPadFileNameService::updateAssignFileName(int padNumber, const midi::FileName& name) {
  AssignFileNameTable table = assignFileNames_.value();
  table.insert_or_assign(padNumber, name);
  assignFileNames_.add(std::move(table));
}

void SoundPadFileNameService::clear() {
  fileNames_.add({});
  assignFileNames_.add({});
}

}  // namespace providers
