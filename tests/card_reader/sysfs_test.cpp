/*
 * Runs two text parsers over tables of rows: sequencerClientOf takes a client number out of a MIDI
 * port name, and mountPointOf looks up where a device number is mounted in mountinfo text. Both
 * are handed plain strings, so no port or card has to be present. A row that expects nullopt says
 * that nothing may be found.
 */
#include "card_reader/linux/sysfs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace card_reader::linux_sysfs {
namespace {

struct PortCase {
  const char* name;
  std::string port;
  std::optional<int> client;
};

class ReadsTheSequencerClient : public ::testing::TestWithParam<PortCase> {};

TEST_P(ReadsTheSequencerClient, FromThePortName) { EXPECT_EQ(sequencerClientOf(GetParam().port), GetParam().client); }

// Digits alone are not enough: the PipeWireBridge name holds "0-1" and "capture_2" and still gives
// nothing, and "-1:0" must not be read as client 1.
INSTANTIATE_TEST_SUITE_P(
    Ports, ReadsTheSequencerClient,
    ::testing::Values(PortCase{"RtMidiAlsa", "Mirel:Mirel MIDI 3 20:2", 20},
                      PortCase{"RtMidiAlsaEditorPort", "Mirel:Editor 24:0", 24},
                      PortCase{"A2j", "a2j:Mirel [20] (capture): Mirel MIDI 3", 20},
                      PortCase{"PipeWireBridge",
                               "Midi-Bridge:Maker Mirel at usb-dummy_hcd.0-1, high speed:(capture_2) Mirel MIDI 3",
                               std::nullopt},
                      PortCase{"JackOnly", "mirel-sim:Editor", std::nullopt},
                      PortCase{"NotNumbers", "Mirel:Mirel MIDI 3 x:y", std::nullopt},
                      PortCase{"Negative", "Mirel:Editor -1:0", std::nullopt},
                      PortCase{"Empty", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

struct MountCase {
  const char* name;
  std::string mountInfo;
  std::string device;
  std::optional<std::string> point;
};

class FindsTheMountPoint : public ::testing::TestWithParam<MountCase> {};

TEST_P(FindsTheMountPoint, InMountInfo) {
  EXPECT_EQ(mountPointOf(GetParam().mountInfo, GetParam().device), GetParam().point);
}

// 8:17 is mounted twice and EscapedSpace expects the first, so the order of these lines matters.
// The doubled backslash leaves \040 in the text, an octal escape that has to come back as a space.
const std::string kInfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "38 22 8:17 / /media/user/MY\\040CARD rw,nosuid shared:2 - vfat /dev/sdb1 rw,utf8\n"
    "39 22 8:17 / /mnt/again rw - vfat /dev/sdb1 rw\n";

// "8:1" begins "8:17" but must not match it. ShortLine has the right device and ends before its
// mount point, and \9 is no octal escape, so it stays as written.
INSTANTIATE_TEST_SUITE_P(
    Lines, FindsTheMountPoint,
    ::testing::Values(MountCase{"EscapedSpace", kInfo, "8:17", "/media/user/MY CARD"},
                      MountCase{"NotMounted", kInfo, "8:18", std::nullopt},
                      MountCase{"NoPrefixMatch", kInfo, "8:1", std::nullopt},
                      MountCase{"NoDevice", kInfo, "", std::nullopt},
                      MountCase{"ShortLine", "38 22 8:17\n", "8:17", std::nullopt},
                      MountCase{"BrokenEscapeKeptAsIs", "1 2 8:17 / /a\\9x rw\n", "8:17", "/a\\9x"},
                      MountCase{"NoNewlineAtTheEnd", "1 2 8:17 / /last", "8:17", "/last"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace card_reader::linux_sysfs
