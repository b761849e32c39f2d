/*
 * Runs one command as a chain of callbacks on the loop thread. start() sets up the listeners that
 * later explain an absent device, starts the services and branches to the command; device commands
 * then wait in whenReady(), and those that need the settings go on through capture() or a restore
 * plan to apply(). The step under way keeps its subscription in work_, where the next step's takes
 * its place. A command ends through finished_ and finish_, mostly by done() or fail(), and its
 * result has to be reported before that. Results go to output_.out, while messages and progress go
 * to output_.err, so that the output can be piped.
 */
#include "cli/session.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "cli/results.h"
#include "cli/setting_keys.h"
#include "midi_connection/midi_connection.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/problem_texts.h"
#include "providers/device/parameter/midi/device_port_rule.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/snapshot/snapshot_file.h"
#include "json/json_value.h"

namespace cli {
namespace {

using midi_connection::Direction;
using midi_connection::MidiDevice;
using midi_connection::MidiDeviceInfo;

namespace problem_texts = providers::problem_texts;

// When the device is not there: nothing on the Mirel's ports answered as one, or no
// port of a Mirel at all.
constexpr std::string_view kNotAMirel = "The device on the Mirel's ports did not answer as a Mirel.";
constexpr std::string_view kNoDevice =
    "No Mirel found. Please check that the Mirel is connected to this computer via USB cable and switched on.";

// Writes milliseconds as seconds without trailing zeros: 3000 gives "3", 2500 gives "2.5".
std::string seconds(core::Duration d) {
  const auto ms = d.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the fraction's leading zeros: for 2050 ms the rest 50 becomes "1050", then
    // "050", then "05", which reads "2.05". The loop below needs no check for an empty string,
    // since a rest other than zero has a digit other than zero.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

// A port that is no longer in the list is named by its handle id, so the user still sees something
// to go by.
std::string nameOf(const std::vector<MidiDevice>& ports, const std::string& handleId) {
  const auto it = std::find_if(ports.begin(), ports.end(), [&](const MidiDevice& p) { return p.handleId == handleId; });
  return it == ports.end() ? handleId : it->name;
}

// Without card information the state stays unknown, which is not the same as none. The three texts
// are filled for a usable card alone, and a status that is neither invalid nor usable counts as no
// card.
SdCard sdCardOf(const std::optional<providers::SdCardInfo>& info) {
  if (!info) return {};
  const int status = info->remainSend().status();
  if (status == midi::kSdCardInvalid) return {SdCard::State::invalid, "", "", ""};
  if (status != midi::kSdCardUsable) return {SdCard::State::none, "", "", ""};
  return {SdCard::State::usable, info->usageCapacityStr(), info->maxCapacityStr(), info->remainingTimeStr()};
}

}  // namespace

// Only stores what it is given. Nothing is listened to or started before start(), so finish_
// cannot be called during construction.
Session::Session(core::ServiceContainer& services, std::function<void()> startServices, Options options, Output output,
                 std::function<void(int)> finish)
    : services_(services),
      startServices_(std::move(startServices)),
      options_(std::move(options)),
      output_(output),
      finish_(std::move(finish)) {}

Session::~Session() = default;

// To be called once, from inside the event loop: a command such as set with a bad key ends before
// this returns, and its call of finish_ has to find a running loop.
void Session::start() {
  if (needsServices(options_.command)) {
    // Why the device is not there, should it not come: what keeps the link from any
    // device, and how the last initialization failed.
    watching_.add(services_.get<providers::LinkCheckService>().problems().listen(
        [this](providers::LinkProblem problem) { linkProblem_ = problem; }));
    // Just the three failures are kept, so a later event of another kind does not wipe the reason.
    // These listeners live in watching_ because work_ is replaced from step to step, while they
    // must hear events during the whole wait.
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
    // Comes after the listeners: an event sent while the services start would otherwise be missed,
    // and the message about an absent device would lose its reason.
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
    // Already set up above. It returns without done(), so the loop runs on until a signal ends it.
    case Command::monitor: return;
    case Command::help:
    case Command::version: break;
  }
  done();
}

// --- ending ----------------------------------------------------------------------------

void Session::print(const std::string& text) {
  // The flush matters when the output is a pipe or a file: it is then buffered in blocks, and the
  // lines of monitor would arrive late.
  std::fputs(text.c_str(), output_.out);
  std::fflush(output_.out);
}

// The first ending wins: once finished_ is set, a late error or time-out neither prints nor calls
// finish_ again. Callers pass the bare message, as the prefix and the line break are added here.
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

// Called after the loop has ended, so the code is returned and finish_ is not called.
int Session::interrupted() {
  if (finished_) return kExitDone;
  finished_ = true;
  // Dropped before the message is put together, so that no step still under way reports after it.
  work_ = core::Subscription();
  if (options_.command == Command::monitor) return kExitDone;
  std::string message = "Interrupted.";
  // Both conditions hold only once apply() has begun. A restore stopped while waiting for the
  // device says just "Interrupted."; one stopped after 3 of 10 steps adds "3 of 10 changes had
  // been applied." An interrupted set gives no count.
  if (options_.command == Command::restore && plan_ && progress_.total > 0) {
    message += " " + std::to_string(progress_.applied) + " of " + std::to_string(progress_.total) +
               " changes had been applied.";
  }
  std::fputs(("mirel-cli: " + message + "\n").c_str(), output_.err);
  return kExitInterrupted;
}

// --- the device ------------------------------------------------------------------------

void Session::whenReady(std::function<void()> then) {
  // Values of false are passed over and the first true ends the stream, so `then` runs once even
  // if the device is initialized again later. The time-out covers the whole wait for that true.
  // `then` usually assigns work_ itself, which puts its own subscription in place of this one.
  work_ = services_.get<providers::DeviceInitializationService>()
              .isInitialized()
              .filter([](bool initialized) { return initialized; })
              .first()
              .timeout(options_.timeout)
              .listen([then = std::move(then)](bool) { then(); },
                      [this](const core::Error&) { fail(kExitNoDevice, notReadyText()); });
}

// Goes from the most basic cause to the most general. A link problem comes first, because without
// a MIDI system no device could have answered; then what the last initialization reported; then
// whether a device is connected at all.
std::string Session::notReadyText() const {
  using Event = providers::DeviceInitializationEvent;
  if (linkProblem_ == providers::LinkProblem::midiPluginMissing) return oneLine(problem_texts::kMidiPluginMissing);
  if (linkProblem_ == providers::LinkProblem::noMidiSystem) return oneLine(problem_texts::kNoMidiSystem);
  if (lastFailure_ == Event::firmwareTooOldError) return oneLine(problem_texts::kFirmwareTooOld);
  if (lastFailure_ == Event::illigalDeviceError) {
    return std::string(kNotAMirel) + " " + problem_texts::kCheckTheCable;
  }
  // Also reached after initializationError, which has no text of its own: with a device connected
  // it reads as not ready in time, without one as no Mirel found.
  if (services_.get<providers::MidiDeviceService>().connectedDevice().value()) {
    return "The Mirel was found but did not get ready within " + seconds(options_.timeout) + " s. " +
           problem_texts::kReconnect;
  }
  return std::string(kNoDevice);
}

// `then` runs only with a complete snapshot; a result without one and an error of the stream both
// end the command with kExitDeviceFailed. The snapshot is passed by reference for the length of
// the call, so whatever is needed later has to be copied.
void Session::capture(std::function<void(const providers::Snapshot&)> then) {
  work_ = services_.get<providers::SnapshotService>().capture().listen(
      [this, then = std::move(then)](const providers::CaptureResult& captured) {
        if (!captured.snapshot) return fail(kExitDeviceFailed, captured.error.value_or("The device's state is unknown."));
        then(*captured.snapshot);
      },
      [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
}

// --- the commands ----------------------------------------------------------------------

template <typename Result>
void Session::report(const Result& result) {
  // The overloads of text() and toJson() are chosen by the type of the result, so a new result
  // type needs both. This only writes: the caller still has to end the command.
  print(options_.json ? json::write(toJson(result)) : text(result));
}

void Session::ports() {
  const auto& midi = services_.get<midi_connection::MidiConnection>();
  using Lists = std::pair<std::vector<MidiDevice>, std::vector<MidiDevice>>;
  // The two lists are waited for together and arrive as one pair, inputs first. The time-out keeps
  // a MIDI system that never answers from holding the command, and is reported as no MIDI system.
  work_ = core::both(midi.getMidiDevices(Direction::input), midi.getMidiDevices(Direction::output))
              .timeout(options_.timeout)
              .listen([this](const Lists& lists) { listed(lists.first, lists.second); },
                      [this](const core::Error&) { fail(kExitNoDevice, oneLine(problem_texts::kNoMidiSystem)); });
}

void Session::listed(const std::vector<MidiDevice>& inputs, const std::vector<MidiDevice>& outputs) {
  const auto [input, output] = providers::findEditorPorts(inputs, outputs);
  PortsResult result{inputs, outputs, input, output, {}};
  // Ports of a Mirel whose names do not say which is its editor port: the editor (and
  // every other command) asks them for the identity.
  if (!result.found()) {
    // Candidates hold handle ids, which mean nothing to a user, so they are turned into port names
    // with the lists at hand.
    for (const MidiDeviceInfo& pair : providers::identityCandidates(inputs, outputs)) {
      result.askedForIdentity.push_back({nameOf(inputs, pair.inputHandleId), nameOf(outputs, pair.outputHandleId)});
    }
  }
  // Written before the outcome is decided, so the user gets the list of ports even when the
  // command then fails with kExitNoDevice.
  report(result);
  // Needs both directions: with an editor input but no editor output the command ends as no Mirel
  // found.
  if (result.found()) return done();
  if (!inputs.empty() || !outputs.empty()) return fail(kExitNoDevice, std::string(kNoDevice));
  // No port at all: say whether a MIDI system answers, as the main screen does.
  work_ = services_.get<midi_connection::MidiConnection>().getMidiSystems().listen(
      [this](const std::vector<std::string>& systems) {
        fail(kExitNoDevice, systems.empty() ? oneLine(problem_texts::kNoMidiSystem) : std::string(kNoDevice));
      },
      [this](const core::Error&) { fail(kExitNoDevice, std::string(kNoDevice)); });
}

void Session::info() {
  whenReady([this] {
    const auto& initialization = services_.get<providers::DeviceInitializationService>();
    InfoResult result;
    result.model = providers::modelName(initialization.deviceType().value());
    result.firmware = initialization.deviceVersion().value().value_or("");
    // Takes what is known at this moment and does not wait for the card: information that has not
    // come yet shows as unknown.
    result.sdCard = sdCardOf(services_.get<providers::SdCardInfoService>().sdCardInfo().value());
    const auto pair = services_.get<providers::MidiDeviceService>().connectedDevice().value();
    const auto& midi = services_.get<midi_connection::MidiConnection>();
    using Lists = std::pair<std::vector<MidiDevice>, std::vector<MidiDevice>>;
    // The connected pair is known by its handle ids only, so the ports are listed again to find
    // their names. The rest of the result is already gathered and travels along as a copy. Without
    // a connected pair both names stay empty.
    work_ = core::both(midi.getMidiDevices(Direction::input), midi.getMidiDevices(Direction::output))
                .listen(
                    [this, result, pair](const Lists& lists) mutable {
                      if (pair) result.ports = {nameOf(lists.first, pair->inputHandleId), nameOf(lists.second, pair->outputHandleId)};
                      report(result);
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
      // Both forms of the command read the whole device; a key only picks one entry from the same
      // list.
      SettingsResult all{std::string(providers::modelName(snapshot.model)), snapshot.firmware, settingValues(snapshot)};
      if (!key) {
        report(all);
        return done();
      }
      const auto it = std::find_if(all.settings.begin(), all.settings.end(),
                                   [&](const SettingValue& v) { return v.key == *key; });
      // Known only now, since the list of settings depends on the model that answered. It is still
      // a usage error, not a failure of the device.
      if (it == all.settings.end()) {
        return fail(kExitUsage, "The " + all.model + " has no setting \"" + *key + "\". \"mirel-cli get\" lists every key.");
      }
      report(SettingResult{*it});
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
  // `any` is thrown away; only the error counts. A value that passes here is checked again below
  // on the device's own settings.
  if (const auto error = setValue(any, key, value)) {
    if (error->kind == SettingError::Kind::unknownKey) {
      return fail(kExitUsage, "There is no setting \"" + key + "\". \"mirel-cli get\" lists every key.");
    }
    return fail(kExitUsage, error->message);
  }

  whenReady([this, key, value] {
    capture([this, key, value](const providers::Snapshot& current) {
      providers::Snapshot wanted = current;
      // Refuses what the first check let through, such as a key that mirelMax has and the
      // connected model lacks.
      if (const auto error = setValue(wanted, key, value)) return fail(kExitUsage, error->message);
      // A single setting is sent as a restore whose target differs from the current state in that
      // one value, so set and restore share the planning and the sending.
      const auto planned = providers::planRestore(
          current, wanted, services_.get<providers::SoundPadFileNameService>().fileNames().value());
      if (!planned.plan) return fail(kExitDeviceFailed, planned.error.value_or("The device's state is unknown."));
      // For a restore a skipped item is left out and the rest goes on; here it is the very thing
      // the user asked for, so the command is refused before anything is sent.
      if (!planned.plan->skipped.empty()) {
        const auto& skipped = planned.plan->skipped.front();
        return fail(kExitUsage, "\"" + skipped.stored + "\" is not on the SD card (" + skipped.item + "). Nothing was changed.");
      }
      // Read from the wanted state, not asked of the device again. That holds because `finished`
      // runs only when the steps were acknowledged or none was needed.
      const auto values = settingValues(wanted);
      // The result is used without a check, so settingValues() has to list every key that
      // setValue() accepts.
      const auto it = std::find_if(values.begin(), values.end(), [&](const SettingValue& v) { return v.key == key; });
      const SetResult result{*it, value};
      const auto finished = [this, result] {
        report(result);
        done();
      };
      // The device already holds the value: success is reported and nothing is sent.
      if (planned.plan->steps.empty()) return finished();
      apply(*planned.plan, finished);
    });
  });
}

void Session::backup() {
  const std::string path = options_.arguments.at(0);
  std::error_code ignored;
  // Checked before the wait for the device, so a refusal comes at once. If the path cannot be
  // examined, exists() gives false instead of throwing, and the write below reports what is wrong.
  if (!options_.force && std::filesystem::exists(path, ignored)) {
    return fail(kExitFileFailed, path + " already exists. Add --force to replace it.");
  }
  whenReady([this, path] {
    capture([this, path](const providers::Snapshot& snapshot) {
      if (const auto error = providers::writeSnapshotFile(path, snapshot)) return fail(kExitFileFailed, error->message);
      report(BackupResult{path, std::string(providers::modelName(snapshot.model)), snapshot.firmware});
      done();
    });
  });
}

void Session::restore() {
  const std::string path = options_.arguments.at(0);
  // The file is read before the device is looked for, so an unreadable one ends the command with
  // nothing sent.
  const providers::SnapshotReadResult read = providers::readSnapshotFile(path);
  if (!read.snapshot) return fail(kExitFileFailed, read.error->message + " Nothing was changed.");
  const providers::Snapshot stored = *read.snapshot;

  whenReady([this, stored] {
    work_ = services_.get<providers::SnapshotService>().plan(stored).listen(
        [this](const providers::RestorePlanResult& planned) {
          if (!planned.plan) return fail(kExitFileFailed, planned.error.value_or("The device's state is unknown."));
          const providers::RestorePlan plan = *planned.plan;
          // With nothing to send the plan is reported even without --dry-run, and the result
          // carries the flag so that the two cases can be told apart.
          if (options_.dryRun || plan.steps.empty()) {
            report(PlanResult{plan, options_.dryRun});
            return done();
          }
          apply(plan, [this, plan] {
            report(RestoredResult{plan});
            done();
          });
        },
        [this](const core::Error& e) { fail(kExitDeviceFailed, e.message); });
  });
}

// Used by set and restore. Inside, `done` is the caller's callback and hides Session::done(): the
// caller has to report and end the command there. It is not called after a failure.
void Session::apply(const providers::RestorePlan& plan, std::function<void()> done) {
  plan_ = plan;
  // Set before the first step, so that a signal arriving early is answered with, say, "0 of 7".
  progress_ = providers::RestoreProgress{0, static_cast<int>(plan.steps.size()), false, std::nullopt};
  work_ = services_.get<providers::SnapshotService>().restore(plan).listen(
      [this, done = std::move(done)](const providers::RestoreProgress& progress) {
        // Each acknowledged step, as it comes (standard error, so the output stays the result).
        for (int i = progress_.applied; i < progress.applied && options_.command == Command::restore; ++i) {
          // One report may cover several steps: going from 2 to 4 applied of 7 prints [3/7] and
          // [4/7], taken from the plan's entries 2 and 3.
          const auto& step = plan_->steps[static_cast<std::size_t>(i)];
          std::fputs(("[" + std::to_string(i + 1) + "/" + std::to_string(progress.total) + "] " + stepLine(step) + "\n")
                         .c_str(),
                     output_.err);
          std::fflush(output_.err);
        }
        // Stored after the loop, which needs the old count to know which steps are new, and before
        // any ending.
        progress_ = progress;
        if (!progress.finished) return;
        if (progress.failure) {
          // A step that fails arrives as a last progress, not as an error of the stream, which is
          // why the number of applied changes can still be told.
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
  // Sorted by where the user has to look: the arguments, the device, or the file and its copy to
  // the card. There is no default case, so a compiler that checks enum switches can point out a
  // new failure that has no code yet.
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

}  // namespace

void Session::addFile() {
  const std::string& padText = options_.arguments.at(0);
  // Exactly one character, so an empty text and "10" are refused too.
  const bool padOk = padText.size() == 1 && padText[0] >= '1' && padText[0] <= '4';
  if (!padOk) return fail(kExitUsage, "PAD is 1, 2, 3 or 4, not \"" + padText + "\".");
  const std::filesystem::path file = options_.arguments.at(1);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    // The same test covers a missing path and a folder; asking again whether it exists only
    // chooses the wording. Both calls take an error code and so do not throw.
    return fail(kExitFileFailed, file.string() + (std::filesystem::exists(file, error) ? " is not a file." : " does not exist."));
  }
  // Pads count from zero in the request: "3" becomes 2.
  const int pad = padText[0] - '1';
  whenReady([this, pad, file] {
    // Kept as a member because the progress display and takeSignal() need the run. Until it
    // exists, a signal ends the program in the ordinary way.
    addRun_ = services_.get<providers::AddFileService>().start({pad, file, options_.replace});
    work_ = addRun_->progress().listen([this](const providers::AddFileProgress& progress) {
      showAddProgress(progress);
      // The outcome is shown only after its progress, and it decides how the command ends, for
      // failures as well.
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
    // The run asks and has to be answered. The step is not noted in shownStep_, so the next one is
    // announced as new.
    addRun_->answerReplace(false);
    return;
  }
  std::string line;
  // The step's text is printed once, when the step changes; the percentage starts afresh with it.
  if (progress.step != shownStep_) {
    shownStep_ = progress.step;
    shownPercent_ = -1;
    line = stepText(progress, addRun_->request().pad, source);
  }
  if (progress.fraction) {
    const int percent = static_cast<int>(*progress.fraction * 100);
    // Prints when a new ten is reached: 5, 12, 18 and 31 percent print just 12% and 31%. The
    // starting -1 divides to 0, so values below 10 stay silent.
    if (percent / 10 > shownPercent_ / 10 || (percent == 100 && shownPercent_ != 100)) {
      shownPercent_ = percent;
      // On the line that names the step the number follows the text; later ones get an indented
      // line of their own.
      line += (line.empty() ? "  " : " ") + std::to_string(percent) + "%";
    }
  }
  if (line.empty()) return;
  std::fputs((line + "\n").c_str(), output_.err);
  std::fflush(output_.err);
}

void Session::addFileFinished(const providers::AddFileOutcome& outcome) {
  for (const auto& warning : outcome.warnings) std::fputs(("mirel-cli: " + warning + "\n").c_str(), output_.err);
  // Reported for a failed addition too, so that --json gives a document either way. The message to
  // standard error and the exit code follow.
  report(AddFileResult{outcome});
  if (outcome.added) return done();
  std::string message = outcome.message;
  if (!outcome.advice.empty()) message += " " + outcome.advice;
  if (outcome.failure == providers::AddFileFailure::cancelled) {
    finished_ = true;
    std::fputs(("mirel-cli: " + message + "\n").c_str(), output_.err);
    return finish_(kExitInterrupted);
  }
  fail(exitCodeOf(outcome.failure), message);
}

// Returning true keeps the loop running: the outcome then arrives through the run's progress, and
// addFileFinished() ends the command.
bool Session::takeSignal() {
  if (options_.command != Command::addFile || !addRun_ || finished_) return false;
  if (signalled_) return false;  // a second signal ends it now
  signalled_ = true;
  // Asks for the state at this very moment, since whether the run can be cancelled changes from
  // step to step.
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
  // Called from start() before the services run, so the record is attached before the first
  // message can pass.
  record_ = std::make_unique<monitor::TrafficRecord>([this] { printNewTraffic(); });
  record_->attach(services_.get<providers::MidiDeviceService>().traffic());
}

void Session::printNewTraffic() {
  if (record_->entries().empty()) return;
  std::string lines;
  // Gathered into one string, so that several entries go out with a single write and flush.
  for (const monitor::TrafficEntry& entry : record_->entries()) lines += options_.json ? logLine(entry) : text(entry);
  // Printed once: the record holds only what is still to print.
  record_->clear();
  // `lines` holds its own text, so printing after the record was cleared loses nothing, and a long
  // session does not pile up entries.
  print(lines);
}

}  // namespace cli
