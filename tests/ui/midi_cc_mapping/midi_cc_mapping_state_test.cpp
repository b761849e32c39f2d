// The MIDI CC mapping dialog without widgets: the parameter tables per model, the grid's
// groups and shades, the choices, and its state over the simulated device.

#include "ui/midi_cc_mapping/midi_cc_mapping_state.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

#include "constants/midi_cc_number_table.h"
#include "models/parameter/parameter_change.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

using midi::DeviceType;

// The slot of list position `position`; none for an empty slot or one the grid lacks.
std::optional<MidiCCSelect> slotAt(const MidiCCMappingView& view, int position) {
  // Searches by the position stored in the slot, not by counting slots, so empty slots do not
  // shift the result. Several callers dereference the result directly and must therefore pass a
  // position the model's grid has.
  for (const auto& item : view.items)
    for (const auto& select : item.selects)
      if (select && select->position == position) return select;
  return std::nullopt;
}

// --- the grid -------------------------------------------------------------------------

TEST(MidiCCMappingGrid, AMirelHasElevenGroupsOfSixAndAMirelMaxTwelveGroupsOfEight) {
  // A Mirel fills its grid: 11 * 6 = 66 positions. A MirelMax has 12 * 8 = 96 slots but 94
  // positions, because two slots stay empty.
  for (const auto& [type, groups, slots, positions] :
       {std::tuple{DeviceType::mirel, 11u, 6u, 66}, std::tuple{DeviceType::mirelMax, 12u, 8u, 94}}) {
    // An empty list stands for the time before the device has sent one; the model alone decides
    // the groups and slots.
    const MidiCCMappingView view = midiCCMappingView({}, type);
    ASSERT_EQ(view.items.size(), groups);
    int position = 0;
    for (const auto& item : view.items) {
      ASSERT_EQ(item.selects.size(), slots);
      for (const auto& select : item.selects) {
        // Empty slots take no position, so the counter moves on at filled slots alone and ends at
        // the number of positions.
        if (!select) continue;
        EXPECT_EQ(select->position, position++) << "positions run slot by slot, group by group";
        EXPECT_EQ(select->number, 0) << "before the first dump nothing is mapped";
      }
    }
    EXPECT_EQ(position, positions);
  }
}

struct SlotCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const SlotCase& c) { return out << c.name; }
  DeviceType type;
  int position;
  // None means that the grid must have no slot at this position, whether the position lies in an
  // empty slot or past the end.
  std::optional<MidiCCParameter> parameter;
};

class MidiCCMappingSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(MidiCCMappingSlot, NamesItsParameterAndChannel) {
  const auto select = slotAt(midiCCMappingView({}, GetParam().type), GetParam().position);
  // Presence is compared first, so that one test body serves both kinds of case. A case that
  // expects no slot ends at the return below, and the dereferences after it are reached with both
  // sides present.
  ASSERT_EQ(select.has_value(), GetParam().parameter.has_value());
  if (!select) return;
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ((MidiCCParameter{select->ch, select->paramName}), *GetParam().parameter);
}

