// The simulator's card image read as the device reads its card: images made here with
// mkfs.fat and mtools (FAT12, FAT16, FAT32, partitioned), then the same images broken
// on purpose, which must list what can be read and never crash or loop.
#include "sim/device/fat_image.h"

#include "sim/device/card_image_medium.h"
#include "sim/device/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "sim_bytes.h"
#include "support/process/child_process.h"

namespace sim {
namespace {

using sim_test::put32;
using sim_test::wav;
using Bytes = std::vector<std::uint8_t>;

// A WAV file of `ms` milliseconds of silence; `leading` bytes of another chunk before
// its format (so the header reaches beyond the first cluster).
Bytes wavFile(unsigned rate, unsigned bits, unsigned channels, unsigned ms, unsigned leading = 0) {
  // The length follows from the format: 48000 Hz, 2 channels, 24 bits and 100 ms give 48000 * 2 *
  // 24 / 8 * 100 / 1000 = 28,800 bytes of samples.
  const unsigned data = rate * channels * bits / 8 * ms / 1000;
  Bytes b = wav(1, channels, rate, bits, data);
  if (leading > 0) {
    Bytes chunk{'j', 'u', 'n', 'k'};
    put32(chunk, leading);
    chunk.resize(chunk.size() + leading, 0x55);
    // The first 12 bytes are the RIFF tag, its size and the WAVE tag, so the extra chunk lands
    // just before the format chunk. With `leading` at 3500 it adds 8 + 3500 bytes to the usual 44,
    // and the header ends at byte 3552, in the seventh 512-byte cluster.
    b.insert(b.begin() + 12, chunk.begin(), chunk.end());
  }
  // The resize fills with zeros, which is silence in 16 and 24 bit samples.
  b.resize(b.size() + data);
  return b;
}

// How a listed file reads in a row: "name rate bits channels ms".
std::string described(const AudioFile& f) {
  return f.name + " " + std::to_string(f.sampleRate) + " " + std::to_string(f.bitsPerSample) + " " +
         std::to_string(f.channels) + " " + std::to_string(f.lengthMs);
}

// Each pad's files as rows, in the order the card gives them, so a comparison checks the sorting
// as well as the contents. Index 0 is PAD1.
std::array<std::vector<std::string>, kPadCount> listed(const CardContents& card) {
  std::array<std::vector<std::string>, kPadCount> pads;
  for (int pad = 0; pad < kPadCount; ++pad) {
    for (const auto& f : card.pads[static_cast<std::size_t>(pad)]) pads[static_cast<std::size_t>(pad)].push_back(described(f));
  }
  return pads;
}

// An image made with the tools a user has: mkfs.fat formats it, mtools fills it.
class ImageMaker {
 public:
  // The process id keeps test programs that run side by side apart. Within one process the name is
  // the same each time and the constructor empties the folder, so a second maker would wipe the
  // image of one still alive.
  ImageMaker() : folder_(std::filesystem::temp_directory_path() / ("mirel-sim-fat-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~ImageMaker() { std::filesystem::remove_all(folder_); }
  // The destructor deletes the folder, so a copy going out of scope would take the other maker's
  // image with it.
  ImageMaker(const ImageMaker&) = delete;
  ImageMaker& operator=(const ImageMaker&) = delete;

  std::string image() const { return (folder_ / "card.img").string(); }

  // Starts a new card of `kib` KiB; what was put on the previous one is gone. This has to run
  // before folder() and put(), which work on the image it creates.
  void format(const std::vector<std::string>& options, int kib) {
    // mkfs.fat's -C creates the image file itself and refuses one that already exists.
    std::remove(image().c_str());
    std::vector<std::string> argv{"mkfs.fat", "-C", "-n", "MIRELCARD"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(image());
    argv.push_back(std::to_string(kib));
    tool(argv);
  }
  // The "::" means the image given with -i. mmd does not create missing parents, so "SOUND_PAD"
  // has to be made before "SOUND_PAD/PAD1". The UTF-8 locale lets mtools convert accented names.
  void folder(const std::string& path) { tool({"env", "MTOOLS_SKIP_CHECK=1", "LANG=C.UTF-8", "mmd", "-i", image(), "::" + path}); }
  void put(const std::string& path, const Bytes& bytes) {
    // The local copy gets a plain numbered name; the name on the card comes from `path` alone,
    // with its capitals, spaces and accents.
    const auto local = folder_ / ("file-" + std::to_string(count_++));
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before mcopy reads them.
    std::ofstream(local, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    tool({"env", "MTOOLS_SKIP_CHECK=1", "LANG=C.UTF-8", "mcopy", "-i", image(), local.string(), "::" + path});
  }
  // Reads the whole image into memory. An image that could not be made gives an empty vector,
  // which HostileImages checks for.
  Bytes bytes() const {
    std::ifstream in(image(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

 private:
  // ASSERT_TRUE returns from this function only, and needs it to return void. A caller that must
  // stop as well wraps its call in ASSERT_NO_FATAL_FAILURE.
  static void tool(const std::vector<std::string>& argv) {
    const auto status = test_support::ChildProcess::run(argv);
    // The message names the tool: argv[0] for mkfs.fat, but argv[3] for mtools, where "env" and
    // two variables come first.
    ASSERT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << argv[argv[0] == "env" ? 3 : 0] << " failed (scripts/setup installs dosfstools and mtools)";
  }

  std::filesystem::path folder_;
  int count_ = 0;
};

// The image in front of an MBR whose first partition (type 0x0E, FAT16 LBA) holds it at 1 MiB.
Bytes partitioned(const Bytes& volume) {
  // 1 MiB is 2048 sectors of 512 bytes, the place the partition entry points to.
  Bytes disk(1024 * 1024, 0);
  // The first partition entry starts at byte 446, with its type at offset 4 and its first sector
  // at offset 8. Its sector count stays zero, so the expected listing holds only while the reader
  // does not depend on that count.
  disk[446 + 4] = 0x0E;
  disk[446 + 8] = 0x00;  // first sector 2048, low byte first
  disk[446 + 9] = 0x08;
  disk[510] = 0x55;
  disk[511] = 0xAA;
  disk.insert(disk.end(), volume.begin(), volume.end());
  return disk;
}

// One card to make and what must be listed from it. `folders` is created in order, so parents come
// first, and `partitioned` is last so that rows can leave it out.
struct LayoutCase {
  std::string name;
  std::vector<std::string> format;  // mkfs.fat's options
  int kib;
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, Bytes>> files;
  std::array<std::vector<std::string>, kPadCount> listed;
  bool partitioned = false;
};

std::vector<std::pair<std::string, Bytes>> takes(int count) {
  std::vector<std::pair<std::string, Bytes>> files;
  // Counting down writes the last take first, so the folder's own order is the reverse of the
  // expected one and the listing passes only if it is sorted.
  for (int i = count; i >= 1; --i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    files.emplace_back("SOUND_PAD/PAD4/Take " + n + " of the evening session.wav", wavFile(48000, 16, 1, 10));
  }
  return files;
}
std::vector<std::string> takesListed(int count) {
  std::vector<std::string> names;
  // The names in ascending order. The leading zero makes the order of the text that of the
  // numbers.
  for (int i = 1; i <= count; ++i) {
    names.push_back("Take " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " of the evening session.wav 48000 16 1 10");
  }
  return names;
}

// Adds the takes to PAD4, which is index 3; the row itself must create that folder. Each
// 34-character name needs three long-name entries and a short one, so 40 takes fill 40 * 4 * 32 =
// 5120 bytes, and with "." and ".." the folder needs eleven 512-byte clusters.
LayoutCase withTakes(LayoutCase row, int count) {
  for (auto& f : takes(count)) row.files.push_back(std::move(f));
  row.listed[3] = takesListed(count);
  return row;
}

class CardImageLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(CardImageLayouts, ListThePadsFilesAsTheDeviceDoes) {
  const LayoutCase& row = GetParam();
  ImageMaker maker;
  ASSERT_NO_FATAL_FAILURE(maker.format(row.format, row.kib));
  for (const auto& f : row.folders) ASSERT_NO_FATAL_FAILURE(maker.folder(f));
  for (const auto& [path, bytes] : row.files) ASSERT_NO_FATAL_FAILURE(maker.put(path, bytes));
  Bytes bytes = maker.bytes();
  // The volume is wrapped only after mtools has filled it, since the tools were given an image
  // that starts with the file system.
  if (row.partitioned) bytes = partitioned(bytes);

  MemoryImage image(bytes);
  std::string error;
  const auto card = readFatCard(image, error);
  ASSERT_TRUE(card.has_value()) << error;
  EXPECT_EQ(listed(card->contents), row.listed);
  EXPECT_EQ(card->label, "MIRELCARD");
  // The boot sector and tables take some of the image, so the capacity is checked as a range: for
  // 2048 KiB, above 1,887,436 and up to 2,097,152 bytes. The megabyte in front of a partition does
  // not count towards it.
  EXPECT_GT(card->capacityBytes, std::uint64_t(row.kib) * 1024 * 9 / 10);
  EXPECT_LE(card->capacityBytes, std::uint64_t(row.kib) * 1024);
}

// The accented letters are written as UTF-8 bytes. A hex escape takes in every hex digit that
// follows it; the space and the "m" end these two.
const std::string kCafe = "Caf\xC3\xA9 Cr\xC3\xA8me.wav";
const std::string kLong = "A very long name of a sound that goes on beyond two entries of its folder.WAV";

// Files directly in the root, other extensions and a folder called Old.wav must not be listed. A
// .wav without a readable header stays in the list with zeros for its format and length. Names
// sort by their bytes, capitals before small letters, which is why "Café" comes before
// "broken.wav".
INSTANTIATE_TEST_SUITE_P(
    Images, CardImageLayouts,
    testing::Values(
        LayoutCase{"Fat12ShortAndMixedCaseNamesOtherFilesLeftOut",
                   {"-F", "12"},
                   2048,
                   {"SOUND_PAD", "SOUND_PAD/PAD1", "SOUND_PAD/PAD3"},
                   {{"SOUND_PAD/PAD1/snare.wav", wavFile(48000, 16, 1, 250)},
                    {"SOUND_PAD/PAD1/Kick.wav", wavFile(48000, 24, 2, 500)},
                    {"SOUND_PAD/PAD1/SNAP.WAV", wavFile(96000, 24, 2, 100)},
                    {"SOUND_PAD/PAD1/notes.txt", {'h', 'i'}},
                    {"SOUND_PAD/PAD1/.mirel-7-0.part", wavFile(48000, 16, 1, 10)},
                    {"SOUND_PAD/PAD3/Jingle 44k.wav", wavFile(44100, 16, 2, 100)},
                    {"Kick.wav", wavFile(48000, 16, 1, 10)}},
                   {{{"Kick.wav 48000 24 2 500", "SNAP.WAV 96000 24 2 100", "snare.wav 48000 16 1 250"},
                     {},
                     {"Jingle 44k.wav 44100 16 2 100"},
                     {}}}},
        LayoutCase{"Fat16LongNamesFoldersInAnyCase",
                   {"-F", "16"},
                   32768,
                   {"sound_pad", "sound_pad/Pad2", "sound_pad/Pad2/Old.wav"},
                   {{"sound_pad/Pad2/" + kCafe, wavFile(48000, 24, 2, 320)},
                    {"sound_pad/Pad2/" + kLong, wavFile(48000, 16, 1, 40)},
                    {"sound_pad/Pad2/broken.wav", {'n', 'o'}},
                    {"sound_pad/Pad2/empty.wav", {}}},
                   {{{},
                     {kLong + " 48000 16 1 40", kCafe + " 48000 24 2 320", "broken.wav 0 0 0 0", "empty.wav 0 0 0 0"},
                     {},
                     {}}}},
        // 512-byte clusters: the folder spans many, and one header reaches over seven.
        withTakes(LayoutCase{"Fat32FolderAndHeaderOverManyClusters",
                             {"-F", "32", "-s", "1"},
                             40960,
                             {"SOUND_PAD", "SOUND_PAD/PAD1", "SOUND_PAD/PAD4"},
                             {{"SOUND_PAD/PAD1/Late format.wav", wavFile(48000, 24, 1, 20, 3500)}},
                             {{{"Late format.wav 48000 24 1 20"}, {}, {}, {}}}},
                  40),
        LayoutCase{"PartitionedCard",
                   {"-F", "16"},
                   16384,
                   {"SOUND_PAD", "SOUND_PAD/PAD2"},
                   {{"SOUND_PAD/PAD2/Applause.wav", wavFile(48000, 24, 2, 100)}},
                   {{{}, {"Applause.wav 48000 24 2 100"}, {}, {}}},
                   true}),
    sim_test::RowName{});

// Space is counted in whole clusters: 3 for the folders, 25 for the recording and 8 for Kick, 36 *
// 4096 = 147,456 bytes. Kick's 28,844 bytes are taken off, leaving 118,612, so the unused end of
// its last cluster counts as other space. The FAT16 root folder lies outside the clusters and adds
// nothing.
TEST(CardImage, CountsWhatIsNotAPadsFileAsOtherSpace) {
  ImageMaker maker;
  ASSERT_NO_FATAL_FAILURE(maker.format({"-F", "16", "-s", "8"}, 32768));  // 4 KiB clusters
  for (const char* f : {"SOUND_PAD", "SOUND_PAD/PAD1", "RECORD"}) ASSERT_NO_FATAL_FAILURE(maker.folder(f));
  const Bytes kick = wavFile(48000, 24, 2, 100);  // 28,844 bytes: 8 clusters
  ASSERT_NO_FATAL_FAILURE(maker.put("SOUND_PAD/PAD1/Kick.wav", kick));
  ASSERT_NO_FATAL_FAILURE(maker.put("RECORD/Take 1.wav", Bytes(100 * 1024, 1)));  // 25 clusters
  const Bytes bytes = maker.bytes();
  MemoryImage image(bytes);
  std::string error;
  const auto card = readFatCard(image, error);
  ASSERT_TRUE(card.has_value()) << error;
  ASSERT_EQ(card->contents.pads[0].size(), 1u);
  EXPECT_EQ(card->contents.pads[0][0].sizeBytes, kick.size());
  // The three folders, the recording and the pad's file, less what the device counts
  // as the pad's.
  EXPECT_EQ(card->contents.otherBytes, (3 + 25 + 8) * 4096 - kick.size());
}

// --- hostile images ---------------------------------------------------------------

// Where things are in the base image below (FAT16, 512-byte sectors and clusters).
struct Layout {
  std::size_t fat;   // the first allocation table's first byte
  std::size_t data;  // cluster 2's first byte
  // Finds a folder entry by the 11 bytes it starts with: name padded to 8 with spaces, then the
  // extension, without a dot. It searches the whole image and takes the first match. 0 means not
  // found.
  std::size_t entry(const Bytes& b, std::string_view shortName) const {
    const auto at = std::search(b.begin(), b.end(), shortName.begin(), shortName.end());
    return at == b.end() ? 0 : static_cast<std::size_t>(at - b.begin());
  }
};

std::size_t le16At(const Bytes& b, std::size_t at) { return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8; }

// Follows the boot sector's fields: reserved sectors at 14, number of tables at 16, root entries
// at 17, sectors a table at 22. With 4 reserved sectors, 2 tables of 64 sectors and 512 root
// entries, the table starts at 2048, the root at 67,584 and the data at 83,968.
Layout layoutOf(const Bytes& b) {
  const auto le16 = [&](std::size_t at) { return le16At(b, at); };
  const std::size_t fat = le16(14) * 512;
  const std::size_t root = fat + b[16] * le16(22) * 512;
  return {fat, root + le16(17) * 32};
}

void set16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Offset 26 of an entry holds the low 16 bits of its first cluster, which on FAT16 is the whole
// number.
std::size_t clusterOfEntry(const Bytes& b, std::size_t entry) { return le16At(b, entry + 26); }

struct HostileCase {
  std::string name;
  // Changes a copy of the base image in place; it may also shorten or empty it.
  std::function<void(Bytes&, const Layout&)> breakIt;
  bool readable;  // a card comes out, with these files on pad 1
  std::vector<std::string> pad1;
};

// The base image is made once for the suite, and each case breaks its own copy, so no case sees
// another's damage.
class HostileImages : public testing::TestWithParam<HostileCase> {
 protected:
  static void SetUpTestSuite() {
    ImageMaker maker;
    maker.format({"-F", "16", "-s", "1"}, 8192);
    maker.folder("SOUND_PAD");
    maker.folder("SOUND_PAD/PAD1");
    // PAD1 then holds ".", "..", two entries for Kick and 40 for the snares: 44 entries, at 16 a
    // cluster, take three clusters.
    maker.put("SOUND_PAD/PAD1/Kick.wav", wavFile(48000, 24, 2, 500));
    // Enough names for PAD1's folder to take three clusters.
    for (int i = 0; i < 20; ++i) maker.put("SOUND_PAD/PAD1/Snare " + std::to_string(i) + ".wav", wavFile(48000, 16, 1, 10));
    // The bytes are copied out here because the maker deletes its folder when this function ends.
    base_ = new Bytes(maker.bytes());
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static inline Bytes* base_ = nullptr;
};

std::vector<std::string> allListed() {
  std::vector<std::string> names{"Kick.wav 48000 24 2 500"};
  std::vector<std::string> snares;
  for (int i = 0; i < 20; ++i) snares.push_back("Snare " + std::to_string(i) + ".wav 48000 16 1 10");
  // Sorted as text, not by number: "Snare 1.wav" comes before "Snare 10.wav", since "." is below
  // "0", and both come before "Snare 2.wav".
  std::sort(snares.begin(), snares.end());
  names.insert(names.end(), snares.begin(), snares.end());
  return names;
}
// Kick and the first `count` snares, in the folder's first clusters (16 entries each:
// ".", "..", then two a file).
std::vector<std::string> firstSnares(int count) {
  // One cluster has 16 - 4 = 12 entries left after the dots and Kick, which is 6 snares; two
  // clusters have 32 - 4 = 28, which is 14.
  std::vector<std::string> names{"Kick.wav 48000 24 2 500"};
  for (int i = 0; i < count; ++i) names.push_back("Snare " + std::to_string(i) + ".wav 48000 16 1 10");
  std::sort(names.begin(), names.end());
  return names;
}
// The full listing with Kick's row replaced by `first`, for damage that must touch that one file
// and leave the snares as they were.
std::vector<std::string> allListedBut(std::string first) {
  auto names = allListed();
  names.front() = std::move(first);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(HostileImages, ListWhatCanBeReadAndNothingElse) {
  ASSERT_NE(base_, nullptr);
  // The suite's setup does not stop when a tool fails, so the missing image is caught here, before
  // layoutOf() would read beyond an empty vector.
  ASSERT_FALSE(base_->empty()) << "the base image could not be made";
  Bytes bytes = *base_;
  // The layout is taken from the intact image, as a case may destroy the fields it is computed
  // from.
  GetParam().breakIt(bytes, layoutOf(*base_));
  MemoryImage image(bytes);
  std::string error;
  const auto card = readFatCard(image, error);
  ASSERT_EQ(card.has_value(), GetParam().readable) << error;
  if (!card) {
    // A refused card must come with a reason.
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(listed(card->contents)[0], GetParam().pad1);
}

// The boot sector rows change the signature at 510, the sector size at 11, the sectors a cluster
// at 13, the total sectors at 19 or the table size at 22, and no card may come out. Half a
// megabyte is 4096 * 128 bytes. Damage beyond the boot sector still gives a card, with whatever
// can be reached: cut after cluster 2, that is an empty pad 1.
INSTANTIATE_TEST_SUITE_P(
    Broken, HostileImages,
    testing::Values(
        HostileCase{"Untouched", [](Bytes&, const Layout&) {}, true, allListed()},
        HostileCase{"Empty", [](Bytes& b, const Layout&) { b.clear(); }, false, {}},
        HostileCase{"HalfABootSector", [](Bytes& b, const Layout&) { b.resize(300); }, false, {}},
        HostileCase{"NoSignature", [](Bytes& b, const Layout&) { b[510] = 0; }, false, {}},
        HostileCase{"NoSectorSize", [](Bytes& b, const Layout&) { set16(b, 11, 0); }, false, {}},
        HostileCase{"ThreeSectorsAPerCluster", [](Bytes& b, const Layout&) { b[13] = 3; }, false, {}},
        HostileCase{"HalfAMegabyteClusters", [](Bytes& b, const Layout&) { set16(b, 11, 4096); b[13] = 128; }, false, {}},
        HostileCase{"NoAllocationTable", [](Bytes& b, const Layout&) { set16(b, 22, 0); }, false, {}},
        HostileCase{"FewerSectorsThanItsTables", [](Bytes& b, const Layout&) { set16(b, 19, 20); }, false, {}},
        HostileCase{"CutAfterItsFirstCluster", [](Bytes& b, const Layout& l) { b.resize(l.data + 512); }, true, {}},
        // PAD1's second cluster leads back to its first: the folder ends there.
        HostileCase{"FolderChainComesBack",
                    [](Bytes& b, const Layout& l) {
                      const std::size_t first = clusterOfEntry(b, l.entry(b, "PAD1       "));
                      // A FAT16 table has two bytes a cluster, so the entry of cluster n is at 2 *
                      // n and holds the cluster that follows it.
                      const std::size_t second = le16At(b, l.fat + first * 2);
                      set16(b, l.fat + second * 2, static_cast<unsigned>(first));
                    },
                    true, firstSnares(14)},
        HostileCase{"FolderChainEndsEarly",
                    [](Bytes& b, const Layout& l) {
                      const std::size_t first = clusterOfEntry(b, l.entry(b, "PAD1       "));
                      set16(b, l.fat + first * 2, 0);  // free: the chain ends after one
                    },
                    true, firstSnares(6)},
        HostileCase{"FileStartsOutOfRange",
                    [](Bytes& b, const Layout& l) { set16(b, l.entry(b, "KICK    WAV") + 26, 0xFFF0); },
                    true, allListedBut("Kick.wav 0 0 0 0")},
        HostileCase{"FileChainLoopsOnItself",
                    [](Bytes& b, const Layout& l) {
                      const std::size_t first = clusterOfEntry(b, l.entry(b, "KICK    WAV"));
                      // Kick's row needs only its header, which lies within the first 512-byte
                      // cluster, so the looping chain must change nothing in the listing.
                      set16(b, l.fat + first * 2, static_cast<unsigned>(first));
                    },
                    true, allListed()},
        HostileCase{"FileClaimsFourGigabytes",
                    [](Bytes& b, const Layout& l) {
                      const std::size_t e = l.entry(b, "KICK    WAV");
                      // The size is the four bytes at offset 28. The row still says 500 ms, so the
                      // length must come from the WAV header and not from this claim.
                      for (int i = 0; i < 4; ++i) b[e + 28 + static_cast<std::size_t>(i)] = 0xFF;
                    },
                    true, allListed()},
        HostileCase{"LongNameOfAnotherEntry",
                    [](Bytes& b, const Layout& l) {
                      // Long-name entries stand right before their short entry, so the one 32
                      // bytes back belongs to Kick. Its checksum no longer fits the short name,
                      // and the listing must fall back to KICK.WAV.
                      const std::size_t e = l.entry(b, "KICK    WAV");
                      b[e - 32 + 13] ^= 0x5A;  // the long name's checksum
                    },
                    true, allListedBut("KICK.WAV 48000 24 2 500")}),
    sim_test::RowName{});

}  // namespace
}  // namespace sim

namespace sim {
namespace {

// The card image lent through a USB gadget's LUN in file transfer mode: a folder with
// the LUN's attributes as files stands in for configfs.
class LentImage : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The LUN's folder sits beside the image in the maker's folder and is deleted with it.
    lun_ = std::filesystem::path(maker_.image()).parent_path() / "lun.0";
    std::filesystem::create_directories(lun_);
    std::ofstream(lun_ / "file").flush();
    // Whether this attribute exists is the only difference between the two runs of each test.
    if (GetParam()) std::ofstream(lun_ / "forced_eject").flush();
    ASSERT_NO_FATAL_FAILURE(maker_.format({"-F", "12"}, 2048));
    ASSERT_NO_FATAL_FAILURE(maker_.folder("SOUND_PAD"));
    ASSERT_NO_FATAL_FAILURE(maker_.folder("SOUND_PAD/PAD2"));
    ASSERT_NO_FATAL_FAILURE(maker_.put("SOUND_PAD/PAD2/Applause.wav", wavFile(48000, 24, 2, 100)));
    std::string error;
    const auto card = readCardImage(maker_.image(), error);
    ASSERT_TRUE(card.has_value()) << error;
    DeviceConfig config;
    config.cardCapacityBytes = card->capacityBytes;
    // The device starts with the contents read from the image, so its first listing is the card's
    // before any file transfer.
    device_.emplace(config, card->contents);
    medium_.emplace(maker_.image(), lun_.string(), [this](const std::string& line) { said_.push_back(line); });
    device_->setCardMedium(&*medium_);
  }
  void TearDown() override {
    // The device holds a plain pointer to the medium, and medium_ is destroyed before device_, so
    // the pointer is cleared first. device_ is empty if SetUp stopped early.
    if (device_) device_->setCardMedium(nullptr);
  }
  std::string attribute(const char* name) const {
    std::ifstream in(lun_ / name);
    std::string text;
    // Reading up to a zero byte takes the whole text, line ends included, so a stray newline would
    // show in the comparison. A missing file reads as "".
    std::getline(in, text, '\0');
    return text;
  }
  std::vector<std::string> pad2() const {
    std::vector<std::string> names;
    // Pads count from 0 here, so 1 is PAD2.
    for (const auto& f : device_->files(1)) names.push_back(described(f));
    return names;
  }
  void fileTransfer(bool on) {
    ASSERT_EQ(device_->changeSetting(parameter::ParameterType::sdCardReaderMode, std::nullopt, on ? 1 : 0),
              Outcome::accepted);
  }

  // Declared first and so destroyed last: the image's folder outlives the device and the medium
  // that use it.
  ImageMaker maker_;
  std::filesystem::path lun_;
  std::optional<Device> device_;
  std::optional<CardImageMedium> medium_;
  std::vector<std::string> said_;
};

TEST_P(LentImage, IsTheLunsMediumInFileTransferModeAndListedAgainAfter) {
  ASSERT_THAT(pad2(), testing::ElementsAre("Applause.wav 48000 24 2 100"));
  ASSERT_NO_FATAL_FAILURE(fileTransfer(true));
  EXPECT_EQ(attribute("file"), std::filesystem::absolute(maker_.image()).string());
  // What the computer writes meanwhile.
  ASSERT_NO_FATAL_FAILURE(maker_.put("SOUND_PAD/PAD2/Kick 44k.wav", wavFile(44100, 16, 2, 200)));
  ASSERT_NO_FATAL_FAILURE(fileTransfer(false));
  // With forced_eject the medium is let go by writing 1 there, without it by emptying "file". No
  // kernel reacts in this plain folder, so only the text written can be checked.
  if (GetParam()) {
    EXPECT_EQ(attribute("forced_eject"), "1");
  } else {
    EXPECT_EQ(attribute("file"), "");
  }
  // The second file was put straight into the image, so it can appear only if the image is read
  // again when the mode ends.
  EXPECT_THAT(pad2(), testing::ElementsAre("Applause.wav 48000 24 2 100", "Kick 44k.wav 44100 16 2 200"));
  EXPECT_THAT(said_, testing::Contains(testing::HasSubstr("2 files on the pads")));
}

TEST_P(LentImage, BrokenByTheComputerListsNoFilesAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(fileTransfer(true));
  // 100 bytes is less than a boot sector, so reading the image again must fail. The pads then have
  // to be empty, not left with the old list.
  std::filesystem::resize_file(maker_.image(), 100);
  ASSERT_NO_FATAL_FAILURE(fileTransfer(false));
  EXPECT_TRUE(pad2().empty());
  EXPECT_THAT(said_, testing::Contains(testing::HasSubstr("the device lists no files")));
}

INSTANTIATE_TEST_SUITE_P(Kernels, LentImage, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("WithForcedEject") : std::string("WithoutForcedEject");
                         });

}  // namespace
}  // namespace sim
