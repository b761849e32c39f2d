/*
 * Carries one sound from this computer onto a pad, as a chain of asynchronous steps in which a
 * listener starts the next step and replaces work_. AddFileService holds at most one current
 * AddFileRun. The path is begin, prepare, convert, checkTraceable, enterFileTransfer, waitForCard,
 * copy, unmount, leaveFileTransfer, findAndAssign and assign. A failure goes through fail to undo,
 * which reads entered_, mountPoint_, disk_ and leftover_ to decide what to put back. Both ways end
 * in finish, which publishes the outcome and frees the service.
 */
#include "providers/add_file/add_file_service.h"

#include <algorithm>
#include <utility>

#include "card_reader/fat_name.h"
#include "core/log.h"
#include "models/midi/recorder_editor_message.h"

namespace providers {

using card_reader::CopyOutcome;
using card_reader::LookResult;
using card_reader::MountOutcome;
using card_reader::UnmountOutcome;
using sound_file::SoundProblem;

namespace {

// Decimal megabytes, with one decimal below 10: 4,560,000 bytes give "4.6 MB" and 23,400,000 give
// "23 MB". The format is chosen before rounding, so 9,960,000 gives "10.0 MB".
std::string megabytes(std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1e6;
  char text[32];
  std::snprintf(text, sizeof(text), mb < 10 ? "%.1f MB" : "%.0f MB", mb);
  return text;
}

std::string padText(int pad) { return "pad " + std::to_string(pad + 1); }

constexpr std::string_view kReadableFormats = "Choose a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file.";
constexpr std::string_view kCardReadme =
    "See \"When the card does not appear\" in the Mirel Editor's README: check that the USB cable carries data, that "
    "this computer lets USB storage be used, and that the card works in the Mirel.";

}  // namespace

// --- the service --------------------------------------------------------------------------

PadRoom padRoom(const FileNameTable& files, int pad, std::string_view cardName) {
  const auto listed = files.find(pad);
  if (listed == files.end()) return {};
  PadRoom room;
  room.files = listed->second.size();
  // FAT does not tell names apart by case, so an exact comparison could miss a file that the copy
  // would then meet on the card.
  room.nameListed = std::any_of(listed->second.begin(), listed->second.end(),
                                [&](const midi::FileName& f) { return card_reader::sameFatName(f.name(), cardName); });
  // A full folder is no obstacle when the name is already listed, because replacing that file
  // leaves the count as it is.
  room.full = room.files >= PadRoom::kMaxPadFiles && !room.nameListed;
  return room;
}

AddFileService::AddFileService(AddFilePlatform& platform, midi_connection::MidiConnection& midi,
                               MidiDeviceService& devices, DeviceInitializationService& initialization,
                               FileTransferModeService& fileTransfer, SdCardInfoService& sdCard,
                               SoundPadFileNameService& fileNames, SoundPadAssignService& assign)
    : platform_(platform),
      midi_(midi),
      devices_(devices),
      initialization_(initialization),
      fileTransfer_(fileTransfer),
      sdCard_(sdCard),
      fileNames_(fileNames),
      assign_(assign) {}

AddFileService::~AddFileService() = default;

// Returns a run even when another is under way: the new one then fails as busy at once without
// becoming current_, and the addition already running keeps its place.
std::shared_ptr<AddFileRun> AddFileService::start(AddFileRequest request) {
  auto run = std::make_shared<AddFileRun>(*this, std::move(request), ++runs_);
  if (current_) {
    run->fail(AddFileFailure::busy, "Another sound is being added.", "Wait until it is done.");
    return run;
  }
  // current_ and busy_ are set before begin(), because begin() can fail on its first check and
  // reach finished() before it returns. Set afterwards, they would mark a run as current that has
  // already ended.
  current_ = run;
  busy_.add(true);
  run->begin();
  return run;
}

void AddFileService::finished(const AddFileRun* run) {
  // A run turned away as busy ends here too; the comparison keeps it from releasing the run that
  // is current.
  if (current_.get() != run) return;
  // Let go on a later turn: the run may be what is calling.
  core::scheduler().post([keep = std::move(current_)] {});
  current_.reset();
  busy_.add(false);
}

// --- a run ----------------------------------------------------------------------------------

AddFileRun::AddFileRun(AddFileService& service, AddFileRequest request, int number)
    : service_(service), request_(std::move(request)), number_(number) {
  outcome_.pad = request_.pad;
  // The name is settled at the start, since the room check, the question about replacing and the
  // copy all use it. It can change once more, when copied() takes over the name the card reader
  // reports.
  cardName_ = card_reader::fatSafeName(request_.file.filename().string());
  outcome_.cardName = cardName_;
  AddFileProgress first;
  first.cardName = cardName_;
  progress_.add(first);
}

void AddFileRun::log(const std::string& line) const { core::log("Add file " + std::to_string(number_) + ": " + line); }

std::string AddFileRun::quoted() const { return "\"" + request_.file.filename().string() + "\""; }

// Publishes the step by altering the last progress value. A log line is written only when the step
// changes, so a new fraction during converting or copying adds none.
void AddFileRun::show(AddFileStep step, std::optional<double> fraction) {
  AddFileProgress next = progress_.value();
  if (next.step != step) log(stepText(AddFileProgress{step, {}, true, cardName_, {}}, request_.pad, quoted()));
  next.step = step;
  next.fraction = fraction;
  next.cardName = cardName_;
  // The first cancel closes the door: once cancelRequested_ is set, canCancel is false for
  // whatever step follows, and cancel() returns early.
  next.canCancel = !cancelRequested_ && (step == AddFileStep::preparing || step == AddFileStep::converting ||
                                         step == AddFileStep::askingToReplace ||
                                         step == AddFileStep::enteringFileTransfer || step == AddFileStep::waitingForCard);
  progress_.add(next);
}

// What a cancel does depends on the step. While the question is open it counts as a no, so the run
// ends as nameDeclined; during the switch it only leaves cancelRequested_ for enterFileTransfer's
// listener; otherwise the pending job and timer are dropped and the run fails as cancelled.
void AddFileRun::cancel() {
  if (!progress_.value().canCancel) return;
  cancelRequested_ = true;
  log("cancelled by the user");
  const AddFileStep step = progress_.value().step;
  show(step, progress_.value().fraction);
  if (step == AddFileStep::askingToReplace) {
    answerReplace(false);
    return;
  }
  // A switch under way is waited for: its answer says whether there is anything to undo.
  if (step == AddFileStep::enteringFileTransfer) return;
  // Dropped before fail(), so that a late result does not carry the run on while undo() is at
  // work. If the card was being waited for, entered_ is set and undo() still leaves file transfer
  // mode.
  work_.cancel();
  timer_.cancel();
  fail(AddFileFailure::cancelled, "Cancelled. Nothing was changed on the SD card.", {});
}

void AddFileRun::answerReplace(bool replace) {
  if (progress_.value().step != AddFileStep::askingToReplace || !onReplaceAnswer_) return;
  // Taken out of the member before the call, so a second answer that arrives while the first is
  // being carried out finds nothing to call.
  auto then = std::exchange(onReplaceAnswer_, nullptr);
  then(replace);
}

// Calls `then` at once when the request or an earlier answer in this run allows replacing, so a
// yes is asked for only once. Otherwise `then` is kept until answerReplace().
void AddFileRun::askToReplace(std::function<void(bool)> then) {
  if (request_.replace || replaceAgreed_) {
    then(true);
    return;
  }
  onReplaceAnswer_ = std::move(then);
  show(AddFileStep::askingToReplace);
}

// --- before anything is switched ---------------------------------------------------------

void AddFileRun::begin() {
  auto& s = service_;
  // These checks read values the services already hold, so a run that cannot succeed ends before a
  // job is started. The pad comes first, because the later checks use it to look up the list and
  // to name the folder.
  if (request_.pad < 0 || request_.pad >= SoundPadFileNameService::kPadCount) {
    return fail(AddFileFailure::badPad, "There is no pad " + std::to_string(request_.pad + 1) + ".", "Pads are 1 to 4.");
  }
  if (!s.initialization_.isInitialized().value()) {
    return fail(AddFileFailure::noDevice, "The Mirel is not connected.",
                "Connect the Mirel with its USB cable, switch it on and wait until the editor shows it connected.");
  }
  if (s.fileTransfer_.isOn().value()) {
    return fail(AddFileFailure::inFileTransferMode, "The Mirel is in file transfer mode.",
                "Press the \"Exit File Transfer Mode\" button first.");
  }
  const auto& card = s.sdCard_.sdCardInfo().value();
  // When no card information is held, this check is passed over, and so are the space checks in
  // prepare() and converted(). A full card then shows only as the copy's noSpace outcome.
  if (card && card->remainSend().status() != midi::kSdCardUsable) {
    if (card->remainSend().status() == midi::kSdCardInvalid) {
      return fail(AddFileFailure::noCard, "The SD card in the Mirel cannot be used.", "Insert a card the Mirel can use.");
    }
    return fail(AddFileFailure::noCard, "There is no SD card in the Mirel.", "Please insert SD card.");
  }
  const PadRoom room = padRoom(s.fileNames_.fileNames().value(), request_.pad, cardName_);
  const bool nameListed = room.nameListed;
  if (room.full) {
    return fail(AddFileFailure::padFull,
                padFolder(request_.pad) + " already holds " + std::to_string(room.files) +
                    " files, as many as the Mirel can list.",
                "Remove files from that folder first.");
  }
  show(AddFileStep::preparing);
  const std::filesystem::path file = request_.file;
  sound_file::SoundConverter& converter = s.platform_.converter;
  work_ = core::jobResult(core::runJob<sound_file::ProbeResult>(
                              s.platform_.worker, [&converter, file](core::JobControl&) { return converter.probe(file); }))
              .listen([this, nameListed](const sound_file::ProbeResult& probed) {
                // A file that could not be probed goes straight to prepare(), which reports why,
                // so the user is not asked about replacing something with a file that cannot be
                // used.
                if (!probed.info) return prepare(probed);
                if (!nameListed) return prepare(probed);
                askToReplace([this, probed](bool replace) {
                  if (!replace) {
                    return fail(AddFileFailure::nameDeclined,
                                padFolder(request_.pad) + " already holds \"" + cardName_ + "\"; nothing was changed.",
                                "Add the file again and choose Replace, or rename it first.");
                  }
                  replaceAgreed_ = true;
                  prepare(probed);
                });
              });
}

// Judges the probe's answer and starts the conversion. The device has not been switched and
// nothing has been written yet, so a refusal here leaves nothing to put back.
void AddFileRun::prepare(const sound_file::ProbeResult& probed) {
  if (cancelRequested_) return;
  if (!probed.info) {
    switch (probed.problem) {
      case SoundProblem::empty:
        return fail(AddFileFailure::empty, quoted() + " holds no sound.", "Choose a file with a sound in it.");
      case SoundProblem::tooLong:
        return fail(AddFileFailure::tooLong, quoted() + " is too long: " + sound_file::problemText(SoundProblem::tooLong),
                    "Shorten it first.");
      default:
        return fail(AddFileFailure::unreadable, quoted() + " is not a sound the editor can read.",
                    std::string(kReadableFormats), probed.detail);
    }
  }
  outcome_.input = probed.info;
  outcome_.output = sound_file::planConversion(*probed.info);
  // The size is known from the header: a file that cannot fit is refused before it is
  // converted (and again after, with the exact size).
  const auto& card = service_.sdCard_.sdCardInfo().value();
  if (card) {
    const midi::CapacityBytes used = midi::parseSdCardCapacity(card->remainSend().usageCapacity());
    const midi::CapacityBytes total = midi::parseSdCardCapacity(card->remainSend().maxCapacity());
    // Used space at or above the total counts as 0 free. With a total of 8,000,000,000 bytes and
    // 7,990,000,000 used, 10,000,000 are free, so a plan of 11,000,000 bytes is refused as "11 MB"
    // against "10 MB" free.
    const midi::CapacityBytes free = total > used ? total - used : 0;
    if (free < outcome_.output.bytes) {
      const auto freeBytes = static_cast<std::uint64_t>(std::min<midi::CapacityBytes>(free, ~std::uint64_t{0}));
      return fail(AddFileFailure::doesNotFit,
                  quoted() + " does not fit on the SD card: at 48 kHz it takes " + megabytes(outcome_.output.bytes) +
                      ", and " + megabytes(freeBytes) + " are free.",
                  "Make room on the card, or choose a shorter sound.");
    }
  }
  convert();
}

void AddFileRun::convert() {
  show(AddFileStep::converting, 0.0);
  auto& s = service_;
  std::error_code error;
  std::filesystem::create_directories(s.platform_.scratch, error);
  // The run's number keeps the files of one service's runs apart. finish() removes the file, after
  // success as after failure.
  converted_ = s.platform_.scratch / ("add-" + std::to_string(number_) + ".wav");
  sound_file::SoundConverter& converter = s.platform_.converter;
  const std::filesystem::path input = request_.file;
  const std::filesystem::path output = converted_;
  // The job captures copies of the paths and a reference to the converter, not the run, so the
  // work on the other thread does not touch the run's members.
  work_ = core::runJob<sound_file::ConversionResult>(
              s.platform_.worker,
              [&converter, input, output](core::JobControl& control) { return converter.convert(input, output, control); })
              .listen([this](const core::JobEvent<sound_file::ConversionResult>& event) {
                if (event.progress) show(AddFileStep::converting, *event.progress);
                if (event.result) converted(*event.result);
              });
}

void AddFileRun::converted(const sound_file::ConversionResult& result) {
  // The probe went by the header, so what shows only when the whole sound is read or written is
  // reported here: silence, an unreadable rest, or a failed write.
  switch (result.problem) {
    case SoundProblem::none: break;
    case SoundProblem::silent:
      return fail(AddFileFailure::silent, quoted() + " is silent.", "Choose a file with a sound in it.");
    case SoundProblem::empty:
      return fail(AddFileFailure::empty, quoted() + " holds no sound.", "Choose a file with a sound in it.");
    case SoundProblem::tooLong:
      return fail(AddFileFailure::tooLong, quoted() + " is too long: " + sound_file::problemText(SoundProblem::tooLong),
                  "Shorten it first.");
    case SoundProblem::unreadable:
      return fail(AddFileFailure::unreadable, quoted() + " could not be read to its end.", std::string(kReadableFormats),
                  result.detail);
    case SoundProblem::writeFailed:
      return fail(AddFileFailure::convertFailed, "The converted sound could not be written on this computer.",
                  "Make room in this computer's temporary folder (" + service_.platform_.scratch.parent_path().string() +
                      ") and try again.",
                  result.detail);
    case SoundProblem::cancelled:
      return fail(AddFileFailure::cancelled, "Cancelled. Nothing was changed on the SD card.", {});
  }
  // Takes the place of the plan made from the header, so the second space check and the message
  // about a full card use the size after conversion.
  outcome_.output = result.plan;
  const auto& card = service_.sdCard_.sdCardInfo().value();
  if (card) {
    const midi::CapacityBytes used = midi::parseSdCardCapacity(card->remainSend().usageCapacity());
    const midi::CapacityBytes total = midi::parseSdCardCapacity(card->remainSend().maxCapacity());
    // total <= used is tested first, so the subtraction is done only when its result is above
    // zero.
    if (total <= used || total - used < result.plan.bytes) {
      return fail(AddFileFailure::doesNotFit,
                  quoted() + " does not fit on the SD card: at 48 kHz it takes " + megabytes(result.plan.bytes) + ".",
                  "Make room on the card, or choose a shorter sound.");
    }
  }
  if (cancelRequested_) return fail(AddFileFailure::cancelled, "Cancelled. Nothing was changed on the SD card.", {});
  checkTraceable();
}

// Refused before the switch when the device's ports cannot lead to its card; when the
// ports cannot be listed now, the looks after the switch tell.
void AddFileRun::checkTraceable() {
  // Finding out now spares the device a switch that would have to be undone. Without a port name
  // the run goes on, since cardLooked() can reach the same verdict later.
  withPortName(
      [this](const std::string& name) {
        if (auto why = service_.platform_.cardReader.untraceable(name)) return cannotTellTheCard(std::move(*why));
        enterFileTransfer();
      },
      [this] { enterFileTransfer(); });
}

void AddFileRun::cannotTellTheCard(std::string detail) {
  // Goes through cardProblem() and not straight to fail(), because cardLooked() can also bring it
  // here during an undo, where it must only be logged.
  cardProblem(AddFileFailure::cardNotFound,
              "The editor cannot tell which disk of this computer is the Mirel's SD card: the Mirel's MIDI "
              "ports do not say where it is plugged in.",
              "Connect the editor to the Mirel's own ports (the ALSA sequencer's, not a MIDI bridge's), "
              "then try again.",
              std::move(detail));
}

// The name of the connected device's input port as the MIDI system lists it now (it
// may change when the device comes back), else the last one known; `ifNone` when there
// is neither (no device, or the list failed before any name was known).
void AddFileRun::withPortName(std::function<void(const std::string&)> then, std::function<void()> ifNone) {
  const ConnectedDevice pair = service_.devices_.connectedDevice().value();
  // With no device connected there is no handle to look up, so the last known name is used without
  // asking for the list.
  if (!pair) return portName_.empty() ? ifNone() : then(portName_);
  const std::string input = pair->inputHandleId;
  auto known = [this, then, ifNone] { portName_.empty() ? ifNone() : then(portName_); };
  work_ = service_.midi_.getMidiDevices(midi_connection::Direction::input)
              .first()
              .endOnError()
              .listen(
                  [this, input, known](const std::vector<midi_connection::MidiDevice>& ports) {
                    // The port is found by its handle id, and its name is then stored for later
                    // calls. If it is not in the list, portName_ stays as it was and known() falls
                    // back on the earlier name.
                    const auto port = std::find_if(ports.begin(), ports.end(), [&](const midi_connection::MidiDevice& p) {
                      return p.handleId == input;
                    });
                    if (port != ports.end()) portName_ = port->name;
                    known();
                  },
                  [this, known](const core::Error& e) {
                    log("listing the ports failed: " + e.message);
                    known();
                  });
}

// --- the card ----------------------------------------------------------------------------------

void AddFileRun::enterFileTransfer() {
  show(AddFileStep::enteringFileTransfer);
  work_ = service_.fileTransfer_.send(true).first().listen([this](bool confirmed) {
    // Acknowledged without the confirming dump still means the device is in the mode.
    entered_ = confirmed || service_.fileTransfer_.isOn().value();
    if (!confirmed && !entered_) {
      return fail(AddFileFailure::fileTransferRefused, "The Mirel did not switch to file transfer mode.",
                  "Make sure it is not recording, then try again.");
    }
    // A cancel made during the switch takes effect here, once entered_ is known, so that undo()
    // sends the device back out of the mode.
    if (cancelRequested_) return fail(AddFileFailure::cancelled, "Cancelled. Nothing was changed on the SD card.", {});
    waitForCard();
  });
}

// Starts a fresh wait by resetting the time limit and the grace for the desktop's mounting. undo()
// uses it too, to get back to a card with an incomplete copy, and the step on show then stays
// `undoing`.
void AddFileRun::waitForCard() {
  if (!undoing_) show(AddFileStep::waitingForCard);
  cardWaitStarted_ = core::scheduler().now();
  cardSeenUnmountedAt_.reset();
  lookForCard();
}

// Looks once.
void AddFileRun::lookForCard() {
  // Without a connected device there is no look, but the time keeps running, so a device that
  // stays away ends in the same failure as a card that does not appear.
  if (!service_.devices_.connectedDevice().value()) return lookAgainLater();
  withPortName(
      [this](const std::string& name) {
        card_reader::CardReader& reader = service_.platform_.cardReader;
        work_ = core::jobResult(core::runJob<card_reader::CardLook>(
                                    service_.platform_.worker,
                                    [&reader, name](core::JobControl&) { return reader.look(name); }))
                    .listen([this](const card_reader::CardLook& look) { cardLooked(look); });
      },
      [this] { lookAgainLater(); });
}

// Again kCardLookPeriod later, until kCardLimit.
void AddFileRun::lookAgainLater() {
  // The limit covers the whole series of looks, including those that found a disk not yet mounted
  // or not ready. The last look's detail goes into the failure.
  if (core::scheduler().now() - cardWaitStarted_ >= AddFileService::kCardLimit) {
    return cardProblem(AddFileFailure::cardNotFound, "The Mirel's SD card did not appear on this computer.",
                       std::string(kCardReadme), lastLook_);
  }
  timer_ = core::timer(AddFileService::kCardLookPeriod).listen([this](core::Unit) { lookForCard(); });
}

void AddFileRun::cardLooked(const card_reader::CardLook& look) {
  // Looks repeat, so only a changed detail is logged; a long row of equal looks leaves one line.
  if (look.detail != lastLook_) log("card: " + look.detail);
  lastLook_ = look.detail;
  // An unknown device ends the wait at once. The other three misses may still turn into a card, so
  // they are looked at again until the limit.
  switch (look.result) {
    case LookResult::unknownDevice: return cannotTellTheCard(look.detail);
    case LookResult::noDevice:
    case LookResult::noDisk:
    case LookResult::noMedium: return lookAgainLater();
    case LookResult::found: break;
  }
  disk_ = look.disk;
  if (look.disk->mountPoint) {
    mountPoint_ = look.disk->mountPoint;
    return cardMounted();
  }
  // The desktop's automounter usually mounts a new card within a moment.
  const core::TimePoint now = core::scheduler().now();
  // The grace counts from the first look that finds the disk unmounted, not from the start of the
  // wait. If it were 3 seconds, looks 1 and 2 seconds after that one would wait on, and a look at
  // 3 seconds would mount the card.
  if (!cardSeenUnmountedAt_) cardSeenUnmountedAt_ = now;
  if (now - *cardSeenUnmountedAt_ < AddFileService::kDesktopMountGrace) return lookAgainLater();
  mountCard(*look.disk);
}

void AddFileRun::mountCard(const card_reader::CardDisk& disk) {
  card_reader::CardReader& reader = service_.platform_.cardReader;
  work_ = core::jobResult(core::runJob<card_reader::MountResult>(
                              service_.platform_.worker, [&reader, disk](core::JobControl&) { return reader.mount(disk); }))
              .listen([this, node = disk.node](const card_reader::MountResult& result) {
                // notReady returns to the looks, under the limit that is already running. The
                // other failures end the wait, since they need the user to do something.
                switch (result.outcome) {
                  case MountOutcome::mounted:
                    log("mounted " + node + " at " + result.mountPoint);
                    mountPoint_ = result.mountPoint;
                    mountedHere_ = true;
                    return cardMounted();
                  case MountOutcome::notReady: return lookAgainLater();
                  case MountOutcome::noService:
                    return cardProblem(AddFileFailure::cardNotMounted,
                                       "The Mirel's SD card appeared on this computer as " + node +
                                           ", but nothing mounted it, and the disk service (udisks2) is not running.",
                                       "Start udisks2 (desktops bring it), or mount " + node +
                                           " yourself, then add the file again.",
                                       result.detail);
                  case MountOutcome::notAuthorized:
                    return cardProblem(AddFileFailure::cardNotMounted,
                                       "This computer did not let the editor mount the Mirel's SD card (" + node + ").",
                                       "Open the card in the file manager, then add the file again.", result.detail);
                  case MountOutcome::failed:
                    return cardProblem(AddFileFailure::cardNotMounted,
                                       "The Mirel's SD card (" + node + ") could not be mounted.",
                                       "Check that the Mirel can use the card, then try again.", result.detail);
                }
              });
}

void AddFileRun::cardMounted() {
  // Here the undo parts from the way forward after sharing the search for the card: it has come to
  // remove an incomplete copy, not to start another.
  if (undoing_) return removeLeftover();
  if (cancelRequested_) return fail(AddFileFailure::cancelled, "Cancelled. Nothing was changed on the SD card.", {});
  copy();
}

void AddFileRun::cardProblem(AddFileFailure failure, std::string message, std::string advice, std::string detail) {
  // While undoing, a card that cannot be reached must not stop the rest: the first failure remains
  // the outcome, and the device is still taken out of file transfer mode.
  if (!undoing_) return fail(failure, std::move(message), std::move(advice), std::move(detail));
  log("while undoing: " + message);
  undoFileTransfer();
}

void AddFileRun::copy() {
  show(AddFileStep::copying, 0.0);
  card_reader::CardReader& reader = service_.platform_.cardReader;
  // mountPoint_ must be set, as it is on both ways into cardMounted(). The last field carries the
  // leave to replace; without it a file of that name can come back as CopyOutcome::exists, and
  // copied() asks.
  const card_reader::CopyRequest request{converted_, *mountPoint_, padFolder(request_.pad), cardName_,
                                         request_.replace || replaceAgreed_};
  work_ = core::runJob<card_reader::CopyResult>(
              service_.platform_.worker,
              [&reader, request](core::JobControl& control) { return reader.copy(request, control); })
              .listen([this](const core::JobEvent<card_reader::CopyResult>& event) {
                if (event.progress) show(AddFileStep::copying, *event.progress);
                if (event.result) copied(*event.result);
              });
}

void AddFileRun::copied(const card_reader::CopyResult& result) {
  // Stored whatever the outcome, because undo() and finish() read it later to decide whether to
  // remove or mention an incomplete copy.
  leftover_ = result.leftover;
  switch (result.outcome) {
    case CopyOutcome::copied:
      // The reader's name for the file counts from here on, as it is the one looked for in the
      // device's list and shown to the user.
      cardName_ = result.name;
      outcome_.cardName = result.name;
      outcome_.cardChanged = true;
      outcome_.replaced = result.replaced;
      // The card is unmounted before the mode is left; the other way round, the disk would vanish
      // from under a mounted file system.
      return unmount(AddFileService::kUnmountTries, [this] { leaveFileTransfer(); });
    case CopyOutcome::exists:
      // The card may hold a file that the list read in begin() did not show, so the question can
      // come up here for the first time. A yes repeats the copy with replaceAgreed_ set; a no
      // fails, and undo() unmounts the card.
      return askToReplace([this, existing = result.existingName](bool replace) {
        if (!replace) {
          return fail(AddFileFailure::nameDeclined,
                      padFolder(request_.pad) + " already holds \"" + existing + "\"; nothing was changed.",
                      "Add the file again and choose Replace, or rename it first.");
        }
        replaceAgreed_ = true;
        copy();
      });
    case CopyOutcome::noSpace:
      return fail(AddFileFailure::cardFull, "The SD card is full: the new file needs " +
                                                megabytes(outcome_.output.bytes) + ". Nothing was left on the card.",
                  "Make room on the card, or choose a shorter sound.", result.detail);
    case CopyOutcome::deviceGone:
      // The mount went with the device. If the card is found again during the undo, cardLooked()
      // or mountCard() sets a new one.
      mountPoint_.reset();
      return fail(AddFileFailure::deviceGone, "The Mirel was disconnected while the file was copied.",
                  "Connect the Mirel again, then add the file again.", result.detail);
    case CopyOutcome::failed:
    // No cancel is offered while copying, so a copy that ends as cancelled is reported like a
    // failed one.
    case CopyOutcome::cancelled:
      return fail(AddFileFailure::copyFailed,
                  "Copying to the SD card failed. The card holds no part of the new file.",
                  "Check the card in the Mirel, then try again.", result.detail);
  }
}

// Goes on to `then` even when unmounting fails, with a warning added to the outcome. Only a busy
// card is tried again: with `tries` at 3, the attempts run with 3, 2 and 1 left, and a third busy
// answer gives the warning. Both disk_ and mountPoint_ must be set.
void AddFileRun::unmount(int tries, std::function<void()> then) {
  show(undoing_ ? AddFileStep::undoing : AddFileStep::unmounting);
  card_reader::CardReader& reader = service_.platform_.cardReader;
  const card_reader::CardDisk disk = *disk_;
  const std::string point = *mountPoint_;
  work_ = core::jobResult(core::runJob<card_reader::UnmountResult>(
                              service_.platform_.worker,
                              [&reader, disk, point](core::JobControl&) { return reader.unmount(disk, point); }))
              .listen([this, tries, then](const card_reader::UnmountResult& result) {
                if (result.outcome == UnmountOutcome::unmounted) {
                  mountPoint_.reset();
                  return then();
                }
                if (result.outcome == UnmountOutcome::busy && tries > 1) {
                  timer_ = core::timer(AddFileService::kUnmountRetry).listen([this, tries, then](core::Unit) {
                    unmount(tries - 1, then);
                  });
                  return;
                }
                log("unmounting failed: " + result.detail);
                outcome_.warnings.push_back(
                    "The SD card could not be unmounted before the Mirel took it back (" + result.detail +
                    "); everything had been written to it. Close the programs that use it, such as a file manager's "
                    "window on it.");
                // Cleared after a failure as after a success, so that a later fail() does not make
                // undo() unmount the card a second time.
                mountPoint_.reset();
                then();
              });
}

void AddFileRun::leaveFileTransfer() {
  show(AddFileStep::leavingFileTransfer);
  work_ = service_.fileTransfer_.send(false).first().listen([this](bool confirmed) {
    // entered_ is still true on a refusal, so the undo that follows asks the device once more to
    // leave the mode.
    if (!confirmed) {
      return fail(AddFileFailure::leaveRefused, "The Mirel did not leave file transfer mode.",
                  "Press the \"Exit File Transfer Mode\" button, or restart the Mirel. \"" + cardName_ +
                      "\" is on the card: choose it in the pad's menu then.");
    }
    // A failure after this has no mode to leave: undo() finds both entered_ and mountPoint_
    // cleared and goes straight to finish().
    entered_ = false;
    waitForDevice(
        AddFileService::kDeviceLimit, [this] { findAndAssign(3); },
        [this] {
          fail(AddFileFailure::notListed, "The Mirel did not come back after file transfer mode.",
               "Reconnect the USB cable or restart the Mirel, then choose \"" + cardName_ + "\" in the pad's menu.");
        });
  });
}

void AddFileRun::waitForDevice(core::Duration limit, std::function<void()> then, std::function<void()> ifNot) {
  if (!undoing_) show(AddFileStep::waitingForDevice);
  // `then` runs on the first true, and `ifNot` when none comes within `limit`. first() ends the
  // subscription there, so a later loss and return of the device does not run the next step twice.
  work_ = service_.initialization_.isInitialized()
              .filter([](bool initialized) { return initialized; })
              .first()
              .timeout(limit)
              .endOnError()
              .listen([then](bool) { then(); }, [ifNot](const core::Error&) { ifNot(); });
}

// The device reads its card again once it is out of file transfer mode: the pad's new
// list is fetched, and the file assigned. A fetch that ends with its connection (the
// device restarts its USB) is tried again after the next initialization.
void AddFileRun::findAndAssign(int attempts) {
  work_ = service_.fileNames_.fetchFileNames().first().listen(
      [this](const FileNameTable& table) {
        const auto pad = table.find(request_.pad);
        if (pad != table.end()) {
          const auto& files = pad->second;
          // An exact match wins; the comparison by FAT's rules is the fallback for a device that
          // lists the name in another form, such as other case.
          auto found = std::find_if(files.begin(), files.end(), [&](const midi::FileName& f) { return f.name() == cardName_; });
          if (found == files.end()) {
            found = std::find_if(files.begin(), files.end(),
                                 [&](const midi::FileName& f) { return card_reader::sameFatName(f.name(), cardName_); });
          }
          if (found != files.end()) return assign(*found);
        }
        // A list that arrives without the file is final. Only a fetch that ends in an error is
        // tried again.
        fail(AddFileFailure::notListed,
             "The Mirel does not list \"" + cardName_ + "\" in " + padFolder(request_.pad) + ", although it was copied.",
             "Restart the Mirel, then choose the file in the pad's menu.");
      },
      [this, attempts](const core::Error& e) {
        log("reading the pads' files failed: " + e.message);
        // `attempts` includes the fetch that just failed: starting from 3, fetches run with 3, 2
        // and 1 left, and an error on the last one ends the run.
        if (attempts <= 1) {
          return fail(AddFileFailure::notListed, "The Mirel did not tell its files after file transfer mode.",
                      "Choose \"" + cardName_ + "\" in the pad's menu.", e.message);
        }
        waitForDevice(
            AddFileService::kDeviceLimit, [this, attempts] { findAndAssign(attempts - 1); },
            [this] {
              fail(AddFileFailure::notListed, "The Mirel did not come back after file transfer mode.",
                   "Reconnect the USB cable or restart the Mirel, then choose \"" + cardName_ + "\" in the pad's menu.");
            });
      });
}

// The file is on the card by now, so a refusal or a missing answer does not take the copy back;
// the advice sends the user to the pad's menu instead.
void AddFileRun::assign(const midi::FileName& file) {
  show(AddFileStep::assigning);
  work_ = service_.assign_.assignFileName(request_.pad, file)
              .first()
              .endOnError()
              .listen(
                  [this](bool acknowledged) {
                    if (!acknowledged) {
                      return fail(AddFileFailure::assignRefused,
                                  "The Mirel did not assign \"" + cardName_ + "\" to " + padText(request_.pad) + ".",
                                  "Choose it in the pad's menu.");
                    }
                    outcome_.added = true;
                    outcome_.message = "Pad " + std::to_string(request_.pad + 1) + " plays \"" + cardName_ + "\".";
                    finish();
                  },
                  [this](const core::Error& e) {
                    fail(AddFileFailure::assignRefused,
                         "The Mirel did not answer when \"" + cardName_ + "\" was assigned to " + padText(request_.pad) + ".",
                         "Choose it in the pad's menu.", e.message);
                  });
}

// --- failures and undoing -----------------------------------------------------------------

void AddFileRun::fail(AddFileFailure failure, std::string message, std::string advice, std::string detail) {
  // Only the first failure fills the outcome, so trouble that follows it cannot hide the cause.
  if (outcome_.failure == AddFileFailure::none) {
    outcome_.failure = failure;
    outcome_.message = std::move(message);
    outcome_.advice = std::move(advice);
    outcome_.detail = std::move(detail);
    log("failed: " + outcome_.message + (outcome_.detail.empty() ? "" : " (" + outcome_.detail + ")"));
  }
  if (progress_.value().step == AddFileStep::finished) return;
  undo();
}

void AddFileRun::undo() {
  // Set before anything else, because waitForCard(), cardMounted(), cardProblem(), unmount() and
  // waitForDevice() choose their behaviour by it.
  undoing_ = true;
  timer_.cancel();
  show(AddFileStep::undoing);
  if (outcome_.failure == AddFileFailure::deviceGone) {
    // Back within the limit and still in file transfer mode, its card shows again: the
    // temporary file is removed and the mode left. Otherwise the temporary file stays
    // hidden until the next addition to this pad.
    return waitForDevice(
        AddFileService::kDeviceReturnLimit,
        [this] {
          if (service_.fileTransfer_.isOn().value()) {
            entered_ = true;
            if (leftover_) return waitForCard();
          }
          undoFileTransfer();
        },
        [this] { finish(); });
  }
  // As on the way of success, the card is unmounted before the mode is left. A run that failed
  // before the switch has neither to undo and finishes at once through undoFileTransfer().
  if (mountPoint_ && disk_) return unmount(AddFileService::kUnmountTries, [this] { undoFileTransfer(); });
  undoFileTransfer();
}

void AddFileRun::removeLeftover() {
  card_reader::CardReader& reader = service_.platform_.cardReader;
  const std::string point = *mountPoint_;
  const std::string folder = padFolder(request_.pad);
  work_ = core::jobResult(core::runJob<bool>(service_.platform_.worker, [&reader, point, folder](core::JobControl&) {
            return reader.removeLeftovers(point, folder);
          })).listen([this](bool removed) {
    if (removed) {
      // With leftover_ cleared, finish() does not add its sentence about a hidden file. If nothing
      // was removed it stays set, and the unmounting goes ahead all the same.
      leftover_.reset();
      outcome_.message += " The incomplete copy was removed from the card.";
    }
    unmount(AddFileService::kUnmountTries, [this] { undoFileTransfer(); });
  });
}

void AddFileRun::undoFileTransfer() {
  if (!entered_) return finish();
  // The request to leave waits for an initialized device. When the device is back in time the
  // method starts over from the check of entered_; otherwise the outcome records the mode as still
  // on.
  if (!service_.initialization_.isInitialized().value()) {
    return waitForDevice(
        AddFileService::kDeviceLimit, [this] { undoFileTransfer(); },
        [this] {
          outcome_.stillInFileTransferMode = true;
          finish();
        });
  }
  show(AddFileStep::undoing);
  work_ = service_.fileTransfer_.send(false).first().listen([this](bool confirmed) {
    entered_ = !confirmed;
    if (!confirmed) {
      outcome_.stillInFileTransferMode = true;
      outcome_.advice += " The Mirel is still in file transfer mode: press the \"Exit File Transfer Mode\" button.";
    }
    // Finishes without waiting for the device to come back, since an undone run asks nothing more
    // of it.
    finish();
  });
}

void AddFileRun::finish() {
  // Keeps a second arrival from publishing the outcome or calling the service again.
  if (progress_.value().step == AddFileStep::finished) return;
  timer_.cancel();
  std::error_code ignored;
  // converted_ is empty when the run ended before convert(). With the error_code form, a file that
  // cannot be removed does not stop the run from finishing.
  if (!converted_.empty()) std::filesystem::remove(converted_, ignored);
  if (leftover_ && outcome_.failure == AddFileFailure::deviceGone) {
    outcome_.message += " The incomplete copy is a hidden file the Mirel does not list; the editor removes it the next "
                        "time it adds a sound to " + padText(request_.pad) + ".";
  }
  log(outcome_.added ? "done: " + outcome_.message : "ended: " + outcome_.message);
  AddFileProgress last = progress_.value();
  last.step = AddFileStep::finished;
  last.fraction.reset();
  last.canCancel = false;
  last.cardName = cardName_;
  // Copied only now, after the last addition to the message, so observers get the complete text.
  last.outcome = outcome_;
  progress_.add(last);
  // Comes last, since the service gives up its reference to the run, on a later turn, and the run
  // may not exist after that.
  service_.finished(this);
}

}  // namespace providers
