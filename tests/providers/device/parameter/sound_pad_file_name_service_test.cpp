#include "providers/device/parameter/sound_pad_file_name_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "models/parameter/parameter_change.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using test_support::StreamProbe;
using ::testing::ElementsAre;

// A card whose pads hold `counts` playable files, named "Pad <p> <index>.wav".
sim::CardContents cardWith(std::array<int, 4> counts) {
  sim::CardContents card;
  for (std::size_t pad = 0; pad < counts.size(); ++pad) {
    for (int i = 0; i < counts[pad]; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "Pad %zu %05d.wav", pad, i);
      card.pads[pad].push_back(sim::AudioFile{.name = name});
    }
  }
  return card;
}

test_support::FakeDeviceOptions withCard(sim::CardContents card) {
  test_support::FakeDeviceOptions options;
  options.card = std::move(card);
  return options;
}

class SoundPadFileNameTest : public test_support::ConnectedFixture {
 protected:
  SoundPadFileNameService& fileNames() { return rig.get<SoundPadFileNameService>(); }

  // Runs the loop until the editor has sent `hex` `times` times in all.
  void runUntilSent(const std::string& hex, std::size_t times = 1) {
    for (int ms = 0; ms < 30'000 && sent(hex) < times; ++ms) advance(1);
    ASSERT_GE(sent(hex), times) << hex;
  }

  StreamProbe<bool> fetched;
  core::SubscriptionBag subs;
};

TEST_F(SoundPadFileNameTest, AFetchAsksForCountsThenEachFileThenTheAssignmentsOneAfterAnother) {
  connect(withCard(cardWith({2, 0, 1, 0})));
  subs.add(fetched.listen(fileNames().fetch()));
  advance(1000);
  EXPECT_THAT(fetched.values, ElementsAre(true));
  EXPECT_EQ(fetched.done, 1);
  EXPECT_THAT(rig.midi.sentHex(),
              ElementsAre("F0 52 00 00 46 00 00 F7", "F0 52 00 00 46 00 01 F7", "F0 52 00 00 46 00 02 F7",
                          "F0 52 00 00 46 00 03 F7", "F0 52 00 00 46 01 00 00 00 F7", "F0 52 00 00 46 01 00 00 01 F7",
                          "F0 52 00 00 46 01 02 00 00 F7", "F0 52 00 00 46 02 00 F7", "F0 52 00 00 46 02 01 F7",
                          "F0 52 00 00 46 02 02 F7", "F0 52 00 00 46 02 03 F7"));
  const auto table = fileNames().fileNames().value();
  EXPECT_THAT(names(table.at(0)), ElementsAre("Pad 0 00000.wav", "Pad 0 00001.wav"));
  EXPECT_TRUE(table.at(1).empty());
  EXPECT_THAT(names(table.at(2)), ElementsAre("Pad 2 00000.wav"));
  EXPECT_TRUE(table.at(3).empty());
  // Each pad starts with its first file; a pad without files has none.
  const auto assigned = fileNames().assignFileNames().value();
  EXPECT_EQ(assigned.at(0).name(), "Pad 0 00000.wav");
  EXPECT_EQ(assigned.at(2).name(), "Pad 2 00000.wav");
  EXPECT_EQ(assigned.size(), 4u);
}

TEST_F(SoundPadFileNameTest, AnUnansweredAssignmentBlanksOnlyThatPad) {
  auto& device = connect(withCard(cardWith({2, 0, 1, 1})));
  subs.add(fetched.listen(fileNames().fetch()));
  // The device stops answering after the pad 0 assignment and answers again only once
  // the editor has given up on pad 1 (6 attempts, 1000 ms each).
  runUntilSent("F0 52 00 00 46 02 00 F7");
  device.responder().faults().silent = true;
  runUntilSent("F0 52 00 00 46 02 01 F7", 6);
  advance(500);
  device.responder().faults().silent = false;
  advance(1000);

  EXPECT_THAT(fetched.values, ElementsAre(true));
  EXPECT_TRUE(fetched.errors.empty());
  EXPECT_EQ(sent("F0 52 00 00 46 02 01 F7"), 6u);
  EXPECT_EQ(sent("F0 52 00 00 46 02 02 F7"), 1u);
  EXPECT_EQ(sent("F0 52 00 00 46 02 03 F7"), 1u);
  const auto assigned = fileNames().assignFileNames().value();
  EXPECT_EQ(assigned.at(0).name(), "Pad 0 00000.wav");
  EXPECT_EQ(assigned.at(1), midi::FileName::empty());
  EXPECT_EQ(assigned.at(2).name(), "Pad 2 00000.wav");
  EXPECT_EQ(assigned.at(3).name(), "Pad 3 00000.wav");
}

// Answers 1200 ms late: each attempt times out after 1000 ms and is sent again, so the
// late answer to one attempt arrives while the next is waiting. An answer for an
// earlier index must not be taken for the next file.
TEST_F(SoundPadFileNameTest, ASlowDevicesLateAnswersDoNotShiftTheFileList) {
  auto& device = connect(withCard(cardWith({3, 0, 0, 0})));
  device.responder().faults().replyDelayMs = 1200;
  subs.add(fetched.listen(fileNames().fetch()));
  advance(30'000);
  ASSERT_THAT(fetched.values, ElementsAre(true));
  EXPECT_THAT(names(fileNames().fileNames().value().at(0)),
              ElementsAre("Pad 0 00000.wav", "Pad 0 00001.wav", "Pad 0 00002.wav"));
}

TEST_F(SoundPadFileNameTest, FileIndex200IsAskedForWithTheHighPartFirst) {
  connect(withCard(cardWith({201, 0, 0, 0})));
  subs.add(fetched.listen(fileNames().fetch()));
  advance(5000);
  ASSERT_THAT(fetched.values, ElementsAre(true));
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 01 48 F7"), 1u);
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 00 7F F7"), 1u);  // 127
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 01 00 F7"), 1u);  // 128
  const auto files = fileNames().fileNames().value().at(0);
  ASSERT_EQ(files.size(), 201u);
  EXPECT_EQ(files[200].name(), "Pad 0 00200.wav");
}

TEST_F(SoundPadFileNameTest, AFailedFileNameRequestEndsTheFetchWithOneErrorAndStoresNothing) {
  auto& device = connect(withCard(cardWith({2, 0, 1, 0})));
  const auto before = fileNames().fileNames().value();
  const auto assignedBefore = fileNames().assignFileNames().value();
  subs.add(fetched.listen(fileNames().fetch()));
  runUntilSent("F0 52 00 00 46 01 00 00 00 F7");  // answered; the next one is not
  device.responder().faults().silent = true;
  advance(10'000);
  EXPECT_TRUE(fetched.values.empty());
  EXPECT_EQ(fetched.errors.size(), 1u);
  EXPECT_EQ(fetched.done, 1);
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 00 01 F7"), 6u);
  EXPECT_EQ(sent("F0 52 00 00 46 01 02 00 00 F7"), 0u);  // the fetch ended there
  EXPECT_EQ(sent("F0 52 00 00 46 02 00 F7"), 0u);
  EXPECT_EQ(fileNames().fileNames().value(), before);
  EXPECT_EQ(fileNames().assignFileNames().value(), assignedBefore);
}

// A count of FF FF (bytes the protocol cannot carry, 32,895 files) is cut to the
// 16,384 files that two 7-bit index bytes can name; the requests run one after another
// without piling up on the stack.
// 16,383 file-name round trips through the whole stack: 4 s in a plain build, but
// minutes under AddressSanitizer and a quarter of an hour and more under
// ThreadSanitizer. Sanitizer builds run the same paths with the smaller counts above.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

TEST_F(SoundPadFileNameTest, ACountBeyondWhatTheIndexBytesCanNameIsCut) {
  if (kSanitizerBuild) GTEST_SKIP() << "16,383 round trips: run in the plain build";
  auto& device = connect(withCard(cardWith({SoundPadFileNameService::kMaxFilesPerPad, 0, 0, 0})));
  device.responder().faults().silent = true;  // the test answers the counts itself
  subs.add(fetched.listen(fileNames().fetch()));
  const char* countReplies[] = {"F0 52 00 00 45 00 00 FF FF F7", "F0 52 00 00 45 00 01 00 00 F7",
                                "F0 52 00 00 45 00 02 00 00 F7", "F0 52 00 00 45 00 03 00 00 F7"};
  for (int pad = 0; pad < 4; ++pad) {
    char request[40];
    std::snprintf(request, sizeof request, "F0 52 00 00 46 00 %02X F7", pad);
    runUntilSent(request);
    device.responder().sendRaw(test_support::hex(countReplies[pad]));
  }
  device.responder().faults().silent = false;
  for (int i = 0; i < 200 && fetched.values.empty(); ++i) advance(1000);

  ASSERT_THAT(fetched.values, ElementsAre(true));
  const auto all = rig.midi.sentHex();
  const auto fileRequests = std::count_if(all.begin(), all.end(), [](const std::string& h) {
    return h.rfind("F0 52 00 00 46 01 ", 0) == 0;
  });
  EXPECT_EQ(fileRequests, SoundPadFileNameService::kMaxFilesPerPad);
  EXPECT_EQ(sent("F0 52 00 00 46 01 00 7F 7F F7"), 1u);  // the last index, 16,383
  EXPECT_EQ(fileNames().fileNames().value().at(0).size(),
            static_cast<std::size_t>(SoundPadFileNameService::kMaxFilesPerPad));
}

TEST_F(SoundPadFileNameTest, TheDevicesOwnAssignmentReplacesOnlyThatPad) {
  auto& device = connect();
  const auto before = fileNames().assignFileNames().value();
  ASSERT_EQ(before.size(), 4u);
  ASSERT_FALSE(device.device().assignFileOnDevice(2, std::nullopt));  // unassigned on the device
  advance(10);
  auto expected = before;
  expected.insert_or_assign(2, midi::FileName::empty());
  EXPECT_EQ(fileNames().assignFileNames().value(), expected);

  // A report for a pad the device does not have changes nothing.
  const parameter::ParameterChange bogus(parameter::ParameterType::soundPadAssignFileName,
                                         parameter::SoundPadAssignFileNameData(9, sim::buildFileName(0, "X.wav")));
  device.responder().sendRaw(parameter::buildParameterChange(bogus));
  advance(10);
  EXPECT_EQ(fileNames().assignFileNames().value(), expected);
}

}  // namespace
}  // namespace providers
