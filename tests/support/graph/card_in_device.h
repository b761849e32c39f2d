#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "card_reader/fake_card_reader.h"
#include "providers/add_file/add_file.h"
#include "sim/device/device.h"

namespace test_support {

// The fake card as the simulated device's card: the computer sees it while the device
// is in file transfer mode, and the device lists what the computer left on it.
class CardInDevice final : public sim::CardMedium {
 public:
  CardInDevice(card_reader::FakeCardReader& reader, sim::Device& device) : reader_(reader) {
    for (int pad = 0; pad < sim::kPadCount; ++pad) {
      for (const sim::AudioFile& file : device.files(pad)) {
        reader_.addFile(providers::padFolder(pad), {file.name, file.sizeBytes});
        known_.push_back(file);
      }
    }
    reader_.diskShown = [this] { return lent_; };
  }
  void lend() override { lent_ = true; }
  std::optional<sim::CardContents> takeBack() override {
    lent_ = false;
    reader_.mountPoint.reset();  // the card is gone from the computer
    sim::CardContents contents;
    for (int pad = 0; pad < sim::kPadCount; ++pad) {
      for (const card_reader::FakeCardReader::File& file : reader_.files(providers::padFolder(pad))) {
        if (file.name.front() == '.') continue;
        const auto known = std::find_if(known_.begin(), known_.end(), [&](const sim::AudioFile& f) { return f.name == file.name; });
        if (losesNewFiles && known == known_.end()) continue;
        sim::AudioFile listed = known != known_.end() ? *known : sim::AudioFile{file.name, 48000, 16, false, 2, 1000, file.bytes};
        contents.pads[static_cast<std::size_t>(pad)].push_back(listed);
      }
    }
    return contents;
  }
  bool lent() const { return lent_; }
  // The card comes back without what the computer wrote on it (a card that kept
  // nothing): the device lists only the files it had.
  bool losesNewFiles = false;

 private:
  card_reader::FakeCardReader& reader_;
  std::vector<sim::AudioFile> known_;
  bool lent_ = false;
};

}  // namespace test_support