// A position is group * slots per group + channel, counted from 0: CH 6 of a Mirel's fourth group
// is 3 * 6 + 5 = 23, and CH 8 of a MirelMax's eleventh is 10 * 8 + 7 = 87. In the channel groups
// the first slot carries the parameter's name and the later ones an empty one. The last group
// mixes parameters, so its slots carry their own names, and those that belong to no channel have
// an empty channel text.
INSTANTIATE_TEST_SUITE_P(
    Tables, MidiCCMappingSlot,
    ::testing::Values(SlotCase{"MirelFirst", DeviceType::mirel, 0, MidiCCParameter{"CH 1", "EQ HI LEVEL"}},
                      SlotCase{"MirelSecondChannel", DeviceType::mirel, 1, MidiCCParameter{"CH 2", ""}},
                      SlotCase{"MirelEqMidFreq", DeviceType::mirel, 6, MidiCCParameter{"CH 1", "EQ MID FREQ"}},
                      SlotCase{"MirelEqLoLevelCh6", DeviceType::mirel, 23, MidiCCParameter{"CH 6", ""}},
                      SlotCase{"MirelAux1Send", DeviceType::mirel, 24, MidiCCParameter{"CH 1", "AUX1 SEND"}},
                      SlotCase{"MirelAux2Send", DeviceType::mirel, 30, MidiCCParameter{"CH 1", "AUX2 SEND"}},
                      SlotCase{"MirelEfxSend", DeviceType::mirel, 36, MidiCCParameter{"CH 1", "EFX SEND"}},
                      SlotCase{"MirelPan", DeviceType::mirel, 42, MidiCCParameter{"CH 1", "PAN"}},
                      SlotCase{"MirelLevel", DeviceType::mirel, 48, MidiCCParameter{"CH 1", "LEVEL"}},
                      SlotCase{"MirelMute", DeviceType::mirel, 54, MidiCCParameter{"CH 1", "MUTE"}},
                      SlotCase{"MirelMonoCh3", DeviceType::mirel, 60, MidiCCParameter{"CH 3", "MONO x2"}},
                      SlotCase{"MirelMonoCh4", DeviceType::mirel, 61, MidiCCParameter{"CH 4", "MONO x2"}},
                      SlotCase{"MirelUsb12", DeviceType::mirel, 62, MidiCCParameter{"", "USB 1/2"}},
                      SlotCase{"MirelUsb34", DeviceType::mirel, 63, MidiCCParameter{"", "USB 3/4"}},
                      SlotCase{"MirelEfxType", DeviceType::mirel, 64, MidiCCParameter{"", "EFX TYPE"}},
                      SlotCase{"MirelCompressor", DeviceType::mirel, 65, MidiCCParameter{"", "COMPRESSOR"}},
                      SlotCase{"MirelHasNo66", DeviceType::mirel, 66, std::nullopt},
                      SlotCase{"MaxEqHiLevelCh8", DeviceType::mirelMax, 7, MidiCCParameter{"CH 8", ""}},
                      SlotCase{"MaxEqMidFreq", DeviceType::mirelMax, 8, MidiCCParameter{"CH 1", "EQ MID FREQ"}},
                      SlotCase{"MaxSubMixSend", DeviceType::mirelMax, 32, MidiCCParameter{"CH 1", "SUB MIX SEND"}},
                      SlotCase{"MaxAux1Send", DeviceType::mirelMax, 40, MidiCCParameter{"CH 1", "AUX1 SEND"}},
                      SlotCase{"MaxAux2Send", DeviceType::mirelMax, 48, MidiCCParameter{"CH 1", "AUX2 SEND"}},
                      SlotCase{"MaxEfxSend", DeviceType::mirelMax, 56, MidiCCParameter{"CH 1", "EFX SEND"}},
                      SlotCase{"MaxPan", DeviceType::mirelMax, 64, MidiCCParameter{"CH 1", "PAN"}},
                      SlotCase{"MaxLevel", DeviceType::mirelMax, 72, MidiCCParameter{"CH 1", "LEVEL"}},
                      SlotCase{"MaxMute", DeviceType::mirelMax, 80, MidiCCParameter{"CH 1", "MUTE"}},
                      SlotCase{"MaxMuteCh8", DeviceType::mirelMax, 87, MidiCCParameter{"CH 8", ""}},
                      SlotCase{"MaxMonoCh5", DeviceType::mirelMax, 88, MidiCCParameter{"CH 5", "MONO x2"}},
                      SlotCase{"MaxMonoCh6", DeviceType::mirelMax, 89, MidiCCParameter{"CH 6", "MONO x2"}},
                      SlotCase{"MaxUsb12", DeviceType::mirelMax, 90, MidiCCParameter{"", "USB 1/2"}},
                      SlotCase{"MaxUsb34", DeviceType::mirelMax, 91, MidiCCParameter{"", "USB 3/4"}},
                      SlotCase{"MaxEfxType", DeviceType::mirelMax, 92, MidiCCParameter{"", "EFX TYPE"}},
                      SlotCase{"MaxCompressor", DeviceType::mirelMax, 93, MidiCCParameter{"", "COMPRESSOR"}},
                      SlotCase{"MaxEmptySlot94", DeviceType::mirelMax, 94, std::nullopt},
                      SlotCase{"MaxEmptySlot95", DeviceType::mirelMax, 95, std::nullopt}),
    test_support::RowName());

