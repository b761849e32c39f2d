#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// The table of the device's simple settings (one integer per global setting key) that
// the settings and sound pad panels show and edit. A global setting dump replaces it;
// the device's parameter changes and local edits change one key. The table is never
// changed in place: every update stores a new one. It starts empty (readers see 0)
// and keeps the last device's values across disconnections. Loop thread only.
class ParameterService {
 public:
  using Table = parameter::GlobalSettingDump::Settings;

  // What the device itself reported: the key it changed (none: a dump replaced the
  // whole table) and the table as it then stood.
  struct Report {
    std::optional<std::string> key;
    std::shared_ptr<const Table> table;
  };

  ParameterService(GlobalSettingDumpService& dumps, ParameterChangeService& changes);
  ParameterService(const ParameterService&) = delete;
  ParameterService& operator=(const ParameterService&) = delete;

  // The setting's current value at once, then after every dump and every change of
  // its key (repeats included); 0 while the table has no entry for it.
  core::Stream<int> getCommonSetting(parameter::CommonSetting setting) const;
  core::Stream<int> getChannelSetting(parameter::ChannelSetting setting, int channel) const;

  // Local edits: the table changes at once, then the change is sent without waiting
  // for an acknowledgement (starts when called; done when handed over).
  core::Stream<core::Unit> updateCommonSetting(parameter::CommonSetting setting, int value);
  core::Stream<core::Unit> updateChannelSetting(parameter::ChannelSetting setting, int channel, int value);
  // The table changes when this is called; the request goes out when it is listened
  // to and yields the acknowledgement.
  core::Stream<bool> sendCommonSettingReq(parameter::CommonSetting setting, int value);
  // A command request, yielding the acknowledgement.
  core::Stream<bool> sendCommonCommand(parameter::CommonCommand command, bool showLog = true);
  core::Stream<parameter::GlobalSettingDump> fetchGlobalSettingDump() { return dumps_.sendRequest(); }

  // Every dump and every change of the device's own, after the table took it in (never
  // the local edits). The edit history follows it: the device wins.
  core::Stream<Report> reported() const { return reported_.stream(); }

  // The value stored under the key, or 0.
  int value(parameter::ParameterType type, std::optional<int> channel = std::nullopt) const;

 private:
  core::Stream<int> getGlobalSetting(parameter::ParameterType type, std::optional<int> channel) const;
  void handleParameterChange(const parameter::ParameterChange& change);
  void updateValue(parameter::ParameterType type, int value, std::optional<int> channel = std::nullopt);

  GlobalSettingDumpService& dumps_;
  ParameterChangeService& changes_;
  // Shared with the readers' streams, which read the table when they deliver.
  std::shared_ptr<std::shared_ptr<const Table>> globalSettings_ = std::make_shared<std::shared_ptr<const Table>>(
      std::make_shared<const Table>());
  core::EventSubject<std::optional<std::string>> onChanged_;  // none: the whole table
  core::EventSubject<Report> reported_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
