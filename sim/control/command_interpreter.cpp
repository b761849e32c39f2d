/*
 * Turns one typed or scripted line into one action on the device or its responder, and into a text
 * for the user. The line is split into words, the first word picks a branch, and that branch
 * checks the number and form of its arguments before it changes anything. Limits that the branch
 * does not check itself are left to the device, whose refusal comes back as the failure text.
 * Setting names pass through one lookup shared by "set" and "settings". The help text is partly
 * built from the settings table, and the listing of stored values is written in the syntax that
 * "set" reads back.
 */
#include "sim/control/command_interpreter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "models/parameter/parameter_type.h"

namespace sim {
namespace {

using parameter::ParameterType;

// The words after "set <setting> <value>" in the reference, wrapped: the stored settings
// of one value, the MirelMax's apart.
std::string settingWords() {
  // Each entry is the smallest piece the wrapping below can move to a new line, so text added here
  // must be split at its spaces.
  std::vector<std::string> words{"change", "a", "setting", "on", "the", "device;", "the", "device", "reports",
                                 "it.", "The", "settings:"};
  // Called once for the settings of every model and once for the MirelMax's own. Settings with
  // channels are left out because kReferenceRest lists them with their channel forms.
  const auto add = [&](bool maxOnly) {
    for (const SettingInfo& info : allSettings()) {
      if (!info.stored || info.channels != 0 || info.mirelMaxOnly != maxOnly) continue;
      words.emplace_back(info.type.name());
      if (info.type == ParameterType::usbAudioIFMode) {
        for (const char* word : {"(the", "USB", "ports", "then", "restart", "for", "about", "2", "s)"})
          words.emplace_back(word);
      }
    }
  };
  add(false);
  // The comma is glued to the last word of the first group, whatever that is, so the wrapping
  // cannot push it to the start of a line.
  words.back() += ',';
  for (const char* word : {"and", "on", "a", "MirelMax"}) words.emplace_back(word);
  add(true);
  // The same column at which the descriptions in kReferenceRest start; changing one without the
  // other breaks the alignment of the help.
  constexpr std::size_t kColumn = 37;
  constexpr std::size_t kWidth = 88;
  std::string text = "  set <setting> <value>";
  // The syntax takes 23 characters, so 14 spaces follow. It must stay shorter than kColumn, since
  // the subtraction is unsigned and would wrap round.
  text.append(kColumn - text.size(), ' ');
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The 1 is the space before the word. On a line of 80 characters a word of 7 still fits (80 +
    // 1 + 7 = 88), and one of 8 moves to the next line. The first word is exempt, as it stands
    // directly at the column.
    if (i > 0 && text.size() - lineStart + 1 + words[i].size() > kWidth) {
      text += '\n';
      // Taken after the line break is added, so the break does not count towards the new line's
      // width.
      lineStart = text.size();
      text.append(kColumn, ' ');
    } else if (i > 0) {
      text += ' ';
    }
    text += words[i];
  }
  return text + '\n';
}

constexpr std::string_view kReferenceStart = "Commands (from standard input or a --script file, one a line):\n";
// Follows directly on the generated "set" entry, so it begins with the forms that entry leaves
// out. It is wrapped by hand and nothing ties it to execute(): a changed command has to be changed
// here too.
constexpr std::string_view kReferenceRest =
    R"COMMANDS(  set <setting> <channel> <value>    soundPadPlayMode|playMode <pad>,
                                     soundPadLevel|level <pad>, midiClockSyncEnable
                                     <channel> (MirelMax)
  set efxParam <position 0-9> <value> [change]
                                     an effect parameter, reported as advanced patch
                                     data, or as a parameter change with "change"
  set auxPrePost <bus 0-2> <channel> pre|post [change]
                                     an aux send point, reported the same two ways
  set soundPadMidiNote <pad> <note 0-127|none>
                                     a pad's MIDI note
  set midiCCNumber <position> <number 0-127>
                                     an entry of the MIDI CC map
  set soundPadAssignFileName <pad> <file index|none>
                                     the file a pad plays
  press <pad> | release <pad>        the pad's play button
  error <code>                       show a device error (3, 6 and 14 are questions)
  sd insert [usable|invalid|protected] | sd remove | sd tests pass|fail
                                     put an SD card in (usable, invalid or write
                                     protected) or take it out; how the SD card tests end
  record start | record stop         start or stop recording on the device
  firmware <4 characters>            the identity reply's version (an old one: 0110)
  unplug | replug                    the USB cable: the ports go and come back (with
                                     --connect the port stays; the device stops answering
                                     and listening, then answers again)
  fault silent on|off                stop answering (and listening) / answer again
  fault identity-from <n>            answer identity requests only from attempt n on
  fault delay <ms>                   every message leaves <ms> later
  fault drop-every <n>               every nth message is lost (0: none)
  fault garbage none|bytes|short|sysex
                                     stray bytes, short messages or an unterminated
                                     SysEx before every message
  fault foreign-identity on|off      answer identity requests as another maker
  fault off                          all faults off, and the firmware of the start back
  send unterminated                  send the start of a message without its end
  send <hex bytes>                   send bytes as they are ("send 90 3C 64")
  settings [<setting>]               the stored settings (or one setting's values), one per
                                     line, each written as the arguments of the set command
                                     that sets it ("midiChannel 0", "soundPadLevel 3 49",
                                     "auxPrePost 1 3 post", "soundPadMidiNote 2 none"),
                                     then the line "end of settings"
  status | files [<pad>]             the device's state; the files on the card, of every
                                     pad or of one
  help | quit                        this list; the end of the simulator
)COMMANDS";

// Splits at white space only; there is no quoting. A # counts only at the start of a word: "press
// 0 #x" gives two words, while "a#b" stays one word.
std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  std::string t;
  while (in >> t && t.front() != '#') out.push_back(t);  // a # starts a comment
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Accepts the text only when all of it is a number: "12x", "+5", "0x90" and a value too large for
// an int give nothing, while "-5" is read as a number. Callers therefore check for negative values
// where they matter.
std::optional<int> number(const std::string& text, int base = 10) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Ignores case, so "Level" and "LEVEL" both find soundPadLevel. The short names are tried first
// and must be written in lower case in the table, because they are compared with the lowered word.
std::optional<ParameterType> settingNamed(const std::string& name) {
  static const std::vector<std::pair<std::string, ParameterType>> kAliases{
      {"efx", ParameterType::efxParam},           {"aux", ParameterType::auxPrePost},
      {"note", ParameterType::soundPadMidiNote},  {"cc", ParameterType::midiCCNumber},
      {"assign", ParameterType::soundPadAssignFileName}, {"level", ParameterType::soundPadLevel},
      {"playmode", ParameterType::soundPadPlayMode}};
  const std::string wanted = lower(name);
  for (const auto& [alias, type] : kAliases) {
    if (alias == wanted) return type;
  }
  for (const ParameterType type : ParameterType::values()) {
    if (lower(std::string(type.name())) == wanted) return type;
  }
  return std::nullopt;
}

CommandResult done(std::string text = "ok") { return {true, std::move(text)}; }
CommandResult fail(std::string text) { return {false, std::move(text)}; }
// An ActionError that holds a text means the device refused, and the text becomes the answer; an
// empty one means "ok".
CommandResult outcome(const ActionError& error) { return error ? fail(*error) : done(); }

std::optional<bool> onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

// Decimal gigabytes with three significant digits: 31914983424 bytes give "31.9 GB".
std::string gb(std::uint64_t bytes) {
  std::ostringstream out;
  out.precision(3);
  out << static_cast<double>(bytes) / 1e9 << " GB";
  return out.str();
}

std::string describe(const AudioFile& f) {
  std::ostringstream out;
  out << f.name << "  (" << f.sampleRate << " Hz, " << f.bitsPerSample << (f.floatingPoint ? "-bit float, " : "-bit, ")
      << f.channels << " ch, " << f.lengthMs << " ms";
  // A code of 0 means there is nothing to warn of, so the remark is left out.
  if (const int code = errorCodeOf(problemOf(f))) out << "; assigning it raises error " << code;
  out << ")";
  return out.str();
}

// Closes each successful "settings" answer, so that a program reading the output knows where the
// list ends.
constexpr std::string_view kEndOfSettings = "end of settings";

// One stored value as the arguments of the set command that sets it.
struct SettingLine {
  // Kept beside the text so that "settings <setting>" can pick its lines without parsing them.
  ParameterType type;
  std::string text;
};

// Every value the device stores, in the order of the settings table, then the effect
// parameters, aux send points, MIDI CC numbers, pads' notes and pads' files.
std::vector<SettingLine> settingLines(const Device& device) {
  std::vector<SettingLine> out;
  // Puts the setting's full name before the arguments, never a short name such as "level", so a
  // line reads the same however the setting was asked for.
  const auto add = [&](ParameterType type, std::initializer_list<std::string> words) {
    std::string text(type.name());
    for (const auto& word : words) text += " " + word;
    out.push_back({type, std::move(text)});
  };
  using std::to_string;
  for (const SettingInfo& info : allSettings()) {
    // The table covers all models; a setting that this device's model lacks must be skipped before
    // its value is asked for.
    if (!info.stored || !findSetting(info.type, device.model())) continue;
    // A setting without channels gives one line, such as "midiChannel 0", and the loop below then
    // does not run. One with channels gives a line per channel, with the channel first:
    // "soundPadLevel 3 49".
    if (info.channels == 0) add(info.type, {to_string(device.setting(info.type))});
    for (int ch = 0; ch < info.channels; ++ch) {
      add(info.type, {to_string(ch), to_string(device.setting(info.type, ch))});
    }
  }
  const auto& efx = device.efxParams();
  for (std::size_t position = 0; position < efx.size(); ++position) {
    add(ParameterType::efxParam, {to_string(position), to_string(efx[position])});
  }
  for (int bus = 0; bus < kAuxBusCount; ++bus) {
    const auto& states = device.auxPrePost()[static_cast<std::size_t>(bus)];
    for (std::size_t ch = 0; ch < states.size(); ++ch) {
      add(ParameterType::auxPrePost, {to_string(bus), to_string(ch), states[ch] == 1 ? "post" : "pre"});
    }
  }
  const auto& numbers = device.midiCcNumbers();
  for (std::size_t position = 0; position < numbers.size(); ++position) {
    add(ParameterType::midiCCNumber, {to_string(position), to_string(numbers[position])});
  }
  for (int pad = 0; pad < kPadCount; ++pad) {
    const MidiNote note = device.midiNotes()[static_cast<std::size_t>(pad)];
    add(ParameterType::soundPadMidiNote, {to_string(pad), note.notMapped ? "none" : to_string(note.note)});
  }
  for (int pad = 0; pad < kPadCount; ++pad) {
    // The index counts within the pad's own file list, the same number that "files" prints and
    // "set soundPadAssignFileName" takes.
    const auto index = device.assignedIndex(pad);
    add(ParameterType::soundPadAssignFileName, {to_string(pad), index ? to_string(*index) : "none"});
  }
  return out;
}

}  // namespace

std::string_view CommandInterpreter::reference() {
  // Built on the first call and kept until the program ends, so the returned view stays valid for
  // callers.
  static const std::string text = std::string(kReferenceStart) + settingWords() + std::string(kReferenceRest);
  return text;
}

CommandResult CommandInterpreter::execute(std::string_view line) {
  const auto t = tokens(line);
  // A blank line or one with only a comment succeeds with an empty text. The check must come
  // before t[0] is read.
  if (t.empty()) return done("");
  const std::string& verb = t[0];
  // A missing word and a word that is no number both give nothing, so one test of arg(i) covers
  // both cases.
  const auto arg = [&](std::size_t i) -> std::optional<int> {
    return i < t.size() ? number(t[i]) : std::nullopt;
  };

  if (verb == "help") return done(std::string(reference()));
  if (verb == "quit" || verb == "exit") return {true, "bye", true};

  if (verb == "set") {
    if (t.size() < 3) return fail("set <setting> [<channel>] <value>");
    const auto type = settingNamed(t[1]);
    if (!type) return fail("no setting called " + t[1]);
    // Only the effect parameters and aux send points have two ways to be reported.
    const bool twoReports = *type == ParameterType::efxParam || *type == ParameterType::auxPrePost;
    // For other settings a final "change" stays an ordinary word: "set level 3 49 change" then has
    // five words and is refused.
    const bool asChange = twoReports && t.back() == "change";
    const Report report = asChange ? Report::parameterChange : Report::advPatchData;
    // "set efx 3 64 change" has five words, of which four count, so both ways of reporting share
    // the same length check below.
    const std::size_t words = t.size() - (asChange ? 1 : 0);  // a mistyped word is never ignored
    if (*type == ParameterType::efxParam) {
      if (words != 4 || !arg(2) || !arg(3)) return fail("set efxParam <position 0-9> <value> [change]");
      return outcome(device_.setEfxParamOnDevice(*arg(2), *arg(3), report));
    }
    if (*type == ParameterType::auxPrePost) {
      if (words != 5 || !arg(2) || !arg(3)) return fail("set auxPrePost <bus> <channel> pre|post [change]");
      // The raw number is accepted beside the words, with pre as 0 and post as 1. "set aux 1 3
      // post" thus sets bus 1, channel 3 to state 1.
      const std::optional<int> state = t[4] == "pre" ? 0 : t[4] == "post" ? 1 : number(t[4]);
      if (!state) return fail("an aux send point is pre or post");
      return outcome(device_.setAuxPrePostOnDevice(*arg(2), *arg(3), *state, report));
    }
    if (*type == ParameterType::soundPadMidiNote) {
      // The word count is tested first, because t[3] may only be read when it exists. "none" has
      // to be let through separately, as it is no number.
      if (words != 4 || !arg(2) || (t[3] != "none" && !arg(3))) return fail("set soundPadMidiNote <pad> <note|none>");
      // No value stands for "none": the pad then has no note.
      return outcome(device_.setMidiNoteOnDevice(*arg(2), t[3] == "none" ? std::nullopt : arg(3)));
    }
    if (*type == ParameterType::midiCCNumber) {
      if (words != 4 || !arg(2) || !arg(3)) return fail("set midiCCNumber <position> <number>");
      return outcome(device_.setMidiCcNumberOnDevice(*arg(2), *arg(3)));
    }
    if (*type == ParameterType::soundPadAssignFileName) {
      if (words != 4 || !arg(2) || (t[3] != "none" && !arg(3))) {
        return fail("set soundPadAssignFileName <pad> <file index|none>");
      }
      return outcome(device_.assignFileOnDevice(*arg(2), t[3] == "none" ? std::nullopt : arg(3)));
    }
    // The word count decides what the first number means: in "set midiChannel 5" it is the value,
    // in "set level 3 49" it is the channel. Whether the setting takes a channel at all is left to
    // the device.
    if (words == 3) {
      if (!arg(2)) return fail("the value must be a number");
      return outcome(device_.set(*type, std::nullopt, *arg(2)));
    }
    if (words != 4) return fail("set <setting> [<channel>] <value>");
    if (!arg(2) || !arg(3)) return fail("the channel and the value must be numbers");
    return outcome(device_.set(*type, arg(2), *arg(3)));
  }

  if (verb == "press" || verb == "release") {
    if (t.size() != 2 || !arg(1)) return fail(verb + " <pad 0-3>");
    return outcome(verb == "press" ? device_.pressPad(*arg(1)) : device_.releasePad(*arg(1)));
  }
  if (verb == "error") {
    // The range is checked here because the call below gives no result that could be passed on as
    // a refusal.
    if (t.size() != 2 || !arg(1) || *arg(1) < 0 || *arg(1) > 127) return fail("error <code 0-127>");
    device_.raiseError(*arg(1));
    return done();
  }
  if (verb == "sd") {
    constexpr std::string_view kSdUsage = "sd insert [usable|invalid|protected] | sd remove | sd tests pass|fail";
    if (t.size() == 2 && t[1] == "remove") return outcome(device_.removeCard());
    // "sd insert" alone means a usable card. An unknown kind matches none of the cases and falls
    // through to the usage text at the end of this block.
    if ((t.size() == 2 || t.size() == 3) && t[1] == "insert") {
      const std::string kind = t.size() > 2 ? t[2] : "usable";
      if (kind == "usable") return outcome(device_.insertCard(CardKind::usable));
      if (kind == "invalid") return outcome(device_.insertCard(CardKind::invalid));
      if (kind == "protected") return outcome(device_.insertCard(CardKind::writeProtected));
    }
    if (t.size() == 3 && t[1] == "tests" && (t[2] == "pass" || t[2] == "fail")) {
      device_.setTestsPass(t[2] == "pass");
      return done();
    }
    return fail(std::string(kSdUsage));
  }
  if (verb == "record") {
    if (t.size() != 2 || (t[1] != "start" && t[1] != "stop")) return fail("record start|stop");
    return outcome(t[1] == "start" ? device_.startRecording() : device_.stopRecording());
  }
  if (verb == "firmware") {
    // Exactly four printable ASCII characters; the range also shuts out the bytes of accented
    // letters and other non-ASCII text.
    if (t.size() != 2 || t[1].size() != 4 ||
        !std::all_of(t[1].begin(), t[1].end(), [](char c) { return c > 0x20 && c < 0x7F; })) {
      return fail("firmware <4 ASCII characters>, such as 0111");
    }
    device_.setFirmware(t[1]);
    return done();
  }
  // Checked for both verbs before either acts, so "unplug 5" leaves the ports as they are.
  if ((verb == "unplug" || verb == "replug") && t.size() != 1) return fail(verb + " (no arguments)");
  if (verb == "unplug") {
    responder_.unplug();
    return done();
  }
  if (verb == "replug") {
    responder_.replug();
    return done();
  }

  if (verb == "fault") {
    if (t.size() < 2) return fail("fault <kind> <value> | fault off (see help)");
    // A reference to the responder's own faults: each assignment below takes effect there at once,
    // and faults not named in the command keep their values.
    Faults& f = responder_.faults();
    const std::string& what = t[1];
    if (what == "off" && t.size() == 2) {
      // Also undoes an earlier "firmware" command, since the version of the start is put back with
      // the faults.
      f = Faults{};
      device_.setFirmware(startFirmware_);
      return done();
    }
    if (t.size() != 3) return fail("fault <kind> <value> | fault off (see help)");
    if (what == "silent" || what == "foreign-identity") {
      const auto on = onOff(t[2]);
      if (!on) return fail("fault " + what + " on|off");
      (what == "silent" ? f.silent : f.foreignIdentity) = *on;
      return done();
    }
    if (what == "identity-from" || what == "delay" || what == "drop-every") {
      // Zero is allowed, as "fault drop-every 0" is how dropping is turned off again.
      if (!arg(2) || *arg(2) < 0) return fail("fault " + what + " <number ≥ 0>");
      if (what == "identity-from") {
        f.identityFromAttempt = *arg(2);
        responder_.countIdentityRequestsAfresh();  // attempts count from this command on
      }
      if (what == "delay") f.replyDelayMs = *arg(2);
      if (what == "drop-every") f.dropEvery = *arg(2);
      return done();
    }
    if (what == "garbage") {
      if (t[2] == "none") f.garbage = Garbage::none;
      else if (t[2] == "bytes") f.garbage = Garbage::strayBytes;
      else if (t[2] == "short") f.garbage = Garbage::shortMessages;
      else if (t[2] == "sysex") f.garbage = Garbage::unterminatedSysEx;
      else return fail("fault garbage none|bytes|short|sysex");
      return done();
    }
    return fail("no fault called " + what);
  }

  if (verb == "send") {
    if (t.size() < 2) return fail("send unterminated | send <hex bytes>, such as send 90 3C 64");
    if (t[1] == "unterminated" && t.size() == 2) {
      responder_.sendUnterminatedSysEx();
      return done();
    }
    // Collected in full before anything is sent, so a mistake in the last byte means that none of
    // them leaves. "send 90 3C 64" gives 144, 60 and 100.
    midi::Message bytes;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const auto b = number(t[i], 16);
      // The length test refuses forms such as "090", whose value would fit in a byte but which is
      // not written as one.
      if (!b || *b < 0 || *b > 0xFF || t[i].size() > 2) return fail("send <hex bytes>, such as send 90 3C 64");
      bytes.push_back(*b);
    }
    responder_.sendRaw(bytes);
    return done();
  }

