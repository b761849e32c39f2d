#include "core/subscription.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/subjects.h"
#include "core/virtual_scheduler.h"

namespace core {
namespace {

class SubscriptionBagTest : public ::testing::Test {
 protected:
  VirtualScheduler loop;
  ScopedScheduler use{loop};
};

// A screen keeps every answer it waits for in one bag: the answers that have come
// must not stay there (with what their listeners hold) for the rest of the run.
TEST_F(SubscriptionBagTest, DropsEndedSubscriptionsWhenTheNextOneComes) {
  SubscriptionBag bag;
  auto held = std::make_shared<int>(0);
  bag.add(just(1).listen([held](int) {}));
  loop.runUntilIdle();
  EXPECT_EQ(held.use_count(), 2);  // ended, still kept until the next one comes
  EventSubject<int> waiting;
  bag.add(waiting.stream().listen([held](int) {}));
  EXPECT_EQ(held.use_count(), 2);  // only the one still waiting holds it
  bag.add(just(2).listen([](int) {}));
  EXPECT_TRUE(waiting.hasListeners());  // what is under way is kept
}

}  // namespace
}  // namespace core
