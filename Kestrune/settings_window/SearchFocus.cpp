#include "Kestrune/settings_window/SearchFocus.h"

#include <utility>

namespace kestrune {

void SearchFieldRegistration::post(lumaro::NotificationCenter& center, std::string_view section,
                                   bool isRegistered) {
  center.post(SearchFocusRequest::registerNotification,
              lumaro::NotificationUserInfo{{"section", std::string(section)},
                                           {"isRegistered", isRegistered}});
}

SearchFocusCoordinator::SearchFocusCoordinator(lumaro::NotificationCenter& center)
    : observer_(center.addObserver(std::string(SearchFocusRequest::registerNotification),
                                   [this](const lumaro::Notification& notification) {
                                     applyRegistration(notification.userInfo);
                                   })) {}

void SearchFocusCoordinator::applyRegistration(
    const std::optional<lumaro::NotificationUserInfo>& userInfo) {
  if (!userInfo) {
    return;
  }
  const auto section = userInfo->find("section");
  const auto flag = userInfo->find("isRegistered");
  if (section == userInfo->end() || flag == userInfo->end()) {
    return;
  }
  const auto* name = std::get_if<std::string>(&section->second);
  const auto* isRegistered = std::get_if<bool>(&flag->second);
  if (!name || !isRegistered) {
    return;
  }
  auto sections = registeredSections.get();
  if (*isRegistered) {
    sections.insert(*name);
  } else {
    sections.erase(*name);
  }
  registeredSections = std::move(sections);
}

}  // namespace kestrune
