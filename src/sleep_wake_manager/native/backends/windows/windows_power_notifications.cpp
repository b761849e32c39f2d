#include "sleep_wake_manager/native/backends/windows/windows_power_notifications.h"

// The only file of the plug-in that includes the Windows headers.
#include <windows.h>

#include <atomic>
#include <cstdint>

// The suspend/resume registration of powrprof is not declared by the cross
// compiler's headers; these declarations follow the Windows API reference
// (powerbase.h and powrprof.h).
extern "C" {
DWORD WINAPI PowerRegisterSuspendResumeNotification(DWORD Flags, HANDLE Recipient, PHPOWERNOTIFY RegistrationHandle);
DWORD WINAPI PowerUnregisterSuspendResumeNotification(HPOWERNOTIFY RegistrationHandle);
}

namespace sleep_wake_manager {

namespace {

// DEVICE_NOTIFY_CALLBACK: the recipient is a callback, not a window.
constexpr DWORD kDeviceNotifyCallback = 2;

// The recipient of a callback registration (DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS).
using DeviceNotifyCallbackRoutine = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);
struct DeviceNotifySubscribeParameters {
  DeviceNotifyCallbackRoutine callback;
  PVOID context;
};

std::atomic<PowerEventCallback> registeredCallback{nullptr};

// Called by the system on a thread of its own. Always answers success.
ULONG CALLBACK onPowerEvent(PVOID /*context*/, ULONG type, PVOID /*setting*/) {
  if (auto callback = registeredCallback.load()) callback(static_cast<std::uint32_t>(type));
  return ERROR_SUCCESS;
}

// The recipient lives as long as the process: the system may read it at any time
// while a registration exists. Its context is null.
DeviceNotifySubscribeParameters recipient{&onPowerEvent, nullptr};

}  // namespace

std::optional<PowerRegistration> WindowsPowerNotifications::registerSuspendResume(PowerEventCallback callback) {
  if (callback == nullptr) return std::nullopt;
  registeredCallback.store(callback);
  HPOWERNOTIFY handle = nullptr;
  const DWORD status = PowerRegisterSuspendResumeNotification(kDeviceNotifyCallback, &recipient, &handle);
  // A refused registration reports nothing and holds nothing to unregister.
  if (status != ERROR_SUCCESS || handle == nullptr) return std::nullopt;
  return static_cast<PowerRegistration>(reinterpret_cast<std::uintptr_t>(handle));
}

void WindowsPowerNotifications::unregisterSuspendResume(PowerRegistration registration) {
  if (registration == 0) return;
  PowerUnregisterSuspendResumeNotification(reinterpret_cast<HPOWERNOTIFY>(static_cast<std::uintptr_t>(registration)));
}

}  // namespace sleep_wake_manager
