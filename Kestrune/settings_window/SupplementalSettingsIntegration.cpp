#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

#include <set>

namespace kestrune {

namespace {

constexpr std::string_view kProviderClassName = "LumaroSupplementalSettingsProvider";
constexpr std::size_t kMaximumPageIDLength = 80;

bool isPageIDCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool isValidPageID(std::string_view id) {
  if (id.empty() || id.size() > kMaximumPageIDLength) {
    return false;
  }
  for (const char c : id) {
    if (!isPageIDCharacter(c)) {
      return false;
    }
  }
  return true;
}

std::string_view valueOf(const SupplementalSettingsPageDescription& description,
                         std::string_view key) {
  const auto found = description.find(key);
  return found == description.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

std::vector<SupplementalSettingsPage> validSupplementalSettingsPages(
    std::span<const SupplementalSettingsPageDescription> descriptions) {
  std::vector<SupplementalSettingsPage> pages;
  std::set<std::string, std::less<>> acceptedIDs;
  for (const auto& description : descriptions) {
    const std::string_view id = valueOf(description, "id");
    const std::string_view title = valueOf(description, "title");
    const std::string_view systemImage = valueOf(description, "systemImage");
    if (!isValidPageID(id) || title.empty() || systemImage.empty() || acceptedIDs.contains(id)) {
      continue;
    }
    acceptedIDs.emplace(id);
    pages.push_back({std::string(id), std::string(title), std::string(systemImage)});
  }
  return pages;
}

std::span<const SupplementalSettingsProviderRegistration>
registeredSupplementalSettingsProviders() {
  return {};
}

SupplementalSettingsIntegration::SupplementalSettingsIntegration(
    std::span<const SupplementalSettingsProviderRegistration> registry) {
  for (const auto& registration : registry) {
    if (registration.className == kProviderClassName && registration.make) {
      provider_ = registration.make();
      break;
    }
  }
}

std::vector<SupplementalSettingsPage> SupplementalSettingsIntegration::pages(
    std::string_view localeIdentifier) const {
  if (!provider_) {
    return {};
  }
  const auto answer = provider_->pages(localeIdentifier);
  if (!answer) {
    return {};
  }
  const auto* descriptions =
      std::any_cast<std::vector<SupplementalSettingsPageDescription>>(&*answer);
  if (!descriptions) {
    return {};
  }
  return validSupplementalSettingsPages(*descriptions);
}

std::optional<SupplementalSettingsHostView> SupplementalSettingsIntegration::view(
    std::string_view pageID, std::string_view localeIdentifier) const {
  if (!provider_ || !provider_->answersPageViews()) {
    return std::nullopt;
  }
  return SupplementalSettingsHostView{
      .provider = provider_.get(),
      .pageID = std::string(pageID),
      .localeIdentifier = std::string(localeIdentifier),
  };
}

}  // namespace kestrune
