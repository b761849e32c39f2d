#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "episode.h"

namespace {

// MIREL_EPISODE_LOG=1 adds the editor's log to a failure's report.
// MIREL_EPISODES sets how many episodes run (300 by default, 30 under ThreadSanitizer),
// MIREL_EPISODE_SEED the first seed (1): a failing seed replays alone with
//   MIREL_EPISODE_SEED=<seed> MIREL_EPISODES=1 build/default/bin/providers_episode_tests
std::uint32_t fromEnvironment(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// An episode runs on one thread in virtual time, so ThreadSanitizer has little to look at
// in it, while it makes each episode twenty times slower (300 took ten minutes of CI).
#if defined(__SANITIZE_THREAD__)
constexpr std::uint32_t kDefaultEpisodes = 30;
#else
constexpr std::uint32_t kDefaultEpisodes = 300;
#endif

TEST(Episodes, AfterEveryEpisodeTheEditorMirrorsTheDeviceAndLeavesNothingRunning) {
  const std::uint32_t first = fromEnvironment("MIREL_EPISODE_SEED", 1);
  const std::uint32_t count = fromEnvironment("MIREL_EPISODES", kDefaultEpisodes);
  int replugs = 0;
  for (std::uint32_t seed = first; seed < first + count; ++seed) {
    const episodes::Outcome outcome = episodes::runEpisode(seed);
    if (outcome.neededReplug) {
      ++replugs;
      if (std::getenv("MIREL_EPISODE_LOG")) std::printf("seed %u needed a replug\n", seed);
    }
    if (outcome.problems.empty()) continue;
    std::string report;
    for (const auto& p : outcome.problems) report += "  " + p + "\n";
    report += "steps:\n";
    for (const auto& s : outcome.steps) report += "  " + s + "\n";
    if (std::getenv("MIREL_EPISODE_LOG")) {
      report += "log:\n";
      for (std::size_t i = 0; i < outcome.log.size(); ++i) report += "  " + std::to_string(i) + " " + outcome.log[i] + "\n";
    }
    ADD_FAILURE() << "episode with seed " << seed << " failed (replay: MIREL_EPISODE_SEED=" << seed
                  << " MIREL_EPISODES=1):\n"
                  << report;
  }
  std::printf("%u episodes from seed %u; %d ended uninitialized until the device was replugged\n", count, first,
              replugs);
}

}  // namespace
