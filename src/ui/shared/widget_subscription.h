#pragma once

#include <QObject>
#include <string>
#include <utility>

#include "core/log.h"
#include "core/log_failure.h"
#include "core/stream.h"

namespace ui {

// Ties a stream subscription to a widget's life: a child QObject of the owner holds the
// subscription and cancels it when it is destroyed, which happens when the owner is. So
// nothing is delivered to a widget that is gone, and no widget keeps its own subscription
// members. Delete the returned object to stop listening earlier. UI thread only.
class WidgetSubscription final : public QObject {
 public:
  WidgetSubscription(QObject* owner, core::Subscription subscription)
      : QObject(owner), subscription_(std::move(subscription)) {}
  ~WidgetSubscription() override { subscription_.cancel(); }

  bool active() const { return subscription_.active(); }

 private:
  core::Subscription subscription_;
};

// Listens to `stream` for as long as `owner` lives; `onValue` runs on the loop for every
// value. A stream error goes to the developer log as "<what> failed: <message>", so
// `what` names the source ("Listening to the aux send points"). The returned object
// belongs to `owner`.
template <class T, class OnValue>
WidgetSubscription* listen(QObject* owner, const core::Stream<T>& stream, std::string what, OnValue onValue) {
  return new WidgetSubscription(owner, stream.listen(std::move(onValue), core::logFailure(std::move(what))));
}

}  // namespace ui
