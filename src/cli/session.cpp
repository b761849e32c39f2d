#include "cli/session.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "cli/setting_keys.h"
#include "midi_connection/midi_connection.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/midi/device_port_rule.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/monitor/message_meaning.h"
#include "providers/snapshot/json_value.h"
#include "providers/snapshot/snapshot_file.h"
#include "traffic_log/traffic_line.h"

namespace cli {
namespace {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;
using providers::json::Value;

// The texts the editor's main screen shows for the same problems.
constexpr std::string_view kNoMidiSystem =
    "No MIDI system answers on this computer. Start a JACK server (or the ALSA sequencer) to connect the Mirel.";
constexpr std::string_view kMidiPluginMissing =
    "The editor's MIDI plug-in could not be loaded. Please reinstall the Mirel Editor.";
constexpr std::string_view kFirmwareTooOld = "Firmware version is too old. Please update the Mirel firmware.";
constexpr std::string_view kNotAMirel =
    "The device on the Mirel's ports did not answer as a Mirel. Please check that the Mirel is connected to this "
    "computer via USB cable.";
constexpr std::string_view kNoDevice =
    "No Mirel found. Please check that the Mirel is connected to this computer via USB cable and switched on.";

std::string seconds(core::Duration d) {
  const auto ms = d.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

Value portList(const std::vector<MidiDevice>& ports, const std::optional<MidiDevice>& device) {
  Value::Array list;
  for (const MidiDevice& port : ports) {
    list.emplace_back(Value::Object{{"name", port.name}, {"device", device && port == *device}});
  }
  return Value(std::move(list));
}

std::string portLines(const std::vector<MidiDevice>& ports, const std::optional<MidiDevice>& device) {
  std::string text;
  for (const MidiDevice& port : ports) {
    text += "  " + port.name + (device && port == *device ? "   (the Mirel)" : "") + "\n";
  }
  return ports.empty() ? "  (none)\n" : text;
}

std::string nameOf(const std::vector<MidiDevice>& ports, const std::string& handleId) {
  const auto it = std::find_if(ports.begin(), ports.end(), [&](const MidiDevice& p) { return p.handleId == handleId; });
  return it == ports.end() ? handleId : it->name;
}

Value settingJson(const SettingValue& setting) {
  Value value = setting.isNumber ? Value(std::stoi(setting.value))
                : setting.value == "none" && (setting.key.ends_with(".file") || setting.key.ends_with(".midiNote"))
                    ? Value()
                    : Value(setting.value);
  return Value::Object{{"key", setting.key}, {"label", setting.label}, {"value", std::move(value)}};
}

// UTF-8 code points, so that file names with accents line up.
std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string text, std::size_t width) {
  const std::size_t characters = characterCount(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

Value stepsJson(const providers::RestorePlan& plan) {
  Value::Array changes;
  for (const auto& step : plan.steps) {
    changes.emplace_back(Value::Object{{"item", step.item}, {"current", step.current}, {"stored", step.stored}});
  }
  return Value(std::move(changes));
}

Value skippedJson(const providers::RestorePlan& plan) {
  Value::Array skipped;
  for (const auto& item : plan.skipped) {
    skipped.emplace_back(Value::Object{
        {"item", item.item}, {"current", item.current}, {"stored", item.stored}, {"reason", item.reason}});
  }
  return Value(std::move(skipped));
}

std::string stepLine(const providers::RestoreStep& step) {
  return step.item + ": " + step.current + " -> " + step.stored;
}

}  // namespace

Session::Session(core::ServiceContainer& services, std::function<void()> startServices, Options options, Output output,
                 std::function<void(int)> finish)
    : services_(services),
      startServices_(std::move(startServices)),
      options_(std::move(options)),
      output_(output),
      finish_(std::move(finish)) {}

Session::~Session() = default;

void Session::start() {
  if (needsServices(options_.command)) {
    // Why the device is not there, should it not come: what keeps the link from any
    // device, and how the last initialization failed.
    watching_.add(services_.get<providers::LinkCheckService>().problems().listen(
        [this](providers::LinkProblem problem) { linkProblem_ = problem; }));
    watching_.add(services_.get<providers::DeviceInitializationService>().onEvent().listen(
        [this](providers::DeviceInitializationEvent event) {
          using Event = providers::DeviceInitializationEvent;
          if (event == Event::illigalDeviceError || event == Event::initializationError ||
              event == Event::firmwareTooOldError) {
            lastFailure_ = event;
          }
        }));
    // The monitor hears the link from its first message on.
    if (options_.command == Command::monitor) monitor();
    startServices_();
  }
  switch (options_.command) {
    case Command::ports: return ports();
    case Command::info: return info();
    case Command::get: return get();
    case Command::set: return set();
    case Command::backup: return backup();
    case Command::restore: return restore();
    case Command::addFile: return addFile();
    case Command::monitor: return;
    case Command::help:
    case Command::version: break;
  }
  done();
}

// --- ending ----------------------------------------------------------------------------

void Session::print(const std::string& text) {
  std::fputs(text.c_str(), output_.out);
  std::fflush(output_.out);
}

void Session::fail(int code, const std::string& message) {
  if (finished_) return;
  finished_ = true;
  std::fputs(("mirel-cli: " + message + "\n").c_str(), output_.err);
  std::fflush(output_.err);
  finish_(code);
}

void Session::done() {
  if (finished_) return;
  finished_ = true;
  finish_(kExitDone);
}

int Session::interrupted() {
  if (finished_) return kExitDone;
  finished_ = true;
  work_ = core::Subscription();
  if (options_.command == Command::monitor) return kExitDone;
  std::string message = "Interrupted.";
  if (options_.command == Command::restore && plan_ && progress_.total > 0) {
    message += " " + std::to_string(progress_.applied) + " of " + std::to_string(progress_.total) +
               " changes had been applied.";
  }
  std::fputs(("mirel-cli: " + message + "\n").c_str(), output_.err);
  return kExitInterrupted;
}

// --- the device ------------------------------------------------------------------------

void Session::whenReady(std::function<void()> then) {
  work_ = services_.get<providers::DeviceInitializationService>()
              .isInitialized()
              .filter([](bool initialized) { return initialized; })
              .first()
              .timeout(options_.timeout)
              .listen([then = std::move(then)](bool) { then(); },
                      [this](const core::Error&) { fail(kExitNoDevice, notReadyText()); });
}

std::string Session::notReadyText() const {
  using Event = providers::DeviceInitializationEvent;
  if (linkProblem_ == providers::LinkProblem::midiPluginMissing) return std::string(kMidiPluginMissing);
  if (linkProblem_ == providers::LinkProblem::noMidiSystem) return std::string(kNoMidiSystem);
  if (lastFailure_ == Event::firmwareTooOldError) return std::string(kFirmwareTooOld);
  if (lastFailure_ == Event::illigalDeviceError) return std::string(kNotAMirel);
  if (services_.get<providers::MidiDeviceService>().connectedDevice().value()) {
    return "The Mirel was found but did not get ready within " + seconds(options_.timeout) +
           " s. Reconnect the USB cable or restart the Mirel.";
  }
  return std::string(kNoDevice);
}

void Session::capture(std::function<void(const providers::Snapshot&)> then) {
  work_ = services_.get<providers::SnapshotService>().capture().listen(
      [this, then = std::move(then)](const providers::CaptureResult& captured) {
        if (!captured.snapshot) return fail(kExitDeviceFailed, captured.error.value_or("The device's state is unknown."));
        then(*captured.snapshot);
      },
      [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
}

// --- the commands ----------------------------------------------------------------------

void Session::ports() {
  const auto& midi = services_.get<midi_connection::MidiConnection>();
  using Lists = std::pair<std::vector<MidiDevice>, std::vector<MidiDevice>>;
  work_ = core::both(midi.getMidiDevices(Direction::input), midi.getMidiDevices(Direction::output))
              .timeout(options_.timeout)
              .listen(
                  [this](const Lists& lists) {
                    const auto& [inputs, outputs] = lists;
                    const auto [input, output] = providers::findEditorPorts(inputs, outputs);
                    const bool found = input && output;
                    // Ports of a Mirel whose names do not say which is its editor port:
                    // the editor (and every other command) asks them for the identity.
                    const auto asked = found ? std::vector<MidiDeviceInfo>{} : providers::identityCandidates(inputs, outputs);
                    if (options_.json) {
                      Value device = found ? Value(Value::Object{{"input", input->name}, {"output", output->name}})
                                           : Value();
                      Value::Array toAsk;
                      for (const auto& pair : asked)
                        toAsk.push_back(Value::Object{{"input", nameOf(inputs, pair.inputHandleId)},
                                                      {"output", nameOf(outputs, pair.outputHandleId)}});
                      print(providers::json::write(Value::Object{{"inputs", portList(inputs, input)},
                                                                 {"outputs", portList(outputs, output)},
                                                                 {"device", std::move(device)},
                                                                 {"askedForIdentity", std::move(toAsk)}}));
                    } else {
                      std::string toAsk;
                      for (const auto& pair : asked)
                        toAsk += "  " + nameOf(inputs, pair.inputHandleId) + " / " + nameOf(outputs, pair.outputHandleId) + "\n";
                      print("MIDI inputs (from devices):\n" + portLines(inputs, input) +
                            "MIDI outputs (to devices):\n" + portLines(outputs, output) +
                            (found ? "The Mirel: " + input->name + " / " + output->name + "\n" : "") +
                            (asked.empty() ? ""
                                           : "A Mirel whose port names do not say which is its editor port; these are "
                                             "asked who they are when connecting (mirel-cli info):\n" + toAsk));
                    }
                    if (found) return done();
                    if (!inputs.empty() || !outputs.empty()) return fail(kExitNoDevice, std::string(kNoDevice));
                    // No port at all: say whether a MIDI system answers, as the main screen does.
                    work_ = services_.get<midi_connection::MidiConnection>().getMidiSystems().listen(
                        [this](const std::vector<std::string>& systems) {
                          fail(kExitNoDevice, std::string(systems.empty() ? kNoMidiSystem : kNoDevice));
                        },
                        [this](const core::Error&) { fail(kExitNoDevice, std::string(kNoDevice)); });
                  },
                  [this](const core::Error&) { fail(kExitNoDevice, std::string(kNoMidiSystem)); });
}

void Session::info() {
  whenReady([this] {
    const auto& initialization = services_.get<providers::DeviceInitializationService>();
    const std::string model(providers::modelName(initialization.deviceType().value()));
    const std::string firmware = initialization.deviceVersion().value().value_or("");
    const auto sdCard = services_.get<providers::SdCardInfoService>().sdCardInfo().value();
    const auto pair = services_.get<providers::MidiDeviceService>().connectedDevice().value();
    const auto& midi = services_.get<midi_connection::MidiConnection>();
    using Lists = std::pair<std::vector<MidiDevice>, std::vector<MidiDevice>>;
    work_ = core::both(midi.getMidiDevices(Direction::input), midi.getMidiDevices(Direction::output))
                .listen(
                    [=, this](const Lists& lists) {
                      const std::string input = pair ? nameOf(lists.first, pair->inputHandleId) : "";
                      const std::string output = pair ? nameOf(lists.second, pair->outputHandleId) : "";
                      const int status = sdCard ? sdCard->remainSend().status() : -1;
                      const std::string state = !sdCard                            ? "unknown"
                                                : status == midi::kSdCardUsable  ? "usable"
                                                : status == midi::kSdCardInvalid ? "invalid"
                                                                                 : "none";
                      const bool usable = status == midi::kSdCardUsable;
                      if (options_.json) {
                        Value card = Value::Object{{"state", state}};
                        if (usable) {
                          card = Value::Object{{"state", state},
                                               {"used", sdCard->usageCapacityStr()},
                                               {"capacity", sdCard->maxCapacityStr()},
                                               {"remainingRecordingTime", sdCard->remainingTimeStr()}};
                        }
                        print(providers::json::write(Value::Object{{"model", model},
                                                                   {"firmware", firmware},
                                                                   {"input", input},
                                                                   {"output", output},
                                                                   {"sdCard", std::move(card)}}));
                      } else {
                        std::string card = state == "usable"    ? sdCard->usageCapacityStr() + " / " +
                                                                   sdCard->maxCapacityStr() + " used, " +
                                                                   sdCard->remainingTimeStr() + " of recording left"
                                           : state == "invalid" ? "Invalid SD Card"
                                           : state == "none"    ? "No SD Card"
                                                                : "unknown";
                        print("Model:     " + model + "\nFirmware:  " + firmware + "\nPorts:     " + input + " / " +
                              output + "\nSD card:   " + card + "\n");
                      }
                      done();
                    },
                    [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
  });
}

void Session::get() {
  const std::optional<std::string> key =
      options_.arguments.empty() ? std::nullopt : std::optional<std::string>(options_.arguments[0]);
  whenReady([this, key] {
    capture([this, key](const providers::Snapshot& snapshot) {
      std::vector<SettingValue> values = settingValues(snapshot);
      if (key) {
        const auto it = std::find_if(values.begin(), values.end(), [&](const SettingValue& v) { return v.key == *key; });
        if (it == values.end()) {
          return fail(kExitUsage, "The " + std::string(providers::modelName(snapshot.model)) + " has no setting \"" +
                                      *key + "\". \"mirel-cli get\" lists every key.");
        }
        print(options_.json ? providers::json::write(settingJson(*it)) : it->value + "\n");
        return done();
      }
      if (options_.json) {
        Value::Array list;
        for (const auto& v : values) list.push_back(settingJson(v));
        print(providers::json::write(Value::Object{{"model", std::string(providers::modelName(snapshot.model))},
                                                   {"firmware", snapshot.firmware},
                                                   {"settings", Value(std::move(list))}}));
      } else {
        std::size_t keyWidth = 0;
        std::size_t valueWidth = 0;
        for (const auto& v : values) {
          keyWidth = std::max(keyWidth, v.key.size());
          valueWidth = std::max(valueWidth, characterCount(v.value));
        }
        std::string text;
        for (const auto& v : values) text += padded(v.key, keyWidth + 2) + padded(v.value, valueWidth + 2) + v.label + "\n";
        print(text);
      }
      done();
    });
  });
}

void Session::set() {
  const std::string key = options_.arguments.at(0);
  const std::string value = options_.arguments.at(1);
  // Checked on the model with the most settings before the device is looked for: a
  // key no model has, or a value out of range, is refused at once.
  providers::Snapshot any;
  any.model = midi::DeviceType::mirelMax;
  if (const auto error = setValue(any, key, value)) {
    if (error->kind == SettingError::Kind::unknownKey) {
      return fail(kExitUsage, "There is no setting \"" + key + "\". \"mirel-cli get\" lists every key.");
    }
    return fail(kExitUsage, error->message);
  }

  whenReady([this, key, value] {
    capture([this, key, value](const providers::Snapshot& current) {
      providers::Snapshot wanted = current;
      if (const auto error = setValue(wanted, key, value)) return fail(kExitUsage, error->message);
      const auto planned = providers::planRestore(
          current, wanted, services_.get<providers::SoundPadFileNameService>().fileNames().value());
      if (!planned.plan) return fail(kExitDeviceFailed, planned.error.value_or("The device's state is unknown."));
      if (!planned.plan->skipped.empty()) {
        const auto& skipped = planned.plan->skipped.front();
        return fail(kExitUsage, "\"" + skipped.stored + "\" is not on the SD card (" + skipped.item + "). Nothing was changed.");
      }
      const auto report = [this, key, value, wanted] {
        const auto values = settingValues(wanted);
        const auto it = std::find_if(values.begin(), values.end(), [&](const SettingValue& v) { return v.key == key; });
        if (options_.json) {
          print(providers::json::write(settingJson(*it)));
        } else {
          print(it->label + " (" + key + ") is " + value + ".\n");
        }
        done();
      };
      if (planned.plan->steps.empty()) return report();
      apply(*planned.plan, report);
    });
  });
}

void Session::backup() {
  const std::string path = options_.arguments.at(0);
  std::error_code ignored;
  if (!options_.force && std::filesystem::exists(path, ignored)) {
    return fail(kExitFileFailed, path + " already exists. Add --force to replace it.");
  }
  whenReady([this, path] {
    capture([this, path](const providers::Snapshot& snapshot) {
      if (const auto error = providers::writeSnapshotFile(path, snapshot)) return fail(kExitFileFailed, error->message);
      const std::string model(providers::modelName(snapshot.model));
      if (options_.json) {
        print(providers::json::write(Value::Object{{"file", path}, {"model", model}, {"firmware", snapshot.firmware}}));
      } else {
        print("The " + model + "'s settings were saved to " + path + ".\n");
      }
      done();
    });
  });
}

void Session::restore() {
  const std::string path = options_.arguments.at(0);
  const providers::SnapshotReadResult read = providers::readSnapshotFile(path);
  if (!read.snapshot) return fail(kExitFileFailed, read.error->message + " Nothing was changed.");
  const providers::Snapshot stored = *read.snapshot;

  whenReady([this, stored] {
    work_ = services_.get<providers::SnapshotService>().plan(stored).listen(
        [this](const providers::RestorePlanResult& planned) {
          if (!planned.plan) return fail(kExitFileFailed, planned.error.value_or("The device's state is unknown."));
          const providers::RestorePlan plan = *planned.plan;
          if (options_.dryRun || plan.steps.empty()) {
            printPlan(plan);
            return done();
          }
          apply(plan, [this, plan] {
            if (options_.json) {
              print(providers::json::write(Value::Object{
                  {"applied", stepsJson(plan)}, {"skipped", skippedJson(plan)}}));
            } else {
              std::string text = "Restore complete: " + std::to_string(plan.steps.size()) + " change" +
                                 (plan.steps.size() == 1 ? "" : "s") + " applied.\n";
              for (const auto& item : plan.skipped) text += "Left as it is: " + item.item + " (" + item.reason + ")\n";
              print(text);
            }
            done();
          });
        },
        [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
  });
}

void Session::printPlan(const providers::RestorePlan& plan) {
  if (options_.json) {
    print(providers::json::write(Value::Object{{"changes", stepsJson(plan)}, {"skipped", skippedJson(plan)}}));
    return;
  }
  if (plan.empty()) return print("The device already holds every setting of this snapshot.\n");
  std::string text = std::to_string(plan.steps.size()) + " change" + (plan.steps.size() == 1 ? "" : "s") +
                     (options_.dryRun ? " would be sent" : " to send") + ":\n";
  for (const auto& step : plan.steps) text += "  " + stepLine(step) + "\n";
  for (const auto& item : plan.skipped) {
    text += "Left as it is: " + item.item + ": " + item.current + " -> " + item.stored + " (" + item.reason + ")\n";
  }
  print(text);
}

void Session::apply(const providers::RestorePlan& plan, std::function<void()> done) {
  plan_ = plan;
  progress_ = providers::RestoreProgress{0, static_cast<int>(plan.steps.size()), false, std::nullopt};
  work_ = services_.get<providers::SnapshotService>().restore(plan).listen(
      [this, done = std::move(done)](const providers::RestoreProgress& progress) {
        // Each acknowledged step, as it comes (standard error, so the output stays the result).
        for (int i = progress_.applied; i < progress.applied && options_.command == Command::restore; ++i) {
          const auto& step = plan_->steps[static_cast<std::size_t>(i)];
          std::fputs(("[" + std::to_string(i + 1) + "/" + std::to_string(progress.total) + "] " + stepLine(step) + "\n")
                         .c_str(),
                     output_.err);
          std::fflush(output_.err);
        }
        progress_ = progress;
        if (!progress.finished) return;
        if (progress.failure) {
          return fail(kExitDeviceFailed, *progress.failure + " " + std::to_string(progress.applied) + " of " +
                                             std::to_string(progress.total) + " changes were applied.");
        }
        done();
      },
      [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
}

namespace {

// The exit code of an addition that did not add the file.
int exitCodeOf(providers::AddFileFailure failure) {
  using F = providers::AddFileFailure;
  switch (failure) {
    case F::none: return kExitDone;
    case F::badPad: return kExitUsage;
    case F::noDevice: return kExitNoDevice;
    case F::cancelled: return kExitInterrupted;
    case F::busy:
    case F::inFileTransferMode:
    case F::noCard:
    case F::padFull:
    case F::fileTransferRefused:
    case F::deviceGone:
    case F::leaveRefused:
    case F::notListed:
    case F::assignRefused: return kExitDeviceFailed;
    case F::unreadable:
    case F::empty:
    case F::silent:
    case F::tooLong:
    case F::doesNotFit:
    case F::convertFailed:
    case F::nameDeclined:
    case F::cardNotFound:
    case F::cardNotMounted:
    case F::cardFull:
    case F::copyFailed: return kExitFileFailed;
  }
  return kExitDeviceFailed;
}

Value addFileJson(const providers::AddFileOutcome& outcome) {
  Value::Object result{{"added", outcome.added},
                       {"pad", outcome.pad + 1},
                       {"file", outcome.cardName},
                       {"folder", providers::padFolder(outcome.pad)},
                       {"replaced", outcome.replaced}};
  if (outcome.input) {
    result.emplace_back("source", Value::Object{{"format", outcome.input->format},
                                                {"sampleRate", outcome.input->sampleRate},
                                                {"channels", outcome.input->channels},
                                                {"bits", outcome.input->bits}});
    result.emplace_back("converted", Value::Object{{"sampleRate", sound_file::kDeviceSampleRate},
                                                   {"channels", outcome.output.channels},
                                                   {"bits", outcome.output.bits},
                                                   {"frames", static_cast<std::int64_t>(outcome.output.frames)},
                                                   {"bytes", static_cast<std::int64_t>(outcome.output.bytes)},
                                                   {"resampled", outcome.output.resample}});
  }
  Value::Array warnings;
  for (const auto& w : outcome.warnings) warnings.emplace_back(w);
  result.emplace_back("warnings", Value(std::move(warnings)));
  if (!outcome.added) {
    result.emplace_back("failure", providers::failureName(outcome.failure));
    result.emplace_back("message", outcome.message);
    result.emplace_back("advice", outcome.advice);
    result.emplace_back("stillInFileTransferMode", outcome.stillInFileTransferMode);
  }
  return Value(std::move(result));
}

}  // namespace

void Session::addFile() {
  const std::string& padText = options_.arguments.at(0);
  const bool padOk = padText.size() == 1 && padText[0] >= '1' && padText[0] <= '4';
  if (!padOk) return fail(kExitUsage, "PAD is 1, 2, 3 or 4, not \"" + padText + "\".");
  const std::filesystem::path file = options_.arguments.at(1);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return fail(kExitFileFailed, file.string() + (std::filesystem::exists(file, error) ? " is not a file." : " does not exist."));
  }
  const int pad = padText[0] - '1';
  whenReady([this, pad, file] {
    addRun_ = services_.get<providers::AddFileService>().start({pad, file, options_.replace});
    work_ = addRun_->progress().listen([this](const providers::AddFileProgress& progress) {
      showAddProgress(progress);
      if (progress.outcome) addFileFinished(*progress.outcome);
    });
  });
}

void Session::showAddProgress(const providers::AddFileProgress& progress) {
  using providers::AddFileStep;
  if (progress.step == AddFileStep::finished) return;
  const std::string source = "\"" + addRun_->request().file.filename().string() + "\"";
  if (progress.step == AddFileStep::askingToReplace) {
    // A terminal's user said what to do with --replace; without it the file stays.
    std::fputs(("mirel-cli: " + providers::padFolder(addRun_->request().pad) + " already holds \"" + progress.cardName +
                "\"; it is kept (--replace replaces it).\n")
                   .c_str(),
               output_.err);
    addRun_->answerReplace(false);
    return;
  }
  std::string line;
  if (progress.step != shownStep_) {
    shownStep_ = progress.step;
    shownPercent_ = -1;
    line = stepText(progress, addRun_->request().pad, source);
  }
  if (progress.fraction) {
    const int percent = static_cast<int>(*progress.fraction * 100);
    if (percent / 10 > shownPercent_ / 10 || (percent == 100 && shownPercent_ != 100)) {
      shownPercent_ = percent;
      line += (line.empty() ? "  " : " ") + std::to_string(percent) + "%";
    }
  }
  if (line.empty()) return;
  std::fputs((line + "\n").c_str(), output_.err);
  std::fflush(output_.err);
}

void Session::addFileFinished(const providers::AddFileOutcome& outcome) {
  for (const auto& warning : outcome.warnings) std::fputs(("mirel-cli: " + warning + "\n").c_str(), output_.err);
  if (options_.json) print(providers::json::write(addFileJson(outcome)));
  if (outcome.added) {
    if (!options_.json) {
      print(outcome.message + " (" + providers::padFolder(outcome.pad) + "/" + outcome.cardName + ", 48 kHz, " +
            std::to_string(outcome.output.bits) + "-bit, " + (outcome.output.channels == 1 ? "mono" : "stereo") +
            (outcome.replaced ? ", replaced" : "") + ")\n");
    }
    return done();
  }
  std::string message = outcome.message;
  if (!outcome.advice.empty()) message += " " + outcome.advice;
  if (outcome.failure == providers::AddFileFailure::cancelled) {
    finished_ = true;
    std::fputs(("mirel-cli: " + message + "\n").c_str(), output_.err);
    return finish_(kExitInterrupted);
  }
  fail(exitCodeOf(outcome.failure), message);
}

bool Session::takeSignal() {
  if (options_.command != Command::addFile || !addRun_ || finished_) return false;
  if (signalled_) return false;  // a second signal ends it now
  signalled_ = true;
  if (addRun_->progress().value().canCancel) {
    std::fputs("mirel-cli: Cancelling; putting the Mirel back as it was…\n", output_.err);
    addRun_->cancel();
  } else {
    std::fputs("mirel-cli: The SD card is being written; the addition finishes first (Ctrl-C again ends at once, and the "
               "Mirel may stay in file transfer mode).\n",
               output_.err);
  }
  std::fflush(output_.err);
  return true;
}

void Session::monitor() {
  if (!options_.json) std::fputs("Listening to the Mirel's MIDI traffic. Ctrl-C ends.\n", output_.err);
  record_ = std::make_unique<monitor::TrafficRecord>([this] { printNewTraffic(); });
  record_->attach(services_.get<providers::MidiDeviceService>().traffic());
}

void Session::printNewTraffic() {
  if (record_->entries().empty()) return;
  std::string text;
  for (const monitor::TrafficEntry& entry : record_->entries()) {
    if (options_.json) {
      text += traffic_log::trafficLine(entry.t, entry.direction, entry.bytes) + "\n";
    } else {
      text += padded(monitor::timeText(entry.t), 10) +
              (entry.direction == traffic_log::Direction::in ? "in   " : "out  ") + monitor::describeBlock(entry.bytes) +
              "\n          " + traffic_log::hexText(entry.bytes) + (entry.truncated ? " …" : "") + "\n";
    }
  }
  // Printed once: the record holds only what is still to print.
  record_->clear();
  print(text);
}

}  // namespace cli
