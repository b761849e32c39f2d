/*
 * Runs the card reader on a made-up sysfs tree, a mountinfo file and a plain folder in place of
 * the card, so no device is needed. Tests change the tree or the folder, then check both the
 * reader's answer and the files left behind. The tree leads from the MIDI port's client number to
 * a sound card, from there to its USB device and on to that device's disk. The mount tests add a
 * private bus with a fake disk service, which gets the same mountinfo path, so a mount shows in
 * the reader's next look.
 */
#include "card_reader/linux/linux_card_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "support/dbus/fake_udisks.h"
#include "support/dbus/private_system_bus.h"

namespace card_reader {
namespace {

namespace fs = std::filesystem;

// The 20 before the last colon is the client number, which the lookup in reader() turns into sound
// card 1.
constexpr const char* kPort = "Mirel:Mirel MIDI 3 20:2";
const std::string kUsb = "devices/platform/dummy_hcd.0/usb1/1-1";
// Built from kUsb, so it must stay below it: the two are initialised in the order they stand.
const std::string kScsi = kUsb + "/1-1:1.2/host0/target0:0:0/0:0:0:0";

// Makes missing folders and replaces the old content, so a test can change a sysfs value by
// writing it again.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as empty text, so the comparison fails instead of throwing.
std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The caller's side of a copy: it keeps the last fraction reported, and through onProgress a test
// can step in while the copy runs.
class Control final : public core::JobControl {
 public:
  bool cancelled() const override { return cancel; }
  void progress(double fraction) override {
    last = fraction;
    if (onProgress) onProgress(fraction);
  }
  bool cancel = false;
  // Below any real fraction, so a copy that reports nothing is not taken for one that stands at 0.
  double last = -1;
  std::function<void(double)> onProgress;
};

// A sysfs tree like the one the kernel shows for the device as a USB gadget: sound card
// 1 on interface 1-1:1.0 of USB device 1-1, its disk sda (partition sda1) on interface
// 1-1:1.2, and a disk of another device (vda) beside it; a card folder standing for the
// mounted card, and a mountinfo file of the test's own.
class LinuxCardReaderTest : public ::testing::Test {
 protected:
  LinuxCardReaderTest() : base_(fs::temp_directory_path() / ("mirel-card-" + std::to_string(::getpid()))) {
    // The process id keeps test programs that run side by side apart; a folder left by an earlier
    // process with the same id is cleared here.
    fs::remove_all(base_);
    write(sys() / kUsb / "idVendor", "1d6b\n");
    fs::create_directories(sys() / kUsb / "1-1:1.0/sound/card1");
    fs::create_directories(sys() / "class/sound");
    // The way back from the sound card to its USB interface, and so to the device that the disk
    // shares.
    fs::create_directory_symlink(sys() / kUsb / "1-1:1.0", sys() / kUsb / "1-1:1.0/sound/card1/device");
    fs::create_directory_symlink(sys() / kUsb / "1-1:1.0/sound/card1", sys() / "class/sound/card1");
    addDisk("sda", kScsi, "8:0", 131072);
    // Padded as sysfs pads it; the look is expected to trim both texts and join them to "Linux
    // File-Stor Gadget".
    write(sys() / kScsi / "vendor", "Linux   \n");
    write(sys() / kScsi / "model", "File-Stor Gadget\n");
    // Has to follow addDisk, which makes the block/sda folder that this link goes into.
    fs::create_directory_symlink(sys() / kScsi, sys() / kScsi / "block/sda/device");
    addPartition("sda", "sda1", "8:1", 131000);
    addDisk("vda", "devices/pci0000:00/0000:00:04.0/virtio1", "254:0", 1000);
    // Only the root file system is mounted at first, so the card starts without a mount point.
    write(mountInfo(), "22 1 254:1 / / rw - ext4 /dev/vda1 rw\n");
    fs::create_directories(card());
    // The card folder's own file system stands for the card: it is "there" while
    // sysfs has its block device.
    struct stat info {};
    ::stat(card().c_str(), &info);
    // Sysfs lists block devices as major:minor. The entry is made by hand, so the card counts as
    // present even if the temporary folder is on a file system without a block device, such as
    // tmpfs.
    cardDevice_ = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    fs::create_directories(sys() / "dev/block" / cardDevice_);
  }
  ~LinuxCardReaderTest() override {
    // The error goes into a variable because an exception must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  fs::path sys() const { return base_ / "sys"; }
  fs::path mountInfo() const { return base_ / "mountinfo"; }
  fs::path card() const { return base_ / "card"; }

  void addDisk(const std::string& name, const std::string& under, const std::string& dev, int sectors) {
    const fs::path folder = sys() / under / "block" / name;
    write(folder / "dev", dev + "\n");
    write(folder / "size", std::to_string(sectors) + "\n");
    fs::create_directories(sys() / "block");
    fs::create_directory_symlink(folder, sys() / "block" / name);
  }
  void addPartition(const std::string& disk, const std::string& name, const std::string& dev, int sectors) {
    // Follows the link in sys/block to the disk's real folder, where its partitions belong. The
    // disk must have been added before, as canonical throws on a missing path.
    const fs::path folder = fs::canonical(sys() / "block" / disk) / name;
    write(folder / "partition", "1\n");
    write(folder / "dev", dev + "\n");
    write(folder / "size", std::to_string(sectors) + "\n");
  }
  // Rewrites the whole file, with 8:1 being the number given to sda1. `point` goes in as it is, so
  // the caller must escape a space as \040.
  void mountCardAt(const std::string& point) {
    write(mountInfo(), "22 1 254:1 / / rw - ext4 /dev/vda1 rw\n38 22 8:1 / " + point + " rw - vfat /dev/sda1 rw\n");
  }
  // The card's block device goes, as when the cable is pulled.
  void unplugCard() { fs::remove_all(sys() / "dev/block" / cardDevice_); }

  // The lookup holds its own copy of `cards`, so the reader can outlive this call. A client that
  // is not in the map has no sound card.
  LinuxCardReader reader(std::map<int, int> cards = {{20, 1}}) {
    return LinuxCardReader({sys(), mountInfo()}, [cards](int client) -> std::optional<int> {
      const auto found = cards.find(client);
      if (found == cards.end()) return std::nullopt;
      return found->second;
    });
  }

  // There is one source file for the whole test, so a later call also changes what an earlier
  // request would copy.
  fs::path source(const std::string& content) {
    write(base_ / "source.wav", content);
    return base_ / "source.wav";
  }
  CopyRequest request(const std::string& content, bool replace = false) {
    return CopyRequest{source(content), card().string(), "SOUND_PAD/PAD2", "Kick.wav", replace};
  }
  // Sorted because a directory is listed in no fixed order. A missing folder throws, so an empty
  // result also proves that the folder is there.
  std::vector<std::string> namesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path base_;
  std::string cardDevice_;
};

TEST_F(LinuxCardReaderTest, FindsThePartitionOfTheDisksOnTheSameUsbDeviceAsTheMidiPort) {
  const CardLook look = reader().look(kPort);
  ASSERT_EQ(look.result, LookResult::found) << look.detail;
  EXPECT_EQ(look.disk->node, "/dev/sda1");
  EXPECT_EQ(look.disk->model, "Linux File-Stor Gadget");
  EXPECT_FALSE(look.disk->mountPoint);
  // The file gets a backslash and 040, the octal code mountinfo uses for a space, and the look
  // must give back a real space.
  mountCardAt("/media/user/MIREL\\040CARD");
  EXPECT_EQ(reader().look(kPort).disk->mountPoint, "/media/user/MIREL CARD");
}

TEST_F(LinuxCardReaderTest, TellsWhyThereIsNoCardYet) {
  EXPECT_EQ(reader().look("mirel-sim:Editor").result, LookResult::unknownDevice);
  // Known from the name alone, before the device is switched.
  EXPECT_TRUE(reader().untraceable("mirel-sim:Editor"));
  EXPECT_FALSE(reader({}).untraceable(kPort));
  EXPECT_EQ(reader({}).look(kPort).result, LookResult::noDevice);          // the client has no card
  EXPECT_EQ(reader({{20, 7}}).look(kPort).result, LookResult::noDevice);   // that card is not there
  // Disk and partition both drop to size 0, as with a reader whose slot is empty.
  write(sys() / "block/sda/size", "0\n");
  write(sys() / "block/sda/sda1/size", "0\n");
  EXPECT_EQ(reader().look(kPort).result, LookResult::noMedium);
  // Takes away only the link in sys/block; the disk's own folder stays in the tree.
  fs::remove(sys() / "block/sda");
  EXPECT_EQ(reader().look(kPort).result, LookResult::noDisk);  // vda is another device's
}

TEST_F(LinuxCardReaderTest, ADiskWithoutPartitionsIsTheFileSystemItself) {
  fs::remove_all(fs::canonical(sys() / "block/sda") / "sda1");
  const CardLook look = reader().look(kPort);
  ASSERT_EQ(look.result, LookResult::found);
  EXPECT_EQ(look.disk->node, "/dev/sda");
}

TEST_F(LinuxCardReaderTest, CopiesThroughATemporaryNameIntoTheFolderItMakes) {
  Control control;
  const CopyResult result = reader().copy(request(std::string(3 << 20, 'a')), control);
  ASSERT_EQ(result.outcome, CopyOutcome::copied) << result.detail;
  EXPECT_EQ(result.name, "Kick.wav");
  EXPECT_FALSE(result.replaced);
  // The exact list also shows that the temporary file is gone.
  EXPECT_EQ(namesIn(card() / "SOUND_PAD/PAD2"), (std::vector<std::string>{"Kick.wav"}));
  EXPECT_EQ(read(card() / "SOUND_PAD/PAD2/Kick.wav"), std::string(3 << 20, 'a'));
  EXPECT_DOUBLE_EQ(control.last, 1.0);
  EXPECT_EQ(*reader().list(card().string(), "sound_pad/pad2").names, (std::vector<std::string>{"Kick.wav"}));
}

TEST_F(LinuxCardReaderTest, UsesTheCardsFoldersWhateverTheirCaseAndRemovesLeftovers) {
  write(card() / "Sound_Pad/pad2/.mirel-1-1.part", "half");
  Control control;
  ASSERT_EQ(reader().copy(request("new"), control).outcome, CopyOutcome::copied);
  // A second folder spelled SOUND_PAD would show here on a file system that tells case apart,
  // whereas on FAT both would be one folder.
  EXPECT_EQ(namesIn(card()), (std::vector<std::string>{"Sound_Pad"}));
  EXPECT_EQ(namesIn(card() / "Sound_Pad/pad2"), (std::vector<std::string>{"Kick.wav"}));
}

TEST_F(LinuxCardReaderTest, LeftoversOfACopyCanBeRemovedOnTheirOwn) {
  write(card() / "SOUND_PAD/PAD2/.mirel-7-1.part", "half");
  write(card() / "SOUND_PAD/PAD2/Keep.wav", "keep");
  EXPECT_TRUE(reader().removeLeftovers(card().string(), "sound_pad/PAD2"));
  EXPECT_EQ(namesIn(card() / "SOUND_PAD/PAD2"), (std::vector<std::string>{"Keep.wav"}));
  EXPECT_TRUE(reader().removeLeftovers(card().string(), "SOUND_PAD/PAD4"));  // no folder, nothing left
}

TEST_F(LinuxCardReaderTest, AFileOfThatNameIsReplacedOnlyWhenAsked) {
  write(card() / "SOUND_PAD/PAD2/KICK.WAV", "old");
  Control control;
  const CopyResult refused = reader().copy(request("new"), control);
  EXPECT_EQ(refused.outcome, CopyOutcome::exists);
  EXPECT_EQ(refused.existingName, "KICK.WAV");
  EXPECT_EQ(namesIn(card() / "SOUND_PAD/PAD2"), (std::vector<std::string>{"KICK.WAV"}));
  EXPECT_EQ(read(card() / "SOUND_PAD/PAD2/KICK.WAV"), "old");

  const CopyResult replaced = reader().copy(request("new", true), control);
  ASSERT_EQ(replaced.outcome, CopyOutcome::copied) << replaced.detail;
  EXPECT_TRUE(replaced.replaced);
  // The file keeps the spelling it has on the card, not the Kick.wav that was asked for.
  EXPECT_EQ(replaced.name, "KICK.WAV");
  EXPECT_EQ(namesIn(card() / "SOUND_PAD/PAD2"), (std::vector<std::string>{"KICK.WAV"}));
  EXPECT_EQ(read(card() / "SOUND_PAD/PAD2/KICK.WAV"), "new");
}

TEST_F(LinuxCardReaderTest, ACancelledCopyLeavesTheCardAsItWas) {
  Control control;
  // The cancel comes from inside the copy, at its first progress report, not before the call.
  control.onProgress = [&](double) { control.cancel = true; };
  EXPECT_EQ(reader().copy(request(std::string(3 << 20, 'a')), control).outcome, CopyOutcome::cancelled);
  // The folder made for the copy stays; it is the file and its temporary that must be gone.
  EXPECT_TRUE(namesIn(card() / "SOUND_PAD/PAD2").empty());
}

// Writes beyond `bytes` fail (EFBIG) while it lives, as a card that fails does.
class WritesFailBeyond {
 public:
  explicit WritesFailBeyond(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // By default SIGXFSZ ends the process. It is ignored before the limit drops, so that a write
    // beyond the limit returns an error instead.
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // privileges, and the destructor has to put the old one back.
    const rlimit limit{bytes, before_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~WritesFailBeyond() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, previous_);
  }
  // The limit holds for the whole process, and a copy of this object would restore it a second
  // time when it ends.
  WritesFailBeyond(const WritesFailBeyond&) = delete;
  WritesFailBeyond& operator=(const WritesFailBeyond&) = delete;