  if (verb == "settings") {
    if (t.size() > 2) return fail("settings [<setting>]");
    // Stays empty for a plain "settings", which lets every line through.
    std::optional<ParameterType> only;
    if (t.size() == 2) {
      only = settingNamed(t[1]);
      if (!only) return fail("no setting called " + t[1]);
    }
    std::string text;
    for (const auto& [type, entry] : settingLines(device_)) {
      if (!only || type == *only) text += entry + "\n";
    }
    // The name is known but gave no line: this model lacks the setting or does not store it. That
    // is reported as a failure, so it cannot be mistaken for an empty list.
    if (only && text.empty()) return fail("the " + std::string(device_.model().name()) + " stores no " + t[1]);
    return done(text + std::string(kEndOfSettings));
  }

  if (verb == "files") {
    if (t.size() > 2 || (t.size() == 2 && (!arg(1) || *arg(1) < 0 || *arg(1) >= kPadCount))) {
      return fail("files [<pad 0-3>]");
    }
    std::ostringstream out;
    for (int pad = 0; pad < kPadCount; ++pad) {
      // Skips the other pads when one was asked for. The argument was checked against kPadCount
      // above, so exactly one pad remains.
      if (t.size() > 1 && arg(1) != pad) continue;
      const auto files = device_.files(pad);
      // Pads count from 0 but their folders from 1: pad 0 has its files in SOUND_PAD/PAD1.
      out << "pad " << pad << " (SOUND_PAD/PAD" << pad + 1 << "): " << files.size() << " files\n";
      for (std::size_t i = 0; i < files.size(); ++i) {
        // The star marks the file assigned to the pad. With no file assigned the comparison is
        // false for every index.
        out << (device_.assignedIndex(pad) == static_cast<int>(i) ? " *" : "  ") << i << " " << describe(files[i]) << "\n";
      }
    }
    std::string text = out.str();
    // Drops the final line break, so the text ends like the other answers, without one.
    if (!text.empty()) text.pop_back();
    return done(text);
  }

