#include "Kestrune/settings/StoredJsonWriter.h"

#include <utility>

#include "Foundation/Bytes.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

void StoredJsonWriter::finishLoading() {
  isLoading_ = false;
  loadingWrites_.clear();
}

void StoredJsonWriter::storeJson(std::string_view key, std::optional<std::string> json) {
  if (json) {
    defaults_.set(key, lumaro::bytesOf(*json));
  }
  if (isLoading_) {
    loadingWrites_.insert_or_assign(std::string(key), std::move(json));
  }
}

bool StoredJsonWriter::storeJsonAgain(std::string_view key) {
  auto written = loadingWrites_.find(key);
  if (written == loadingWrites_.end()) {
    return false;
  }
  if (written->second) {
    defaults_.set(key, lumaro::bytesOf(*written->second));
  }
  return true;
}

}  // namespace kestrune
