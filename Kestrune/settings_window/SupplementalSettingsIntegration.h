#pragma once

// Extra settings pages that an optional provider, built into the application, supplies. The
// provider is found by its fixed class name in a registry fixed when the application is built
// (nothing is loaded at run time); this application registers none, so it shows no extra
// pages. Everything the provider answers is checked: an answer of the wrong kind or a page that
// fails the checks is left out, silently. Main queue only.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One extra page of the settings window's sidebar.
struct SupplementalSettingsPage {
  std::string id;
  std::string title;
  // The name of the symbol image the sidebar shows beside the title.
  std::string systemImage;

  friend bool operator==(const SupplementalSettingsPage&,
                         const SupplementalSettingsPage&) = default;
};

// A page as the provider describes it: "id", "title" and "systemImage", other keys ignored.
using SupplementalSettingsPageDescription = std::map<std::string, std::string, std::less<>>;

// The pages that pass the checks, in order: an id of 1 to 80 ASCII letters, digits, "-" and
// "_", not taken by an earlier page; a title and a symbol image that are not empty. A rejected
// page takes no id, so a later valid page with the same id is kept.
std::vector<SupplementalSettingsPage> validSupplementalSettingsPages(
    std::span<const SupplementalSettingsPageDescription> descriptions);

// What the application asks of a provider. Answers are of any type, as an outside component
// may answer anything; the integration checks them.
class SupplementalSettingsProvider {
 public:
  virtual ~SupplementalSettingsProvider() = default;
  // The pages for the language, expected as a std::vector of page descriptions; none when the
  // provider does not answer this request.
  virtual std::optional<std::any> pages(std::string_view localeIdentifier) = 0;
  // Whether the provider answers requests for a page's view.
  virtual bool answersPageViews() const = 0;
  // A page's view, expected as a QWidget* the settings window then owns.
  virtual std::any pageView(std::string_view pageID, std::string_view localeIdentifier) = 0;
};

// A provider the application is built with: its class name and how one is made.
struct SupplementalSettingsProviderRegistration {
  std::string_view className;
  std::unique_ptr<SupplementalSettingsProvider> (*make)();
};

// The providers this application is built with: none.
std::span<const SupplementalSettingsProviderRegistration> registeredSupplementalSettingsProviders();

// The page view the settings window hosts for a provider's page. A change of page or language
// gives another identity, so the hosted view is made again and the provider asked anew.
struct SupplementalSettingsHostView {
  SupplementalSettingsProvider* provider = nullptr;
  std::string pageID;
  std::string localeIdentifier;

  // "<page id>:<locale identifier>".
  std::string identity() const { return pageID + ":" + localeIdentifier; }
};

class SupplementalSettingsIntegration final {
 public:
  // The provider registered as "LumaroSupplementalSettingsProvider", made once, if any.
  explicit SupplementalSettingsIntegration(
      std::span<const SupplementalSettingsProviderRegistration> registry =
          registeredSupplementalSettingsProviders());

  // The valid pages in the provider's order; empty without a provider, when it does not answer
  // or answers with anything but a list of page descriptions.
  std::vector<SupplementalSettingsPage> pages(std::string_view localeIdentifier) const;
  // The host of the page's view; none without a provider or when it does not answer views.
  // The view itself is asked for once, when the window makes the host.
  std::optional<SupplementalSettingsHostView> view(std::string_view pageID,
                                                   std::string_view localeIdentifier) const;

  bool hasProvider() const { return provider_ != nullptr; }

 private:
  std::unique_ptr<SupplementalSettingsProvider> provider_;
};

}  // namespace kestrune