TEST(MidiCCMappingGrid, LastGroupOfAMirelMaxEndsWithTwoEmptySlots) {
  const MidiCCMappingView view = midiCCMappingView({}, DeviceType::mirelMax);
  // The last group starts at position 11 * 8 = 88, so index 5 is position 93, the last one in use,
  // and indexes 6 and 7 are the two empty slots.
  const auto& last = view.items.back().selects;
  EXPECT_TRUE(last[5].has_value());
  EXPECT_FALSE(last[6].has_value());
  EXPECT_FALSE(last[7].has_value());
}

TEST(MidiCCMappingGrid, GridRowsAlternateLightAndDark) {
  std::vector<bool> dark;
  for (const auto& item : midiCCMappingView({}, DeviceType::mirelMax).items) dark.push_back(item.isDark);
  // Two groups share a grid row and therefore a shade: groups 0 and 1 are light, 2 and 3 dark, 4
  // and 5 light again. Alternating group by group would give a chequered grid instead.
  EXPECT_EQ(dark, (std::vector<bool>{false, false, true, true, false, false, true, true, false, false, true, true}));
}

TEST(MidiCCMappingGrid, ShowsTheListsNumbersAndZeroWhereTheListEnds) {
  // Two numbers fewer than the 66 positions of a Mirel. Position p holds p + 1, so position 63
  // shows 64, and positions 64 and 65 must fall back to 0 instead of reading past the end of the
  // list.
  std::vector<int> numbers(64);
  std::iota(numbers.begin(), numbers.end(), 1);
  const MidiCCMappingView view = midiCCMappingView(numbers, DeviceType::mirel);
  EXPECT_EQ(slotAt(view, 0)->number, 1);
  EXPECT_EQ(slotAt(view, 63)->number, 64);
  EXPECT_EQ(slotAt(view, 64)->number, 0);
  EXPECT_EQ(slotAt(view, 65)->number, 0);
}

TEST(MidiCCMappingChoices, OfferNotMappedThenEveryNumberOfTheTableInOrder) {
  const auto& choices = midiCCNumberChoices();
  // Checked with ASSERT because the lines below read the first, second and last entries, and
  // because the size bounds the loop over the table.
  ASSERT_EQ(choices.size(), 113u);
  EXPECT_EQ(choices.front().label, "Not Mapped");
  EXPECT_EQ(choices.front().value, 0);
  EXPECT_EQ(choices[1].label, "CC#1");
  EXPECT_EQ(choices.back().label, "CC#119");
  // The order matters as well as the content: the dropdown rows follow it, so row 0 is "Not
  // Mapped" and row 7 is CC#7.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    EXPECT_EQ(choices[i].label, constants::MidiCcNumberTable::data[i].label);
    EXPECT_EQ(choices[i].value, constants::MidiCcNumberTable::data[i].value);
  }
}

// One pick and the notice it gives. The list is the one from before the pick, as the previous
// holder of the number can be found there and no longer afterwards. An empty text means that no
// other parameter lost its number.
struct TakenCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const TakenCase& c) { return out << c.name; }
  DeviceType type;
  std::vector<int> numbers;
  int position;
  int number;
  std::string text;
};

class MidiCCTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(MidiCCTaken, NamesTheParameterThatLostTheNumber) {
  const TakenCase& c = GetParam();
  EXPECT_EQ(midiCCTakenText(c.numbers, c.type, c.position, c.number), c.text);
}

