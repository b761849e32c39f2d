#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"

namespace providers {

// Whether a sound pad is playing: stop (code 0) or play (code 1).
class SoundPadState {
  static constexpr std::array<std::string_view, 2> kNames{"stop", "play"};

 public:
  static const SoundPadState stop;
  static const SoundPadState play;

  // The state whose code is `code`, or none.
  static constexpr std::optional<SoundPadState> from(int code) {
    if (code < 0 || code >= static_cast<int>(kNames.size())) return std::nullopt;
    return SoundPadState(static_cast<std::uint8_t>(code));
  }

  constexpr int code() const { return index_; }
  constexpr std::string_view name() const { return kNames[index_]; }
  std::string toString() const { return "SoundPadState." + std::string(name()); }

  friend constexpr auto operator<=>(SoundPadState, SoundPadState) = default;

 private:
  constexpr explicit SoundPadState(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr SoundPadState SoundPadState::stop{0};
inline constexpr SoundPadState SoundPadState::play{1};

std::ostream& operator<<(std::ostream& out, SoundPadState state);

// Pad number → whether the pad is playing.
using SoundPadStateTable = std::map<int, SoundPadState>;

// Whether each of the four sound pads is playing, from the device's global setting
// dumps and its reports when a pad starts or stops; emptied when an initialized
// connection ends. A code other than stop and play, or a pad outside 0–3, leaves the
// table as it was. The table is replaced, never changed in place. Loop thread only.
class SoundPadStateService {
 public:
  static constexpr int kPadCount = 4;

  SoundPadStateService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                       DeviceInitializationService& initialization);
  SoundPadStateService(const SoundPadStateService&) = delete;
  SoundPadStateService& operator=(const SoundPadStateService&) = delete;

  core::ValueStream<SoundPadStateTable> data() const { return data_.stream(); }

 private:
  void updateState(int padNumber, int code);

  GlobalSettingDumpService& dumps_;
  AdvPatchDataDumpService& advPatchData_;
  DeviceInitializationService& initialization_;
  core::ValueHolder<SoundPadStateTable> data_{{}};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
