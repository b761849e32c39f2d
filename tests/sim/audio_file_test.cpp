/*
 * Checks how a WAV file on the simulated card is read and judged. readWavHeader turns the leading
 * bytes and the full file size into an AudioFile, problemOf finds what keeps a pad from taking it,
 * and errorCodeOf turns that into the number the device reports. Later tests scan a real folder
 * tree under the temp directory and look through the built-in card. The wav helper gives a header
 * without sample data, so a test adds the data size itself where the length matters.
 */
#include "sim/device/audio_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "sim_bytes.h"

namespace sim {
namespace {

struct ProblemCase {
  std::string name;
  AudioFile file;
  FileProblem problem;
  int errorCode;
};

class FileProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(FileProblems, DecideWhatTheDeviceSaysWhenAPadGetsTheFile) {
  EXPECT_EQ(problemOf(GetParam().file), GetParam().problem);
  // Feeds problemOf's own answer to errorCodeOf, so a row checks the whole chain from file to
  // error number.
  EXPECT_EQ(errorCodeOf(problemOf(GetParam().file)), GetParam().errorCode);
}

// AudioFile is filled by position, with floatingPoint ahead of channels: the reverse of the order
// of these arguments.
AudioFile f(int rate, int bits, int channels, bool floatingPoint = false) {
  return AudioFile{"x.wav", rate, bits, floatingPoint, channels, 1000, 0};
}

// 32 bits pass as floating point but not as integer. UnreadableHeader has a rate and a channel
// count of 0 as well, yet must give unsupportedSampleFormat, so the format has to be judged before
// those two.
INSTANTIATE_TEST_SUITE_P(
    Files, FileProblems,
    testing::Values(ProblemCase{"Stereo24", f(48000, 24, 2), FileProblem::none, 0},
                    ProblemCase{"Mono16", f(48000, 16, 1), FileProblem::none, 0},
                    ProblemCase{"Float32", f(48000, 32, 2, true), FileProblem::none, 0},
                    ProblemCase{"Integer32", f(48000, 32, 2), FileProblem::unsupportedSampleFormat, 8},
                    ProblemCase{"Bits8", f(48000, 8, 1), FileProblem::unsupportedSampleFormat, 8},
                    ProblemCase{"Rate44k1", f(44100, 16, 2), FileProblem::needsResampling, 6},
                    ProblemCase{"Rate96k", f(96000, 24, 2), FileProblem::needsResampling, 6},
                    ProblemCase{"Rate22k05", f(22050, 16, 2), FileProblem::unsupportedSampleRate, 7},
                    ProblemCase{"SixChannels", f(48000, 24, 6), FileProblem::unsupportedChannelCount, 9},
                    ProblemCase{"UnreadableHeader", AudioFile{"x.wav", 0, 0, false, 0, 0, 0},
                                FileProblem::unsupportedSampleFormat, 8}),
    sim_test::RowName{});

using sim_test::wav;

TEST(WavHeader, GivesFormatAndLength) {
  // One second of sound: 44100 Hz * 2 channels * 2 bytes = 176400 bytes, hence 1000 ms.
  const auto h = wav(1, 2, 44100, 16, 176400);
  const auto file = readWavHeader(h, h.size() + 176400);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->sampleRate, 44100);
  EXPECT_EQ(file->channels, 2);
  EXPECT_EQ(file->bitsPerSample, 16);
  EXPECT_FALSE(file->floatingPoint);
  EXPECT_EQ(file->lengthMs, 1000);
}

TEST(WavHeader, ReadsExtensibleFloatAfterOtherChunks) {
  // A second takes 48000 * 2 channels * 4 bytes = 384000 bytes, so half of that is 500 ms.
  const auto h = wav(3, 2, 48000, 32, 384000 / 2, true, true);
  const auto file = readWavHeader(h, h.size() + 384000 / 2);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->floatingPoint);
  EXPECT_EQ(file->bitsPerSample, 32);
  EXPECT_EQ(file->lengthMs, 500);
  EXPECT_EQ(problemOf(*file), FileProblem::none);
}

TEST(WavHeader, CutsTheLengthAtTheEndOfATruncatedFile) {
  // The header promises 96000 bytes, one second of 16-bit mono, but the file size leaves room for
  // 48000: the smaller amount decides, giving 500 ms.
  const auto h = wav(1, 1, 48000, 16, 96000);
  EXPECT_EQ(readWavHeader(h, h.size() + 48000)->lengthMs, 500);
}

TEST(WavHeader, CompressedDataIsNoPlayableFormat) {
  // The header itself is readable, so readWavHeader returns a value; the refusal comes from
  // problemOf, although rate, bits and channels are all acceptable.
  const auto h = wav(0x55, 2, 48000, 16, 1000);
  EXPECT_EQ(problemOf(*readWavHeader(h, h.size() + 1000)), FileProblem::unsupportedSampleFormat);
}

