/*
 * Checks that the container builds services on demand, one instance per type with its dependencies
 * first, and destroys them in reverse order. The test services write their names into two global
 * lists, which the tests compare with the expected order. These lists outlive every container, so
 * they are cleared before a test relies on them.
 */
#include "core/service_container.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

namespace core {
namespace {

std::vector<std::string> constructed;
std::vector<std::string> destroyed;

struct Named {
  // Records the member because the parameter has already been moved from.
  explicit Named(std::string n) : name(std::move(n)) { constructed.push_back(name); }
  ~Named() { destroyed.push_back(name); }
  std::string name;
};
struct Link : Named {
  Link() : Named("Link") {}
};
struct Messages : Named {
  explicit Messages(Link& l) : Named("Messages"), link(l) {}
  Link& link;
};
struct Lifecycle : Named {
  Lifecycle() : Named("Lifecycle") {}
};
struct Connection : Named {
  Connection(Link& l, Lifecycle&, Messages&) : Named("Connection"), link(l) {}
  Link& link;
};
struct SelfDependent {};

class ServiceContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    constructed.clear();
    destroyed.clear();
    c.provide<Link>();
    c.provide<Messages, Link>();
    c.provide<Lifecycle>();
    // The types after the first are the constructor's parameters, in the same order. That order
    // also decides which dependency is created first.
    c.provide<Connection, Link, Lifecycle, Messages>();
  }
  ServiceContainer c;
};

TEST_F(ServiceContainerTest, NothingIsCreatedBeforeItIsAskedFor) {
  EXPECT_TRUE(constructed.empty());
  EXPECT_FALSE(c.has<Link>());
}

TEST_F(ServiceContainerTest, DependenciesAreCreatedFirstInTheListedOrder) {
  c.get<Connection>();
  // Messages needs Link as well, but Link already exists by then and is not built a second time.
  EXPECT_EQ(constructed, (std::vector<std::string>{"Link", "Lifecycle", "Messages", "Connection"}));
  EXPECT_EQ(c.creationOrder().back(), std::type_index(typeid(Connection)));
}

TEST_F(ServiceContainerTest, EveryRequestGetsTheSameInstanceAndConstructorsRunOnce) {
  Connection& a = c.get<Connection>();
  Connection& b = c.get<Connection>();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(&a.link, &c.get<Link>());
  EXPECT_EQ(constructed.size(), 4u);
}

TEST(ServiceContainerLifetime, ServicesAreDestroyedInReverseOrderOfCreation) {
  constructed.clear();
  destroyed.clear();
  {
    // Lives in its own block so that its destructor has run before the list is checked.
    ServiceContainer c;
    c.provide<Link>([](ServiceContainer&) { return std::make_unique<Link>(); });
    // Messages keeps a reference to Link, so Link has to be destroyed after it.
    c.provide<Messages>([](ServiceContainer& sc) { return std::make_unique<Messages>(sc.get<Link>()); });
    c.get<Messages>();
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Messages", "Link"}));
}

TEST(ServiceContainerDeathTest, MissingFactoryAndSelfDependencyAbortWithAMessage) {
  EXPECT_DEATH(
      {
        ServiceContainer c;
        c.get<Link>();
      },
      "no factory registered");
  EXPECT_DEATH(
      {
        ServiceContainer c;
        c.provide<SelfDependent>([](ServiceContainer& sc) {
          // Asks for the type whose factory is still running, so no instance exists yet. The
          // container has to notice this, or the calls would recurse without end.
          sc.get<SelfDependent>();
          return std::make_unique<SelfDependent>();
        });
        c.get<SelfDependent>();
      },
      "depends on itself");
}

}  // namespace
}  // namespace core
