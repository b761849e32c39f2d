// Every enumeration built on code_table, as one table: each value is found again by
// its code, prints as "<Type>.<name>" with the class's own name, and the values come
// in table order.

#include "code_table/code_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "midi_connection/midi_types.h"
#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/parameter_type.h"
#include "sleep_wake_manager/sleep_wake_notification.h"

namespace {

// One value as the rest of the code sees it.
struct Seen {
  int index;
  std::string name;
  std::string text;     // toString()
  std::string printed;  // operator<<
  bool foundByCode;     // from(code()) is this value
  bool beforeNext;      // compares less than the next value (true for the last)
};

template <class E>
std::vector<Seen> seen() {
  std::vector<Seen> result;
  const auto values = E::values();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const E value = values[i];
    std::ostringstream printed;
    printed << value;
    result.push_back(Seen{value.index(), std::string(value.name()), value.toString(), printed.str(),
                          E::from(value.code()) == value, i + 1 == values.size() || value < values[i + 1]});
  }
  return result;
}

struct Case {
  std::string typeName;  // the class's name, written out here
  std::vector<Seen> values;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.typeName; }

class EnumerationTable : public ::testing::TestWithParam<Case> {};

TEST_P(EnumerationTable, ValuesRoundTripAndPrintUnderTheirClassName) {
  const Case& c = GetParam();
  ASSERT_FALSE(c.values.empty());
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    const Seen& value = c.values[i];
    SCOPED_TRACE(value.text);
    EXPECT_EQ(value.index, static_cast<int>(i));
    EXPECT_FALSE(value.name.empty());
    EXPECT_EQ(value.text, c.typeName + "." + value.name);
    EXPECT_EQ(value.printed, value.text);
    EXPECT_TRUE(value.foundByCode);
    EXPECT_TRUE(value.beforeNext);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, EnumerationTable,
    ::testing::Values(Case{"FunctionCode", seen<midi::FunctionCode>()}, Case{"DeviceType", seen<midi::DeviceType>()},
                      Case{"ParameterType", seen<parameter::ParameterType>()},
                      Case{"DialogYesNoOption", seen<parameter::DialogYesNoOption>()},
                      Case{"CommonSetting", seen<parameter::CommonSetting>()},
                      Case{"ChannelSetting", seen<parameter::ChannelSetting>()},
                      Case{"CommonCommand", seen<parameter::CommonCommand>()},
                      Case{"AdvPatchDataType", seen<parameter::AdvPatchDataType>()},
                      Case{"Direction", seen<midi_connection::Direction>()},
                      Case{"MidiNotification", seen<midi_connection::MidiNotification>()},
                      Case{"SleepWakeNotification", seen<sleep_wake_manager::SleepWakeNotification>()}),
    [](const ::testing::TestParamInfo<Case>& row) { return row.param.typeName; });

}  // namespace