 private:
  rlimit before_{};
  sighandler_t previous_;
};

TEST_F(LinuxCardReaderTest, ACopyThatFailsHalfWayLeavesNoFile) {
  // Made before the limit is set, because writing the 4 MiB source file would run into it as well.
  const CopyRequest half = request(std::string(4 << 20, 'a'));
  Control control;
  CopyResult result;
  {
    // Half of the 4 MiB, so the copy has begun when it fails. The block ends the limit before the
    // checks.
    WritesFailBeyond limit(2 << 20);
    result = reader().copy(half, control);
  }
  EXPECT_EQ(result.outcome, CopyOutcome::failed) << result.detail;
  EXPECT_FALSE(result.leftover);
  EXPECT_TRUE(namesIn(card() / "SOUND_PAD/PAD2").empty());
}

TEST_F(LinuxCardReaderTest, ACardThatGoesDuringTheCopyIsSaidToBeGone) {
  const CopyRequest half = request(std::string(4 << 20, 'a'));
  Control control;
  // The card folder itself stays. The write still fails at 2 MiB as in the test above, but with
  // the block device gone from sysfs the outcome must be deviceGone instead of failed.
  control.onProgress = [&](double) { unplugCard(); };
  CopyResult result;
  {
    WritesFailBeyond limit(2 << 20);
    result = reader().copy(half, control);
  }
  EXPECT_EQ(result.outcome, CopyOutcome::deviceGone) << result.detail;
}

TEST_F(LinuxCardReaderTest, NamesThatCannotBeTheCardsAreRefusedBeforeAnythingIsWritten) {
  Control control;
  CopyRequest bad = request("x");
  bad.name = "../escape.wav";
  EXPECT_EQ(reader().copy(bad, control).outcome, CopyOutcome::failed);
  bad = request("x");
  // Seen from the card this leads to the folder above it, although it starts with a proper name.
  bad.folder = "SOUND_PAD/../..";
  EXPECT_EQ(reader().copy(bad, control).outcome, CopyOutcome::failed);
  // Not even SOUND_PAD was made, so the check comes before the folders.
  EXPECT_TRUE(namesIn(card()).empty());
}

// udisks2 on a bus of the test's own.
class UdisksTest : public LinuxCardReaderTest {
 protected:
  // The check is here because ASSERT cannot be used in a constructor; if it fails, the test body
  // does not run.
  void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.failure(); }
  dbus_test::PrivateSystemBus bus_;
};

TEST_F(UdisksTest, MountsAndUnmountsThroughTheDiskService) {
  dbus_test::FakeUdisks udisks(bus_.address(), "/dev/sda1", "8:1", card(), mountInfo());
  ASSERT_TRUE(udisks.failure().empty()) << udisks.failure();
  LinuxCardReader under = reader();
  // A copy taken before the mount, so its own mount point stays empty and unmount is told the
  // point separately.
  const CardDisk disk = *under.look(kPort).disk;
  const MountResult mounted = under.mount(disk);
  ASSERT_EQ(mounted.outcome, MountOutcome::mounted) << mounted.detail;
  EXPECT_EQ(mounted.mountPoint, card().string());
  EXPECT_EQ(under.look(kPort).disk->mountPoint, card().string());
  EXPECT_EQ(under.unmount(disk, card().string()).outcome, UnmountOutcome::unmounted);
  EXPECT_FALSE(under.look(kPort).disk->mountPoint);
  // The device is resolved again for each request, not remembered from the mount.
  EXPECT_EQ(udisks.calls(), (std::vector<std::string>{"ResolveDevice /dev/sda1", "Mount", "ResolveDevice /dev/sda1",
                                                      "Unmount"}));
}

TEST_F(UdisksTest, TheDiskServicesRefusalsAreTold) {
  dbus_test::FakeUdisks udisks(bus_.address(), "/dev/sda1", "8:1", card(), mountInfo());
  LinuxCardReader under = reader();
  const CardDisk disk = *under.look(kPort).disk;
  udisks.setMountAnswer(dbus_test::FakeUdisks::Answer::notAuthorized);
  EXPECT_EQ(under.mount(disk).outcome, MountOutcome::notAuthorized);
  udisks.setMountAnswer(dbus_test::FakeUdisks::Answer::normal);
  // The mount has to succeed first, or there would be nothing to unmount and no busy answer to
  // get.
  ASSERT_EQ(under.mount(disk).outcome, MountOutcome::mounted);
  udisks.setUnmountAnswer(dbus_test::FakeUdisks::Answer::busy);
  EXPECT_EQ(under.unmount(disk, card().string()).outcome, UnmountOutcome::busy);
  // A disk udisks2 does not know (yet).
  EXPECT_EQ(under.mount(CardDisk{"/dev/sdq9", "", std::nullopt}).outcome, MountOutcome::notReady);
}

// The private bus is running here; only the service is absent, as no FakeUdisks is made.
TEST_F(UdisksTest, WithoutADiskServiceItSaysSo) {
  LinuxCardReader under = reader();
  const CardDisk disk = *under.look(kPort).disk;
  EXPECT_EQ(under.mount(disk).outcome, MountOutcome::noService);
}

}  // namespace
}  // namespace card_reader
