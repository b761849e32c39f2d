/*
 * Runs a backup or restore as a chain of asynchronous steps: step_ records how far it has come and
 * work_ holds the current subscription. A restore goes through openForRestore(), apply() and
 * finish(), each storing its data before the screen is told, because the screen reads it back
 * through the accessors. Failures before the differences are shown go through fail(), while an
 * error during the restore is put into progress_ and still reaches finish(). viewGone_ decides
 * whether the result appears in the open view or as a message.
 */
#include "ui/snapshot/snapshot_state.h"

#include <filesystem>
#include <utility>

#include "core/log.h"
#include "providers/snapshot/snapshot_file.h"

namespace ui {

using providers::SnapshotFileError;

namespace {

std::string titleOf(SnapshotFileError::Kind kind) {
  switch (kind) {
    case SnapshotFileError::Kind::unreadable: return "Cannot Open Snapshot";
    case SnapshotFileError::Kind::notASnapshot: return "Not a Snapshot";
    case SnapshotFileError::Kind::unknownVersion: return "Unknown Snapshot Version";
    case SnapshotFileError::Kind::malformed: return "Damaged Snapshot";
  }
  return "Cannot Open Snapshot";
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

SnapshotServices SnapshotServices::of(core::ServiceContainer& services) {
  return {services.get<providers::SnapshotService>(), services.get<providers::DeviceInitializationService>()};
}

SnapshotState::SnapshotState(SnapshotServices services, SnapshotScreen& screen)
    : services_(services), screen_(screen) {}

bool SnapshotState::canStart() const {
  return step_ == SnapshotStep::idle && services_.initialization.isInitialized().value();
}

// Goes back to idle before the message, so a new start is already possible while it is up. A
// snapshot that matches the device also ends here, though nothing went wrong.
void SnapshotState::fail(const std::string& title, const std::string& message) {
  step_ = SnapshotStep::idle;
  screen_.showMessage(title, message);
}

void SnapshotState::backup(const std::string& path) {
  if (!canStart()) return;
  // Set before the capture begins, so a second call is refused by canStart() and a result
  // delivered at once is not overwritten.
  step_ = SnapshotStep::saving;
  work_ = services_.snapshots.capture().listen(
      [this, path](const providers::CaptureResult& captured) {
        if (!captured.snapshot) return fail("Backup Failed", captured.error.value_or("The device's state is unknown."));
        if (const auto error = providers::writeSnapshotFile(path, *captured.snapshot)) {
          return fail("Backup Failed", error->message);
        }
        step_ = SnapshotStep::idle;
        core::log("Snapshot saved to " + path);
        screen_.showMessage("Backup Saved", "The " + std::string(providers::modelName(captured.snapshot->model)) +
                                                "'s settings were saved to " + fileNameOf(path) + ".");
      },
      [this](const core::Error& e) { fail("Backup Failed", e.message); });
}

void SnapshotState::openForRestore(const std::string& path) {
  if (!canStart()) return;
  const providers::SnapshotReadResult read = providers::readSnapshotFile(path);
  if (!read.snapshot) {
    core::log("Snapshot " + path + " refused: " + read.error->message);
    return fail(titleOf(read.error->kind), read.error->message + " Nothing was changed.");
  }
  stored_ = *read.snapshot;
  step_ = SnapshotStep::comparing;
  work_ = services_.snapshots.plan(stored_).listen(
      [this](const providers::RestorePlanResult& planned) {
        if (!planned.plan) return fail("Cannot Restore", planned.error.value_or("The device's state is unknown."));
        if (planned.plan->empty()) {
          return fail("Nothing to Restore", "The device already holds every setting of this snapshot.");
        }
        plan_ = *planned.plan;
        rows_ = differenceRows(plan_);
        summary_ = differencesSummary(stored_, plan_);
        // Clears what an earlier restore left behind: a plan of 5 steps starts at 0 of 5,
        // unfinished and without a failure.
        progress_ = providers::RestoreProgress{0, static_cast<int>(plan_.steps.size()), false, std::nullopt};
        step_ = SnapshotStep::reviewing;
        screen_.showDifferences();
      },
      [this](const core::Error& e) { fail("Cannot Restore", e.message); });
}

void SnapshotState::apply() {
  // finish() reads the plan's last step, so an empty plan must not get past here.
  if (step_ != SnapshotStep::reviewing || plan_.steps.empty()) return;
  step_ = SnapshotStep::applying;
  viewGone_ = false;
  screen_.showProgress();
  work_ = services_.snapshots.restore(plan_).listen(
      [this](const providers::RestoreProgress& progress) {
        progress_ = progress;
        if (progress.finished) return finish();
        if (!viewGone_) screen_.showProgress();
      },
      [this](const core::Error& e) {
        // The rest of the last progress report is kept; only the failure is added.
        progress_.failure = e.message;
        finish();
      });
}

void SnapshotState::finish() {
  progress_.finished = true;
  core::log("Restore finished: " + resultText());
  // Only the last step is looked at, and a failed restore does not wait for a restart.
  const bool restarts = !progress_.failure && plan_.steps.back().restartsAudioInterface;
  if (restarts) {
    // The device restarts its USB audio interface, which closes every dialog: the result
    // waits until the device is back (or it is clear that it is not).
    if (!viewGone_) screen_.closeDifferences();
    viewGone_ = true;
    // The step stays applying during the wait, so nothing new can start and viewClosed() does not
    // cancel it. The values true, false, true form the pairs (true, false) and (false, true), and
    // only the second passes, so a device that has not gone away yet does not count as back. A
    // timeout shows the same result.
    work_ = services_.initialization.isInitialized()
                .pairwise()
                .filter([](const std::pair<bool, bool>& p) { return !p.first && p.second; })
                .first()
                .timeout(kReconnectLimit)
                .listen([this](const std::pair<bool, bool>&) { showResultMessage(); },
                        [this](const core::Error&) { showResultMessage(); });
    return;
  }
  if (viewGone_) return showResultMessage();
  step_ = SnapshotStep::finished;
  screen_.showFinished();
}

void SnapshotState::showResultMessage() {
  step_ = SnapshotStep::idle;
  screen_.showMessage(resultTitle(), resultText());
}

void SnapshotState::viewClosed() {
  if (step_ == SnapshotStep::applying) {
    // The subscription is kept, since dropping it would cut the restore off from its result.
    viewGone_ = true;
  } else if (step_ == SnapshotStep::reviewing || step_ == SnapshotStep::finished) {
    step_ = SnapshotStep::idle;
    work_ = core::Subscription();
  }
}

void SnapshotState::close() {
  if (step_ != SnapshotStep::reviewing && step_ != SnapshotStep::finished) return;
  // Idle comes first: if closing the view leads back into viewClosed(), that call finds nothing to
  // do.
  step_ = SnapshotStep::idle;
  work_ = core::Subscription();
  screen_.closeDifferences();
}

}  // namespace ui
