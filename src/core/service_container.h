#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace core {

// Creates each service once, on its first request, and keeps it for the life of the
// container. A service's creation function asks the container for its dependencies
// (in the order of the service graph) before constructing the service, so
// dependencies of dependencies exist first. Services are destroyed in reverse order
// of creation when the container goes away; nothing observable depends on that.
//
// Use on the loop's thread only.
class ServiceContainer {
 public:
  ServiceContainer() = default;
  ServiceContainer(const ServiceContainer&) = delete;
  ServiceContainer& operator=(const ServiceContainer&) = delete;
  ~ServiceContainer();

  template <class S>
  using Factory = std::function<std::unique_ptr<S>(ServiceContainer&)>;

  // Registers (or replaces, before first use) how S is created.
  template <class S>
  void provide(Factory<S> factory) {
    factories_[std::type_index(typeid(S))] = [factory = std::move(factory)](ServiceContainer& c) {
      std::shared_ptr<S> service = factory(c);
      return std::shared_ptr<void>(std::move(service));
    };
  }

  // Registers S as made from the services Deps, which are fetched (and created when
  // needed) in the order listed: they sit in a braced list, whose elements C++
  // evaluates left to right, unlike function arguments. S's constructor takes them
  // as references in that order.
  template <class S, class... Deps>
  void provide() {
    provide<S>([](ServiceContainer& c) {
      std::tuple<Deps&...> deps{c.get<Deps>()...};
      return std::apply([](Deps&... d) { return std::make_unique<S>(d...); }, deps);
    });
  }

  // Registers an instance created elsewhere (a platform facade, a test double).
  template <class S>
  void provideInstance(std::shared_ptr<S> instance) {
    factories_[std::type_index(typeid(S))] = [instance](ServiceContainer&) { return std::shared_ptr<void>(instance); };
  }

  // The single instance of S, created on first request. Aborts with a message when S
  // has no factory or depends on itself: both are programming errors.
  template <class S>
  S& get() {
    return *static_cast<S*>(getOrCreate(std::type_index(typeid(S)), typeid(S).name()));
  }

  // The services created so far, in the order their constructors finished.
  const std::vector<std::type_index>& creationOrder() const { return creationOrder_; }

  template <class S>
  bool has() const {
    return instances_.count(std::type_index(typeid(S))) > 0;
  }

 private:
  void* getOrCreate(std::type_index type, const char* name);

  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(ServiceContainer&)>> factories_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> instances_;
  std::vector<std::type_index> creationOrder_;
  std::vector<std::type_index> underConstruction_;
};

}  // namespace core
