#include "Kestrune/localization/LocalizationStore.h"

#include <algorithm>

#include "Kestrune/localization/ApplicationLanguageSetting.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Platform/bundle/PreferredLocalizations.h"

namespace kestrune {

using lumaro::platform::Locale;
using lumaro::platform::ResourceBundle;

namespace {

constexpr std::string_view kTable = "Localizable";
constexpr std::string_view kEnglish = "en";

// The bundle of a language folder, opened through the resource bundle (which keeps it).
std::optional<ResourceBundle> languageBundle(const ResourceBundle& bundle,
                                             std::string_view identifier) {
  auto folder = bundle.pathForResource(identifier, "lproj");
  if (!folder) {
    return std::nullopt;
  }
  return bundle.openBundle(*folder);
}

}  // namespace

LocalizationStore::LocalizationStore(ApplicationLanguageSetting& settings,
                                     ResourceBundle resourceBundle,
                                     PreferredLanguages preferredLanguages)
    : settings_(settings),
      resourceBundle_(std::move(resourceBundle)),
      preferredLanguages_(std::move(preferredLanguages)),
      language_(settings.storedApplicationLanguage()),
      locale_(resolvedLocale(language_.get())),
      tables_(languageTables(locale_.get())) {}

LocalizationStore::LanguageTables LocalizationStore::languageTables(const Locale& locale) const {
  LanguageTables tables{locale.identifier, languageBundle(resourceBundle_, locale.identifier),
                        std::nullopt};
  if (locale.identifier != kEnglish) {
    tables.english = languageBundle(resourceBundle_, kEnglish);
  }
  return tables;
}

void LocalizationStore::setLocale(Locale locale) {
  tables_ = languageTables(locale);
  locale_.set(std::move(locale));
}

std::string LocalizationStore::text(std::string_view key) const {
  if (tables_.chosen) {
    std::string text = tables_.chosen->localizedString(key, std::nullopt, kTable);
    if (text != key) {
      return text;
    }
  }
  if (tables_.identifier == kEnglish) {
    return std::string(key);
  }
  if (tables_.english) {
    return tables_.english->localizedString(key, key, kTable);
  }
  return std::string(key);
}

std::string LocalizationStore::formatted(std::string_view key,
                                         std::span<const FormatArgument> arguments) const {
  return formatLocalized(text(key), arguments, locale_.get());
}

std::string LocalizationStore::formatted(std::string_view key,
                                         std::initializer_list<FormatArgument> arguments) const {
  return formatLocalized(text(key), arguments, locale_.get());
}

std::string LocalizationStore::resolved(const LocalizedMessage& message) const {
  return message.resolved(*this, locale_.get());
}

std::optional<std::filesystem::path> LocalizationStore::localizedURL(
    std::string_view name, std::string_view extension) const {
  const std::string& identifier = locale_->identifier;
  if (auto path = resourceBundle_.pathForResource(name, extension, identifier)) {
    return path;
  }
  if (identifier == kEnglish) {
    return std::nullopt;
  }
  return resourceBundle_.pathForResource(name, extension, kEnglish);
}

void LocalizationStore::select(AppLanguage language) {
  if (language == language_.get()) {
    return;
  }
  settings_.storeApplicationLanguage(language);
  language_.set(language);
  setLocale(resolvedLocale(language));
}

void LocalizationStore::currentLocaleDidChange() {
  if (language_.get() == AppLanguage::system) {
    setLocale(resolvedLocale(AppLanguage::system));
  }
}

lumaro::Subscription LocalizationStore::subscribeLanguage(
    std::function<void(const AppLanguage&)> observer) {
  return language_.subscribe(std::move(observer));
}

lumaro::Subscription LocalizationStore::subscribeLocale(
    std::function<void(const Locale&)> observer) {
  return locale_.subscribe(std::move(observer));
}

Locale LocalizationStore::resolvedLocale(AppLanguage language) const {
  if (language != AppLanguage::system) {
    return resolvedLocale(language, resourceBundle_, {});
  }
  return resolvedLocale(language, resourceBundle_,
                        preferredLanguages_ ? preferredLanguages_() : std::vector<std::string>{});
}

Locale LocalizationStore::resolvedLocale(AppLanguage language, const ResourceBundle& bundle,
                                         const std::vector<std::string>& preferences) {
  switch (language) {
    case AppLanguage::simplifiedChinese:
      return Locale{"zh-Hans"};
    case AppLanguage::english:
      return Locale{"en"};
    case AppLanguage::system:
      break;
  }
  std::vector<std::string> localizations = bundle.localizations();
  std::erase(localizations, "Base");
  auto preferred = lumaro::platform::preferredLocalizations(localizations, preferences);
  return Locale{preferred.empty() ? std::string(kEnglish) : preferred.front()};
}

}  // namespace kestrune
