#include "Kestrune/app_links/LumaroDeepLinkRequest.h"

#include <map>
#include <vector>

#include "Kestrune/app_links/UrlComponents.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// The longest reason kept, in UTF-8 bytes.
constexpr std::size_t kMaximumReasonBytes = 64;

bool isReasonCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The reason lower-cased, when it is 1 to 64 bytes and lower-cases to letters, digits, "_", "-"
// and "." only.
std::optional<std::string> normalizedReason(std::string_view reason) {
  if (reason.empty() || reason.size() > kMaximumReasonBytes) {
    return std::nullopt;
  }
  std::string lowered = lumaro::platform::text::lowercased(reason);
  for (const char c : lowered) {
    if (!isReasonCharacter(c)) {
      return std::nullopt;
    }
  }
  return lowered;
}

}  // namespace

std::optional<LumaroDeepLinkRequest> LumaroDeepLinkRequest::parse(std::string_view url) {
  using lumaro::platform::text::lowercased;
  const auto components = UrlComponents::split(url);
  if (!components || !components->scheme || lowercased(*components->scheme) != "k4t4t" ||
      !components->host || lowercased(*components->host) != "launch") {
    return std::nullopt;
  }
  if (components->user || components->password || components->port || components->fragment) {
    return std::nullopt;
  }
  if (!components->path.empty() && components->path != "/") {
    return std::nullopt;
  }
  std::map<std::string, std::optional<std::string>, std::less<>> items;
  for (auto& item : components->queryItems().value_or(std::vector<UrlQueryItem>{})) {
    if (!items.emplace(std::move(item.name), std::move(item.value)).second) {
      return std::nullopt;
    }
  }
  auto valueOf = [&items](std::string_view name) -> std::optional<std::string> {
    const auto found = items.find(name);
    return found == items.end() ? std::nullopt : found->second;
  };

  LumaroDeepLinkRequest request;
  if (auto source = valueOf("source")) {
    if (lowercased(*source) == "melra") {
      request.source = "melra";
    }
  }
  if (auto status = valueOf("status")) {
    request.status = lumaro::fromRaw<LumaroDeepLinkStatus>(*status);
  }
  if (auto reason = valueOf("reason")) {
    request.reason = normalizedReason(*reason);
  }
  return request;
}

std::string LumaroDeepLinkRequest::logLine() const {
  return "DEEPLINK LUMARO source=" + source.value_or("unknown") +
         " status=" + (status ? std::string(lumaro::toRaw(*status)) : std::string("none")) +
         " reason=" + reason.value_or("none");
}

}  // namespace kestrune