// A Mirel list with nothing mapped except the given pairs of position and number. Positions must
// lie between 0 and 65, as they index the list directly.
std::vector<int> mirelList(std::initializer_list<std::pair<int, int>> set) {
  std::vector<int> list(66, 0);
  for (const auto& [position, number] : set) list[static_cast<std::size_t>(position)] = number;
  return list;
}

// Position 53 is LEVEL of CH 6 (48 + 5), whose own slot has an empty name, so the notice has to
// take the name from the group. USB 1/2 belongs to no channel and is named without one. Picking 0
// takes nothing although the other slots hold 0 too, since unmapped is not a number that two slots
// compete for. A slot that already holds the picked number does not count as its own loser.
INSTANTIATE_TEST_SUITE_P(
    Picks, MidiCCTaken,
    ::testing::Values(
        TakenCase{"FromAGroupsFirstChannel", DeviceType::mirel, mirelList({{48, 7}}), 43, 7,
                  "CC#7 now controls PAN CH 2;\nLEVEL CH 1 is no longer mapped."},
        TakenCase{"FromALaterChannelNamedByItsGroup", DeviceType::mirel, mirelList({{53, 20}}), 0, 20,
                  "CC#20 now controls EQ HI LEVEL CH 1;\nLEVEL CH 6 is no longer mapped."},
        TakenCase{"FromAGlobalParameter", DeviceType::mirel, mirelList({{62, 9}}), 60, 9,
                  "CC#9 now controls MONO x2 CH 3;\nUSB 1/2 is no longer mapped."},
        TakenCase{"AFreeNumberTakesNothing", DeviceType::mirel, mirelList({{48, 7}}), 43, 8, ""},
        TakenCase{"ItsOwnNumberAgainTakesNothing", DeviceType::mirel, mirelList({{43, 7}}), 43, 7, ""},
        TakenCase{"NotMappedTakesNothing", DeviceType::mirel, mirelList({}), 43, 0, ""},
        TakenCase{"OnAMirelMax", DeviceType::mirelMax, std::vector<int>(94, 0), 0, 1, ""}));

// --- over the simulated device -------------------------------------------------------

class MidiCCMappingStateTest : public test_support::ConnectedFixture {
 protected:
  static constexpr int panCh2 = 43;    // on a Mirel
  static constexpr int levelCh1 = 48;

  providers::MidiCCMappingService& mapping() { return rig.get<providers::MidiCCMappingService>(); }
  // The whole lists the editor sent, in order.
  std::vector<std::vector<int>> sentLists() const {
    // Decodes the sent messages again and keeps the mapping lists. Messages that do not parse and
    // changes of other parameters are skipped, which also guarantees that the std::get below finds
    // the type it asks for.
    std::vector<std::vector<int>> lists;
    for (const auto& sent : rig.midi.sentHex()) {
      const auto change = parameter::parseParameterChange(test_support::hex(sent));
      if (!change || change->parameterType() != parameter::ParameterType::midiCCNumber) continue;
      lists.push_back(std::get<parameter::MidiCCNumberData>(change->data()).numbers());
    }
    return lists;
  }
  // Reads the number as the grid would show it, not as the service holds it. The position must
  // exist on the connected model, since the slot is dereferenced unchecked.
  static int numberAt(const MidiCCMappingDialogState& state, int position) {
    return slotAt(state.view().value(), position)->number;
  }
};

TEST_F(MidiCCMappingStateTest, APickTakesTheNumberFromTheOtherPositionAndSendsTheWholeListOnce) {
  auto& session = connect<providers::MidiCCMappingService>();
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  // Puts CC#7 on a known position first. Its message is delivered and then cleared, so that the
  // count below belongs to the second pick.
  state.pick(levelCh1, 7);
  advance(10);
  rig.midi.clearTraffic();

  state.pick(panCh2, 7);
  advance(10);
  EXPECT_EQ(numberAt(state, panCh2), 7);
  EXPECT_EQ(numberAt(state, levelCh1), 0) << "CC#7 left LEVEL of CH 1";
  // An ASSERT, since the next line reads the first list. The message, the service and the device
  // must then agree on the same list.
  ASSERT_EQ(sentLists().size(), 1u);
  EXPECT_EQ(sentLists()[0], mapping().data().value());
  EXPECT_EQ(session.device().midiCcNumbers(), mapping().data().value());
}

