/*
 * Holds the settings as an immutable table that is swapped whole, and tells readers which key
 * changed. A dump installs a new table; device changes and local edits go through updateValue(),
 * which copies the table, sets one key and announces it on onChanged_. The setting streams look
 * their value up when that announcement arrives, so the swap has to come before it. Updates that
 * came from the device are also published on reported_, after the table has changed.
 */
#include "providers/device/parameter/parameter_service.h"

#include <variant>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using parameter::ParameterChange;
using parameter::ParameterType;
using parameter::ParameterTypeExt::getGlobalSettingKey;

ParameterService::ParameterService(GlobalSettingDumpService& dumps, ParameterChangeService& changes)
    : dumps_(dumps), changes_(changes) {
  const auto onError = core::logFailure("Receiving settings");
  subscriptions_.add(dumps_.onReceived().listen(
      [this](const parameter::GlobalSettingDump& dump) {
        *globalSettings_ = std::make_shared<const Table>(dump.settings());
        // Without a key, the change passes the filter of every setting stream, so each delivers
        // again even if its value is the same.
        onChanged_.add(std::nullopt);
        reported_.add({std::nullopt, *globalSettings_});
      },
      onError));
  subscriptions_.add(
      changes_.onReceived().listen([this](const ParameterChange& change) { handleParameterChange(change); }, onError));
}

void ParameterService::handleParameterChange(const ParameterChange& change) {
  const auto* common = std::get_if<parameter::CommonSettingData>(&change.data());
  const auto* channel = std::get_if<parameter::ChannelSettingData>(&change.data());
  // Past this test at least one of the two pointers is set, which the value lookup below relies
  // on. Common data is refused when the type is error, so an error code never lands in the table.
  if (!(common && change.parameterType() != ParameterType::error) && !channel) {
    core::log("Unknown ParameterChangeData type.");
    return;
  }
  const std::optional<int> onChannel = channel ? std::optional<int>(channel->channel()) : std::nullopt;
  updateValue(change.parameterType(), common ? common->value() : channel->value(), onChannel);
  // Runs after updateValue(), so the report carries the new table. Later updates install other
  // tables and leave this one as it was.
  reported_.add({getGlobalSettingKey(change.parameterType(), onChannel), *globalSettings_});
}

void ParameterService::updateValue(ParameterType type, int value, std::optional<int> channel) {
  std::string key = getGlobalSettingKey(type, channel);
  // Copies the whole table because reports may still share the old one. A key that is not there
  // yet is inserted.
  auto next = std::make_shared<Table>(**globalSettings_);
  (*next)[key] = value;
  *globalSettings_ = std::move(next);
  // Comes last because readers look up the table when they get the key.
  onChanged_.add(std::move(key));
}

int ParameterService::value(ParameterType type, std::optional<int> channel) const {
  const Table& table = **globalSettings_;
  const auto found = table.find(getGlobalSettingKey(type, channel));
  return found == table.end() ? 0 : found->second;
}

core::Stream<int> ParameterService::getGlobalSetting(ParameterType type, std::optional<int> channel) const {
  std::string key = getGlobalSettingKey(type, channel);
  // The initial none counts as a whole-table change and passes the filter, which is how a new
  // listener gets the current value at once.
  return onChanged_.stream()
      .startWith(std::nullopt)
      .filter([key](const std::optional<std::string>& changed) { return !changed || *changed == key; })
      .map([key, table = globalSettings_](const std::optional<std::string>&) {
        // The captured pointer is the shared outer one, so this reads the table in place at
        // delivery, not the one from when the stream was made.
        const auto found = (*table)->find(key);
        return found == (*table)->end() ? 0 : found->second;
      });
}

core::Stream<int> ParameterService::getCommonSetting(parameter::CommonSetting setting) const {
  return getGlobalSetting(setting.parameterType(), std::nullopt);
}

core::Stream<int> ParameterService::getChannelSetting(parameter::ChannelSetting setting, int channel) const {
  return getGlobalSetting(setting.parameterType(), channel);
}

core::Stream<core::Unit> ParameterService::updateCommonSetting(parameter::CommonSetting setting, int value) {
  updateValue(setting.parameterType(), value);
  return changes_.send(ParameterChange::commonSetting(setting, value));
}

core::Stream<core::Unit> ParameterService::updateChannelSetting(parameter::ChannelSetting setting, int channel,
                                                                int value) {
  updateValue(setting.parameterType(), value, channel);
  return changes_.send(ParameterChange::channelSetting(setting, channel, value));
}

core::Stream<bool> ParameterService::sendCommonSettingReq(parameter::CommonSetting setting, int value) {
  // Stored before any answer; a false acknowledgement does not bring the old value back here.
  updateValue(setting.parameterType(), value);
  return changes_.sendRequest(ParameterChange::commonSetting(setting, value));
}

core::Stream<bool> ParameterService::sendCommonCommand(parameter::CommonCommand command, bool showLog) {
  return changes_.sendRequest(ParameterChange::commonCommand(command), ChangeRequestOptions{.showLog = showLog});
}

}  // namespace providers
