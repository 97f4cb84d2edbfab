#pragma once

// Every user-visible text, looked up by key in the language the user chose, with the chosen
// language and the locale derived from it published so that views redraw when either
// changes. The string tables of a locale are found when the locale is chosen and kept, so that
// a lookup never touches the disk. The application delegate owns the main store; others make
// short-lived ones over the same settings. Main queue only.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/LocalizedFormat.h"
#include "Kestrune/localization/TextLookup.h"
#include "Platform/bundle/ResourceBundle.h"
#include "Platform/text/Locale.h"

namespace kestrune {

class ApplicationLanguageSetting;
struct LocalizedMessage;

class LocalizationStore final : public TextLookup {
 public:
  // The user's preferred languages, most preferred first, as they are now.
  using PreferredLanguages = std::function<std::vector<std::string>()>;

  // Reads the chosen language from the settings, which must outlive the store.
  LocalizationStore(ApplicationLanguageSetting& settings,
                    lumaro::platform::ResourceBundle resourceBundle,
                    PreferredLanguages preferredLanguages);
  LocalizationStore(const LocalizationStore&) = delete;
  LocalizationStore& operator=(const LocalizationStore&) = delete;

  // The text in the locale's table, else the English text, else the key. A translation
  // spelled exactly like its key counts as missing.
  std::string text(std::string_view key) const override;
  // The key's text filled with the arguments in the store's locale.
  std::string formatted(std::string_view key, std::span<const FormatArgument> arguments) const;
  std::string formatted(std::string_view key,
                        std::initializer_list<FormatArgument> arguments) const;
  std::string resolved(const LocalizedMessage& message) const;

  // The resource "<name>.<extension>" in the locale's language folder, else in the English
  // one; none when neither has it.
  std::optional<std::filesystem::path> localizedURL(std::string_view name,
                                                    std::string_view extension) const;

  // Switches to another language: writes the setting, then publishes the language, then the
  // locale. Choosing the current language does nothing.
  void select(AppLanguage language);

  // The process locale or the preferred languages changed. The application shell calls this
  // on the main queue; with the system language the locale is chosen again, and its string
  // tables are found again.
  void currentLocaleDidChange();

  AppLanguage language() const { return language_.get(); }
  const lumaro::platform::Locale& locale() const { return locale_.get(); }
  const lumaro::platform::ResourceBundle& resourceBundle() const { return resourceBundle_; }

  // Called with the current value at once, then with every assignment.
  [[nodiscard]] lumaro::Subscription subscribeLanguage(
      std::function<void(const AppLanguage&)> observer);
  [[nodiscard]] lumaro::Subscription subscribeLocale(
      std::function<void(const lumaro::platform::Locale&)> observer);

 private:
  // The string tables a locale's texts are looked up in: its language folder's, then the
  // English folder's; none where the bundle has no such folder.
  struct LanguageTables {
    std::string identifier;
    std::optional<lumaro::platform::ResourceBundle> chosen;
    std::optional<lumaro::platform::ResourceBundle> english;
  };

  LanguageTables languageTables(const lumaro::platform::Locale& locale) const;
  // Finds the locale's tables, then publishes the locale.
  void setLocale(lumaro::platform::Locale locale);
  static lumaro::platform::Locale resolvedLocale(AppLanguage language,
                                                 const lumaro::platform::ResourceBundle& bundle,
                                                 const std::vector<std::string>& preferences);
  lumaro::platform::Locale resolvedLocale(AppLanguage language) const;

  ApplicationLanguageSetting& settings_;
  lumaro::platform::ResourceBundle resourceBundle_;
  PreferredLanguages preferredLanguages_;
  lumaro::Published<AppLanguage> language_;
  lumaro::Published<lumaro::platform::Locale> locale_;
  // The tables of `locale_`, found before it is published.
  LanguageTables tables_;
};

}  // namespace kestrune
