#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/service_container.h"
#include "core/subscription.h"
#include "midi_connection/midi_types.h"
#include "providers/device/device_initialization_event.h"
#include "providers/device/parameter/midi/link_check_service.h"
#include "providers/monitor/traffic_record.h"
#include "providers/add_file/add_file_service.h"
#include "providers/snapshot/snapshot_service.h"

namespace cli {

// Where a command writes: its output (`out`, standard output) and the user's messages
// (`err`, standard error).
struct Output {
  std::FILE* out;
  std::FILE* err;
};

// One mirel-cli command run on the editor's services: waits for the device where the
// command needs it, does its work through the services (the requests the editor's
// screens send), writes the result and reports the exit code to `finish`, once.
// Every failure the user must know about is written to `err`.
//
// `services` (registered, not started: the session starts them with `startServices`
// once it listens, unless the command does without) and the files outlive it. Loop
// thread only.
class Session {
 public:
  Session(core::ServiceContainer& services, std::function<void()> startServices, Options options, Output output,
          std::function<void(int)> finish);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Whether `command` needs the services started (every command but `ports`).
  static bool needsServices(Command command) { return command != Command::ports; }

  void start();
  bool finished() const { return finished_; }
  // The command was ended by a signal before it finished: says so and what was done,
  // and gives the exit code (monitor ends so by design: 0).
  int interrupted();
  // A signal came while add-file runs: its run is cancelled (or, while the card is
  // written, finished) so the device is put back before the program ends. True when
  // the session takes the signal so; false: the program quits now.
  bool takeSignal();

 private:
  void ports();
  void info();
  void get();
  void set();
  void backup();
  void restore();
  void addFile();
  void monitor();
  void showAddProgress(const providers::AddFileProgress& progress);
  void addFileFinished(const providers::AddFileOutcome& outcome);

  // Runs `then` once the device is initialized; ends with kExitNoDevice when it is not
  // within the time-out.
  void whenReady(std::function<void()> then);
  std::string notReadyText() const;
  void capture(std::function<void(const providers::Snapshot&)> then);
  // The ports as listed: writes them, then finds the Mirel's or says why it is not there.
  void listed(const std::vector<midi_connection::MidiDevice>& inputs,
              const std::vector<midi_connection::MidiDevice>& outputs);
  void apply(const providers::RestorePlan& plan, std::function<void()> done);
  void printNewTraffic();

  // Writes a command's result (results.h) as text, or as JSON with --json.
  template <typename Result>
  void report(const Result& result);
  void print(const std::string& text);
  void fail(int code, const std::string& message);
  void done();

  core::ServiceContainer& services_;
  std::function<void()> startServices_;
  Options options_;
  Output output_;
  std::function<void(int)> finish_;
  bool finished_ = false;
  providers::LinkProblem linkProblem_ = providers::LinkProblem::none;
  std::optional<providers::DeviceInitializationEvent> lastFailure_;
  providers::RestoreProgress progress_;
  std::optional<providers::RestorePlan> plan_;
  std::unique_ptr<monitor::TrafficRecord> record_;
  std::shared_ptr<providers::AddFileRun> addRun_;
  std::optional<providers::AddFileStep> shownStep_;
  int shownPercent_ = -1;
  bool signalled_ = false;
  core::SubscriptionBag watching_;
  core::Subscription work_;  // last: cancelled before the rest goes
};

}  // namespace cli
