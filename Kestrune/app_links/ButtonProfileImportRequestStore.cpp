#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"

#include <utility>

#include "Kestrune/app_links/UrlComponents.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// The path an opened address names: an absolute path as it stands, a "file:" URL's path
// decoded; none for anything else.
std::optional<std::string> openedFilePath(std::string_view url) {
  if (url.starts_with('/')) {
    return std::string(url);
  }
  const auto components = UrlComponents::split(url);
  if (!components || !components->scheme ||
      lumaro::platform::text::lowercased(*components->scheme) != "file" ||
      !components->path.starts_with('/')) {
    return std::nullopt;
  }
  return components->path;
}

}  // namespace

std::string ButtonProfileImportRequest::filePath() const {
  return openedFilePath(url).value_or(url);
}

std::optional<std::string> ButtonProfileImportRequest::localFilePath() const {
  return openedFilePath(url);
}

bool isButtonProfileFile(std::string_view url) {
  const auto path = openedFilePath(url);
  if (!path) {
    return false;
  }
  const auto slash = path->rfind('/');
  const std::string_view name = std::string_view(*path).substr(slash + 1);
  const auto dot = name.rfind('.');
  // A name that is only an extension (".lumaro") has none.
  if (dot == std::string_view::npos || dot == 0) {
    return false;
  }
  return lumaro::platform::text::lowercased(name.substr(dot + 1)) == "lumaro";
}

const ButtonProfileImportRequest& ButtonProfileImportRequestStore::request(std::string url) {
  ++nextOperationID_;
  pendingRequest =
      ButtonProfileImportRequest{.url = std::move(url), .operationID = nextOperationID_};
  return *pendingRequest.get();
}

}  // namespace kestrune
