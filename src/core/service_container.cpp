/*
 * Builds services on demand by recursion: a factory may re-enter getOrCreate() for its
 * dependencies before its own service is stored.
 */
#include "core/service_container.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {
[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "ServiceContainer: %s: %s\n", what, name);
  std::abort();
}
}  // namespace

ServiceContainer::~ServiceContainer() {
  for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) instances_.erase(*it);
}

void* ServiceContainer::getOrCreate(std::type_index type, const char* name) {
  if (auto it = instances_.find(type); it != instances_.end()) return it->second.get();
  // If A needs B and B needs A, the stack holds A, B when A is requested again, which ends the
  // endless recursion.
  if (std::find(underConstruction_.begin(), underConstruction_.end(), type) != underConstruction_.end())
    fail("service depends on itself", name);
  auto factory = factories_.find(type);
  if (factory == factories_.end()) fail("no factory registered for service", name);

  underConstruction_.push_back(type);
  std::shared_ptr<void> instance = factory->second(*this);
  underConstruction_.pop_back();

  void* raw = instance.get();
  instances_.emplace(type, std::move(instance));
  // Recorded after the factory returns, so a dependency B precedes its user A and the destructor
  // releases A first.
  creationOrder_.push_back(type);
  return raw;
}

}  // namespace core