TEST_F(MidiCCMappingStateTest, CancelRightAfterOpeningSendsTheUnchangedListOnce) {
  connect<providers::MidiCCMappingService>();
  const std::vector<int> opened = mapping().data().value();
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  state.cancel();
  advance(10);
  // Cancel sends the list it opened with even if nothing was picked, so one message is expected
  // here and not none.
  EXPECT_EQ(sentLists(), std::vector<std::vector<int>>{opened});
}

TEST_F(MidiCCMappingStateTest, CancelAfterPicksSendsBackTheListTheDialogOpenedWith) {
  auto& session = connect<providers::MidiCCMappingService>();
  // A copy of the service's list, because the picks change what the service holds.
  const std::vector<int> opened = mapping().data().value();
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  state.pick(0, 5);
  // Picking 0 unmaps the position.
  state.pick(1, 0);
  advance(10);
  ASSERT_NE(session.device().midiCcNumbers(), opened);
  state.cancel();
  advance(10);
  // Traffic is not cleared in this test: two picks and the cancel give three lists. It follows
  // that connecting sends no list of its own.
  ASSERT_EQ(sentLists().size(), 3u);
  EXPECT_EQ(sentLists().back(), opened);
  EXPECT_EQ(session.device().midiCcNumbers(), opened);
  // The state's own view goes back as well, not just the device.
  EXPECT_EQ(state.view().value(), midiCCMappingView(opened, DeviceType::mirel));
}

// How the dialog closes after Default, and what the device and the next opening hold.
struct DefaultCloseCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const DefaultCloseCase& c) { return out << c.name; }
  // Chooses between accept() and cancel() after Default.
  bool ok;
  bool deviceHoldsDefaults;  // else the list the dialog opened with
};

class MidiCCMappingDefaultClose : public MidiCCMappingStateTest,
                                  public ::testing::WithParamInterface<DefaultCloseCase> {};

