#include "AppleRemoteSupport/AppleRemoteTouchSession.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Where a touch record keeps what is read of it.
constexpr std::size_t kStateOffset = 20;
constexpr std::size_t kIdentifierOffset = 24;
constexpr std::size_t kNormalizedXOffset = 32;
constexpr std::size_t kNormalizedYOffset = 36;
constexpr std::size_t kSizeOffset = 48;

template <class T>
T touchField(const unsigned char* record, std::size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

void detachDevices(LRQAppleRemoteTouchSession& session) {
  for (std::size_t slot = 0; slot < session.deviceCount; ++slot) {
    void* const device = session.devices[slot];
    if (device == nullptr) {
      continue;
    }
    // Unregistered first, so that no later frame reaches a released device.
    session.functions.unregisterFrameCallback(device, LRQAppleRemoteTouchFrame);
    session.functions.stopDevice(device);
    session.functions.releaseDevice(device);
    session.devices[slot] = nullptr;
    session.deviceIdentifiers[slot] = 0;
  }
  session.deviceCount = 0;
}

}  // namespace

extern "C" void LRQAppleRemoteTouchFrame(void* device, const void* touches, int32_t touchCount,
                                         double, int32_t, void* reference) {
  auto* const session = static_cast<LRQAppleRemoteTouchSession*>(reference);
  if (session == nullptr || session->callback == nullptr) {
    return;
  }
  LRQAppleRemoteTouchContact contacts[LRQAppleRemoteTouchMaximumContacts];
  int32_t count = 0;
  const auto* const records = static_cast<const unsigned char*>(touches);
  for (int32_t index = 0;
       records != nullptr && index < touchCount && count < LRQAppleRemoteTouchMaximumContacts;
       ++index) {
    const unsigned char* const record =
        records + static_cast<std::size_t>(index) * LRQAppleRemoteTouchRecordSize;
    const auto state = touchField<std::int32_t>(record, kStateOffset);
    if (state != 3 && state != 4) {
      continue;
    }
    const auto size = static_cast<double>(touchField<float>(record, kSizeOffset));
    contacts[count++] = LRQAppleRemoteTouchContact{
        touchField<std::int32_t>(record, kIdentifierOffset),
        static_cast<double>(touchField<float>(record, kNormalizedXOffset)),
        static_cast<double>(touchField<float>(record, kNormalizedYOffset)), size, size > 0};
  }
  std::uint64_t identifier = 0;
  for (std::size_t slot = 0; slot < session->deviceCount; ++slot) {
    if (session->devices[slot] != nullptr && session->devices[slot] == device) {
      identifier = session->deviceIdentifiers[slot];
      break;
    }
  }
  session->callback(contacts, count, identifier, session->userData);
}

extern "C" void LRQAppleRemoteTouchSessionStop(LRQAppleRemoteTouchSession* session) {
  if (session != nullptr) {
    detachDevices(*session);
  }
}

extern "C" void LRQAppleRemoteTouchSessionDestroy(LRQAppleRemoteTouchSession* session) {
  if (session == nullptr) {
    return;
  }
  detachDevices(*session);
  if (session->libraryHandle != nullptr) {
    ::dlclose(session->libraryHandle);
  }
  std::free(session);
}
