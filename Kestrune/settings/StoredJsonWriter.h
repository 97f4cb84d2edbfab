#pragma once

// The JSON writes of the settings store's role stores: the bytes of a JSON text under a key,
// and, while the store loads, each key's last text kept so that a value written again unchanged
// is not encoded twice. The settings store owns it and hands it to the stores that write JSON;
// it ends the loading. Main queue only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class StoredJsonWriter final {
 public:
  explicit StoredJsonWriter(lumaro::platform::UserDefaults& defaults) : defaults_(defaults) {}
  StoredJsonWriter(const StoredJsonWriter&) = delete;
  StoredJsonWriter& operator=(const StoredJsonWriter&) = delete;

  // True from the store's first loading step to the end of loading, never again.
  bool isLoading() const { return isLoading_; }
  // Ends loading and forgets the texts it kept.
  void finishLoading();

  // Writes the bytes of a JSON text (SettingsJson.h); nothing for a value that did not encode.
  // While loading, the text is also kept as the key's last write.
  void storeJson(std::string_view key, std::optional<std::string> json);
  // While loading: writes again what storeJson last wrote under `key`, when its property has
  // not been assigned since, so that an unchanged value is not encoded twice. False, writing
  // nothing, when this load has not stored the key.
  bool storeJsonAgain(std::string_view key);

 private:
  lumaro::platform::UserDefaults& defaults_;
  bool isLoading_ = true;
  // The JSON text (nothing: it did not encode) that each key was last given while loading.
  // Every assignment of a stored property writes its key again, so an entry is the encoding of
  // the property's present value. Emptied when loading ends.
  std::map<std::string, std::optional<std::string>, std::less<>> loadingWrites_;
};

}  // namespace kestrune