TEST_P(MidiCCMappingDefaultClose, LeavesTheDeviceHoldingWhatTheScreenShowed) {
  {
    const DefaultCloseCase& c = GetParam();
    auto& session = connect<providers::MidiCCMappingService>();
    {  // Away from the defaults the device starts with.
      MidiCCMappingDialogState before(mapping(), *init, rig.get<providers::EditHistoryService>());
      before.pick(0, 5);
      before.pick(2, 9);
      // Accepting keeps the picks, so the next state opens on this list. The scope ends here so
      // that the state under test is the one in use from now on.
      before.accept();
      advance(10);
    }
    // Both lists are copied, because the device's current list may change at the close and is
    // compared with them afterwards.
    const std::vector<int> opened = session.device().midiCcNumbers();
    const std::vector<int> defaults = session.device().midiCcDefaults();
    // If the two lists were equal, the OK and the Cancel case could not be told apart.
    ASSERT_NE(opened, defaults);
    ASSERT_EQ(mapping().data().value(), opened);
    rig.midi.clearTraffic();

    MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
    state.setDefault();
    advance(100);
    // The defaults are on show although the device still holds the opened list; the two are
    // brought together at the close.
    EXPECT_EQ(state.view().value(), midiCCMappingView(defaults, DeviceType::mirel));
    EXPECT_TRUE(sentLists().empty()) << "Default alone sends nothing";
    if (c.ok) {
      state.accept();
    } else {
      state.cancel();
    }
    advance(10);
    const std::vector<int>& held = c.deviceHoldsDefaults ? defaults : opened;
    EXPECT_EQ(session.device().midiCcNumbers(), held) << "the device holds what the screen showed at the close";
    // Both ways of closing send one list. Cancel sends the opened one although the device had not
    // left it.
    EXPECT_EQ(sentLists(), std::vector<std::vector<int>>{held}) << "one whole list";
    // A new state opens from what the service holds. This fails if Cancel restores the device but
    // leaves the defaults behind in the service.
    MidiCCMappingDialogState reopened(mapping(), *init, rig.get<providers::EditHistoryService>());
    EXPECT_EQ(reopened.view().value(), midiCCMappingView(held, DeviceType::mirel)) << "the next opening agrees";
    reopened.accept();
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, MidiCCMappingDefaultClose,
                         ::testing::Values(DefaultCloseCase{"OkSendsTheDefaults", true, true},
                                           DefaultCloseCase{"CancelLeavesTheDeviceAsItWas", false, false}));

TEST_F(MidiCCMappingStateTest, APickAfterDefaultSendsTheDefaultsWithItAndOkSendsNothingMore) {
  auto& session = connect<providers::MidiCCMappingService>();
  // The defaults with one position changed further down: the list that the pick must send. As
  // Default sent nothing, a message with the picked position alone would leave the device without
  // the rest.
  std::vector<int> expected = session.device().midiCcDefaults();
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  state.setDefault();
  advance(100);
  // Clears what connecting and Default put on the wire, so that the pick and OK are what is
  // counted.
  rig.midi.clearTraffic();
  state.pick(levelCh1, 0);
  expected[levelCh1] = 0;
  advance(10);
  // The pick already carried the defaults to the device, so nothing is pending and accepting adds
  // no second list.
  state.accept();
  advance(10);
  EXPECT_EQ(sentLists(), std::vector<std::vector<int>>{expected});
  EXPECT_EQ(session.device().midiCcNumbers(), expected);
}

TEST_F(MidiCCMappingStateTest, DefaultThatTheDeviceDoesNotAnswerIsToldAndChangesNothing) {
  connect<providers::MidiCCMappingService>();
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  // A copy of the view from before Default, to compare with after the failure.
  const MidiCCMappingView shown = state.view().value();
  int failures = 0;
  auto told = state.onDefaultFailed().listen([&](core::Unit) { ++failures; });
  // Delivery stops after connecting, which needs answers. The twenty seconds below outlast the
  // wait for the defaults, and the failure must be reported once, not once for each attempt.
  rig.midi.setDelivery(test_support::neverAnswered());
  state.setDefault();
  advance(20'000);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(state.view().value(), shown);
}

TEST_F(MidiCCMappingStateTest, AListTheDeviceSendsShowsAtOnce) {
  auto& session = connect<providers::MidiCCMappingService>(test_support::ofModel(DeviceType::mirelMax));
  MidiCCMappingDialogState state(mapping(), *init, rig.get<providers::EditHistoryService>());
  // The view takes its model from the connected device, which decides whether position 93 exists
  // at all: a Mirel ends at 65.
  EXPECT_EQ(state.view().value().type, DeviceType::mirelMax);
  ASSERT_FALSE(session.device().setMidiCcNumberOnDevice(93, 119));
  // The number is changed on the device and arrives with its dump, so the state has to follow the
  // service without a pick of its own.
  session.responder().sendRaw(sim::buildGlobalSettingDump(session.device()));
  advance(10);
  EXPECT_EQ(numberAt(state, 93), 119);
}

TEST_F(MidiCCMappingStateTest, BeforeTheFirstDumpAPickDoesNothing) {
  // No device is connected in this test, so the initialization service is taken straight from the
  // rig.
  MidiCCMappingDialogState state(mapping(), rig.get<providers::DeviceInitializationService>(), rig.get<providers::EditHistoryService>());
  state.pick(3, 7);
  advance(10);
  EXPECT_EQ(numberAt(state, 3), 0);
  // The list stays empty: the pick neither fills it up to position 3 nor leaves a number in the
  // view, which shows 0 where the list has no entry.
  EXPECT_TRUE(mapping().data().value().empty());
}

}  // namespace
}  // namespace ui