  if (verb == "status") {
    if (t.size() != 1) return fail("status (no arguments)");
    std::ostringstream out;
    out << device_.model().name() << ", firmware " << device_.firmware() << ", ports "
        << (responder_.portsPresent() ? "present" : "gone") << "\n";
    const SdCardStatus sd = device_.sdCard();
    out << "SD card: ";
    // Only status 1 has sizes and a remaining time to show; 2 is reported as invalid and any other
    // value as no card.
    if (sd.status == 1) {
      out << gb(sd.usedBytes) << " of " << gb(sd.totalBytes) << " used, " << sd.hours << "h " << sd.minutes << "m "
          << sd.seconds << "s left";
    } else {
      out << (sd.status == 2 ? "invalid" : "none");
    }
    out << (device_.recording() ? ", recording" : "") << (device_.testRunning() ? ", test running" : "")
        << (device_.setting(ParameterType::sdCardReaderMode) == 1 ? ", file transfer mode" : "") << "\n";
    static constexpr const char* kModes[] = {"one-shot", "loop", "hold"};
    for (int pad = 0; pad < kPadCount; ++pad) {
      const auto index = device_.assignedIndex(pad);
      // Keeps the index inside the three entries of kModes whatever value the device holds.
      const int mode = std::clamp(device_.setting(ParameterType::soundPadPlayMode, pad), 0, 2);
      const MidiNote note = device_.midiNotes()[static_cast<std::size_t>(pad)];
      out << "pad " << pad << ": " << (index ? device_.files(pad)[static_cast<std::size_t>(*index)].name : "(no file)")
          << ", " << kModes[mode] << ", level " << device_.setting(ParameterType::soundPadLevel, pad) << ", note "
          << (note.notMapped ? std::string("none") : std::to_string(note.note))
          << (device_.padPlaying(pad) ? ", playing" : "") << "\n";
    }
    // This line appears only while the device waits for an answer; the other lines of the status
    // are always there.
    if (const auto q = device_.pendingQuestion()) out << "waiting for the answer to question " << *q << "\n";
    const Faults& f = responder_.faults();
    // Uses the same words for the garbage kinds as the "fault garbage" command, so a state shown
    // here can be typed back.
    out << "faults: silent " << (f.silent ? "on" : "off") << ", identity from attempt " << f.identityFromAttempt
        << ", delay " << f.replyDelayMs << " ms, drop every " << f.dropEvery << ", garbage "
        << (f.garbage == Garbage::none ? "none" : f.garbage == Garbage::strayBytes ? "bytes"
                                                : f.garbage == Garbage::shortMessages ? "short" : "sysex")
        << ", foreign identity " << (f.foreignIdentity ? "on" : "off") << "\n";
    out << "keep-alives received: " << device_.keepAliveCount();
    return done(out.str());
  }

  // Repeats the whole line as given, not just the verb, so that a failing line of a script can be
  // recognised.
  return fail("unknown command \"" + std::string(line) + "\" (try help)");
}

}  // namespace sim
