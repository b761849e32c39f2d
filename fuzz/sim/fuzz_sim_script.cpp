// mirel-sim's commands as a user writes them: the input is a script (parseScript and
// CommandScheduler with its CommandInterpreter on a Mirel and on a MirelMax, run up to
// an hour of device time), then the same lines typed one by one on standard input.
//
// Checked: a script that does not parse says which line; the stored settings that
// "settings" lists (on the MirelMax) are each accepted again as the arguments of
// "set", as its help promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/control/command_interpreter.h"
#include "sim/control/command_scheduler.h"
#include "sim/control/script.h"
#include "sim/responder/session.h"
#include "support/check.h"

namespace {

using fuzz_support::check;

constexpr sim::Millis kLongestRun = 60 * 60 * 1000;  // an hour of device time
constexpr std::string_view kEndOfSettings = "end of settings";

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Every line "settings" lists is the arguments of a "set" that the device takes. The
// device refuses some settings while it records or has no usable card, so it is
// brought to rest with a usable card first.
void checkSettingsRoundTrip(sim::CommandInterpreter& commands) {
  (void)commands.execute("record stop");
  (void)commands.execute("sd remove");
  (void)commands.execute("sd insert usable");
  const sim::CommandResult listed = commands.execute("settings");
  check(listed.ok, "settings lists");
  for (const std::string& line : linesOf(listed.text)) {
    if (line == kEndOfSettings) continue;
    const sim::CommandResult set = commands.execute("set " + line);
    if (!set.ok) std::fprintf(stderr, "set %s: %s\n", line.c_str(), set.text.c_str());
    check(set.ok, "a listed setting is accepted by set");
  }
}

void run(midi::DeviceType model, std::string_view text) {
  sim::Session session(sim::DeviceConfig{.model = model});
  sim::CommandInterpreter commands(session.device(), session.responder());
  std::ostringstream out;
  sim::CommandScheduler scheduler(session.responder(), commands, out);

  std::string error;
  const auto script = sim::parseScript(text, error);
  if (!script) {
    check(error.rfind("line ", 0) == 0, "a script error names its line");
  } else {
    const sim::Millis end = script->empty() ? 0 : std::min(script->back().at, kLongestRun);
    scheduler.setScript(*script);
    scheduler.advanceTo(end);
  }
  for (const std::string& line : linesOf(text)) {
    if (!scheduler.typed(line)) break;
    scheduler.advanceTo(std::min(session.responder().now() + 100, kLongestRun));
  }
  // On the model with every setting only: the check costs more than the run.
  if (model == midi::DeviceType::mirelMax && !scheduler.stopped()) checkSettingsRoundTrip(commands);
  session.takeSent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  run(midi::DeviceType::mirel, text);
  run(midi::DeviceType::mirelMax, text);
  return 0;
}
