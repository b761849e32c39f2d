#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// Where an aux send takes a channel's signal: before the channel fader (pre, code 0)
// or after it (post, code 1).
class AuxPrePostState {
  static constexpr std::array<std::string_view, 2> kNames{"pre", "post"};

 public:
  static const AuxPrePostState pre;
  static const AuxPrePostState post;

  // The state whose code is `code`, or none.
  static constexpr std::optional<AuxPrePostState> from(int code) {
    if (code < 0 || code >= static_cast<int>(kNames.size())) return std::nullopt;
    return AuxPrePostState(static_cast<std::uint8_t>(code));
  }

  constexpr int code() const { return code_; }
  constexpr std::string_view name() const { return kNames[code_]; }
  std::string toString() const { return "AuxPrePostState." + std::string(name()); }

  friend constexpr bool operator==(AuxPrePostState, AuxPrePostState) = default;

 private:
  constexpr explicit AuxPrePostState(std::uint8_t code) : code_(code) {}
  std::uint8_t code_;
};

inline constexpr AuxPrePostState AuxPrePostState::pre{0};
inline constexpr AuxPrePostState AuxPrePostState::post{1};

std::ostream& operator<<(std::ostream& out, AuxPrePostState state);

// One row per aux send bus (row 0 is AUX1, row 1 AUX2, row 2 is held but shown
// nowhere), one entry per input channel.
using AuxPrePostTable = std::vector<std::vector<AuxPrePostState>>;

// The aux send point of every channel on every aux bus. Follows the device: every
// global setting dump replaces the whole table (3 rows of 6 channels on a Mirel, 8 on
// a MirelMax), and a send point changed on the device (reported as advanced patch data
// or as a parameter change) replaces one entry. The table is empty until the first
// dump and keeps its values across reconnections. Tables are replaced, never changed
// in place. Loop thread only.
class AuxPrePostService {
 public:
  AuxPrePostService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                    ParameterChangeService& changes);
  AuxPrePostService(const AuxPrePostService&) = delete;
  AuxPrePostService& operator=(const AuxPrePostService&) = delete;

  // The current table first, then every table stored (also one equal to the last).
  core::ValueStream<AuxPrePostTable> data() const { return data_.stream(); }
  // What the device itself reported, as this service took it in: the whole table after
  // each dump and each of the device's own changes (never after the user's edits). The
  // edit history follows it: the device wins.
  core::Stream<AuxPrePostTable> reported() const { return reported_.stream(); }

  // The user's choice: stored at once (where the table has that entry) and sent to the
  // device without waiting for an acknowledgement, even when the table has no such
  // entry yet. Starts when called; done when handed over.
  core::Stream<core::Unit> update(int bus, int channel, AuxPrePostState state);

 private:
  core::Stream<AuxPrePostTable> getDataFromGlobalSettingDump() const;
  core::Stream<AuxPrePostTable> getDataFromAdvPatchDataDump() const;
  core::Stream<AuxPrePostTable> getDataFromParameterChange() const;
  // A copy of the current table with the entry at (bus, channel) set to `state`; an
  // unchanged copy when the table has no such entry.
  AuxPrePostTable createReplacedList(int channel, int bus, AuxPrePostState state) const;

  GlobalSettingDumpService& dumps_;
  AdvPatchDataDumpService& advPatchData_;
  ParameterChangeService& changes_;
  core::ValueHolder<AuxPrePostTable> data_{{}};
  core::EventSubject<AuxPrePostTable> reported_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