TEST(WavHeader, AnythingElseIsNoWavHeader) {
  const std::vector<std::uint8_t> text{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(readWavHeader(text, 1000).has_value());
  EXPECT_FALSE(readWavHeader({}, 0).has_value());
  auto h = wav(1, 2, 48000, 16, 1000);
  h.resize(20);  // cut inside the fmt chunk
  EXPECT_FALSE(readWavHeader(h, 20).has_value());
}

// Gives each test an empty card folder. The process id in its name keeps test processes that run
// at the same time apart.
class CardFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("mirel-sim-card-" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; a missing folder is no
    // error for remove_all.
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream closes when write returns, so the bytes are in the file before the test scans the
    // folder.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path root_;
};

TEST_F(CardFolder, ListsEachPadsWavFilesByName) {
  // 14400 bytes of 24-bit mono at 48000 Hz (144000 bytes a second) last 100 ms. They are really
  // appended, because the length is cut at the end of the file.
  auto kick = wav(1, 1, 48000, 24, 14400);
  kick.resize(kick.size() + 14400);
  write("SOUND_PAD/PAD1/kick.wav", kick);
  write("SOUND_PAD/PAD1/Applause.WAV", wav(1, 2, 44100, 16, 0));
  // Hidden files and other extensions are left out, while the upper-case .WAV above counts.
  write("SOUND_PAD/PAD1/.hidden.wav", wav(1, 2, 48000, 16, 0));
  write("SOUND_PAD/PAD1/notes.txt", {'h', 'i'});
  // A .wav without a readable header stays in the list and is reported as unsupportedSampleFormat.
  write("SOUND_PAD/PAD3/broken.wav", {'n', 'o'});
  // The byte FF is not valid UTF-8; the listed name must carry U+FFFD (EF BF BD) in its place.
  write("SOUND_PAD/PAD3/\xFF.wav", wav(1, 2, 48000, 16, 0));
  std::string error;
  const auto card = scanCardFolder(root_, error);
  ASSERT_TRUE(card.has_value()) << error;
  ASSERT_EQ(card->pads[0].size(), 2u);
  EXPECT_EQ(card->pads[0][0].name, "Applause.WAV");
  EXPECT_EQ(problemOf(card->pads[0][0]), FileProblem::needsResampling);
  EXPECT_EQ(card->pads[0][1].name, "kick.wav");
  EXPECT_EQ(card->pads[0][1].lengthMs, 100);
  EXPECT_EQ(card->pads[0][1].sizeBytes, kick.size());
  EXPECT_TRUE(card->pads[1].empty());
  ASSERT_EQ(card->pads[2].size(), 2u);
  EXPECT_EQ(card->pads[2][0].name, "broken.wav");
  EXPECT_EQ(problemOf(card->pads[2][0]), FileProblem::unsupportedSampleFormat);
  EXPECT_EQ(card->pads[2][1].name, "\xEF\xBF\xBD.wav");
  EXPECT_TRUE(card->pads[3].empty());
}

TEST_F(CardFolder, ThatIsMissingIsAnError) {
  std::string error;
  EXPECT_FALSE(scanCardFolder(root_ / "nowhere", error).has_value());
  EXPECT_THAT(error, testing::HasSubstr("nowhere"));
}

TEST_F(CardFolder, OneLevelTooDeepIsWarnedAbout) {
  write("SOUND_PAD/PAD1/kick.wav", wav(1, 1, 48000, 24, 0));
  EXPECT_EQ(cardFolderWarning(root_), std::nullopt);
  // The warning names the folder to give instead, and finds it from one level down as well as from
  // two.
  const auto tooDeep = cardFolderWarning(root_ / "SOUND_PAD");
  ASSERT_TRUE(tooDeep.has_value());
  EXPECT_THAT(*tooDeep, testing::HasSubstr("give the folder that holds SOUND_PAD: " + root_.string()));
  EXPECT_THAT(cardFolderWarning(root_ / "SOUND_PAD" / "PAD1").value_or(""),
              testing::HasSubstr("holds SOUND_PAD: " + root_.string()));
}

TEST(BuiltInCard, HasNamesBeyondAsciiAndBeyondTheBasicPlaneAndAnEmptyPad) {
  const CardContents card = builtInCardContents();
  std::vector<std::string> names;
  for (const auto& pad : card.pads) {
    for (const auto& file : pad) names.push_back(file.name);
  }
  EXPECT_THAT(names, testing::Contains("Caf\xC3\xA9 Cr\xC3\xA8me.wav"));
  EXPECT_THAT(names, testing::Contains("\xF0\x9F\xA5\x81 Drum Roll.wav"));
  EXPECT_TRUE(card.pads[3].empty());
  EXPECT_EQ(problemOf(card.pads[1][1]), FileProblem::needsResampling);
}

}  // namespace
}  // namespace sim
