#pragma once

// Tells the user, once per run each, that the settings were reset (their file could not be
// read, or was unreadable and kept aside, so every setting started from its default) or that
// they could not be saved, through the notice centre; and logs every failure of the
// user-defaults storage with its reason. It reads how the application's domain was loaded,
// which happened before it was made, and hears every later failure the backend reports. The
// application owns one, made after the notice centre; main queue only. A file that went bad
// while the settings were held resets nothing (they are kept, and written back where the file
// was kept aside): that is logged only.

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Platform/defaults/DefaultsBackend.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class NoticeCenter;
class TextLookup;

class SettingsStorageNotices final {
 public:
  // Each outlives the object.
  struct Dependencies {
    lumaro::platform::DefaultsBackend& backend;
    // The application's own domain: only its failures are told to the user.
    const lumaro::platform::UserDefaults& defaults;
    NoticeCenter& notices;
    // The system's preferred languages, as every in-app notice's.
    const TextLookup& texts;
    lumaro::platform::RandomSource& random;
    // Shows the notices on a later turn, never inside the write that failed.
    lumaro::MainQueue& mainQueue;
  };

  explicit SettingsStorageNotices(Dependencies dependencies);
  SettingsStorageNotices(const SettingsStorageNotices&) = delete;
  SettingsStorageNotices& operator=(const SettingsStorageNotices&) = delete;

 private:
  void failed(const lumaro::platform::DefaultsFailure& failure);
  void tell(lumaro::platform::DefaultsOperation operation);

  Dependencies dependencies_;
  // Whether the user has been told, this run, that the settings were reset or not saved.
  bool toldReset_ = false;
  bool toldSaveFailure_ = false;
  lumaro::Subscription failures_;
  // Last: the notices queued for a later turn end with the object.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
