// Fuzzes the reading of addresses that any program on the machine can hand the application:
// the URL splitter and the launch deep link never fail loudly, a split address holds only what
// its delimiters allow, and a link that is read keeps only the values the application accepts.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/app_links/LumaroDeepLinkRequest.h"
#include "Kestrune/app_links/UrlComponents.h"
#include "fuzz/FuzzTarget.h"

namespace {

void requireWellFormedSplit(const kestrune::UrlComponents& components) {
  if (components.port && (components.port->empty() ||
                          components.port->find_first_not_of("0123456789") != std::string::npos)) {
    std::abort();
  }
  if ((components.query && components.query->find('#') != std::string::npos) ||
      (components.fragment && components.fragment->find('#') != std::string::npos)) {
    std::abort();
  }
  if ((components.user || components.password || components.port) && !components.host) {
    std::abort();
  }
}

void requireAcceptedValues(const kestrune::LumaroDeepLinkRequest& request) {
  if (request.source && *request.source != "melra") {
    std::abort();
  }
  if (request.reason && (request.reason->empty() || request.reason->size() > 64 ||
                         request.reason->find_first_not_of(
                             "abcdefghijklmnopqrstuvwxyz0123456789_-.") != std::string::npos)) {
    std::abort();
  }
}

}  // namespace

LUMARO_FUZZ_TARGET(launch_deep_link)(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto components = kestrune::UrlComponents::split(text)) {
    requireWellFormedSplit(*components);
    (void)components->queryItems();
  }
  if (const auto request = kestrune::LumaroDeepLinkRequest::parse(text)) {
    requireAcceptedValues(*request);
    (void)request->logLine();
  }
  (void)kestrune::isButtonProfileFile(text);
  return 0;
}
