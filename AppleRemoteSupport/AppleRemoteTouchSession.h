#pragma once

// Follows the Siri Remote's touch surface through a multitouch framework loaded at run time:
// plain C records and functions. A touch session holds the opened framework, up to 32 devices
// with their identifiers and the adapter's contact callback; the framework calls
// LRQAppleRemoteTouchFrame once per frame and device, which hands at most 16 touching contacts to
// the callback. The frame function runs on the framework's thread and holds no lock: stop and
// destroy must not overlap a frame still running for the same session.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LRQAppleRemoteTouchMaximumDevices = 32,
  LRQAppleRemoteTouchMaximumContacts = 16,
  // One touch record of a frame, in bytes.
  LRQAppleRemoteTouchRecordSize = 96,
};

typedef struct LRQAppleRemoteTouchContact {
  int32_t identifier;
  double normalizedX;
  double normalizedY;
  double contactSize;
  bool touching;  // contactSize above 0
} LRQAppleRemoteTouchContact;

// The adapter's contact callback: `count` (0 to 16) contacts that live only during the call.
typedef void (*LRQAppleRemoteTouchCallback)(const LRQAppleRemoteTouchContact* contacts,
                                            int32_t count, uint64_t deviceIdentifier,
                                            void* userData);

// The framework's per-device frame callback with a reference value, the shape of
// LRQAppleRemoteTouchFrame.
typedef void (*LRQAppleRemoteTouchFrameFunction)(void* device, const void* touches,
                                                 int32_t touchCount, double timestamp,
                                                 int32_t frameNumber, void* reference);

// What the session calls of the framework and of the devices' reference counting.
typedef struct LRQAppleRemoteTouchFunctions {
  void (*stopDevice)(void* device);
  void (*unregisterFrameCallback)(void* device, LRQAppleRemoteTouchFrameFunction frame);
  void (*releaseDevice)(void* device);
} LRQAppleRemoteTouchFunctions;

typedef struct LRQAppleRemoteTouchSession {
  void* libraryHandle;  // the framework from dlopen, or null; closed by destroy
  void* devices[LRQAppleRemoteTouchMaximumDevices];  // retained references, or null
  uint64_t deviceIdentifiers[LRQAppleRemoteTouchMaximumDevices];
  size_t deviceCount;  // slots in use, from slot 0
  LRQAppleRemoteTouchCallback callback;
  void* userData;
  LRQAppleRemoteTouchFunctions functions;
} LRQAppleRemoteTouchSession;

// Hands the frame's contacts (records in state 3 or 4, at most 16) to the session's callback
// with the device's identifier, or 0 for a device not in the session. Allocates nothing.
void LRQAppleRemoteTouchFrame(void* device, const void* touches, int32_t touchCount,
                              double timestamp, int32_t frameNumber, void* session);

// Detaches and releases every device; the framework, callback and functions stay. Null is
// accepted.
void LRQAppleRemoteTouchSessionStop(LRQAppleRemoteTouchSession* session);

// Detaches every device as stop does, closes the framework and frees the session (allocated with
// malloc). Null is accepted.
void LRQAppleRemoteTouchSessionDestroy(LRQAppleRemoteTouchSession* session);

#ifdef __cplusplus
}
#endif
