// The page each section shows, its frame and its import task.

#include "Kestrune/settings_window/SettingsPageRouter.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {
namespace {

using Task = SettingsPageRoute::ImportTask;

SettingsPageRoute routeOf(const char* section, const SupplementalSettingsIntegration& supplemental,
                          std::optional<std::uint64_t> pending = 42) {
  return SettingsPageRouting::route({section}, std::nullopt, pending, supplemental, "en");
}

TEST(SettingsPageRouting, EverySectionHasItsPageFrameAndTask) {
  const SupplementalSettingsIntegration none{{}};
  struct Case {
    const char* section;
    SettingsPage page;
    std::optional<double> padding;
    std::optional<Task> task;
  };
  const Case cases[] = {
      {"connection", SettingsPage::connection, 22, std::nullopt},
      {"mapping", SettingsPage::mapping, std::nullopt, std::nullopt},
      {"applications", SettingsPage::applications, 22, std::nullopt},
      {"statistics", SettingsPage::statistics, 22, std::nullopt},
      {"transcripts", SettingsPage::transcripts, 22, std::nullopt},
      {"about", SettingsPage::about, 28, Task{42}},
      {"permissions", SettingsPage::about, 28, Task{42}},
      {"privateFeature", SettingsPage::about, 28, std::nullopt},
      {"macros", SettingsPage::about, 28, std::nullopt},
      {"buttonProfiles", SettingsPage::about, 28, std::nullopt},
      {"commonPhrases", SettingsPage::about, 28, std::nullopt},
      {"xyz", SettingsPage::about, 28, std::nullopt},
      {"supplemental:extra", SettingsPage::about, 28, std::nullopt},
      {"", SettingsPage::about, 28, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const SettingsPageRoute route = routeOf(c.section, none);
    EXPECT_EQ(route.page, c.page);
    EXPECT_EQ(route.contentPadding, c.padding);
    EXPECT_EQ(route.importTask, c.task);
    EXPECT_EQ(route.supplementalView.has_value(), false);
  }
  EXPECT_EQ(routeOf("about", none, std::nullopt).importTask, Task{std::nullopt});
}

TEST(SettingsPageRouting, OnlyTheChromecastRemoteGetsTheChromecastCanvas) {
  const SupplementalSettingsIntegration none{{}};
  using M = XiaomiRemoteModel;
  for (const auto model : lumaro::allCases<M>()) {
    SCOPED_TRACE(lumaro::toRaw(model));
    EXPECT_EQ(SettingsPageRouting::route({"mapping"}, model, std::nullopt, none, "en").canvas,
              model == M::chromecastVoiceRemote ? SettingsMappingCanvas::chromecast
                                                : SettingsMappingCanvas::remote);
  }
  EXPECT_EQ(SettingsPageRouting::route({"mapping"}, std::nullopt, std::nullopt, none, "en").canvas,
            SettingsMappingCanvas::remote);
}

class OnePageProvider final : public SupplementalSettingsProvider {
 public:
  std::optional<std::any> pages(std::string_view) override { return std::nullopt; }
  bool answersPageViews() const override { return true; }
  std::any pageView(std::string_view, std::string_view) override { return {}; }
};

TEST(SettingsPageRouting, ASupplementalPageIsShownWithoutTheFrame) {
  const SupplementalSettingsProviderRegistration registry[] = {
      {"LumaroSupplementalSettingsProvider", []() -> std::unique_ptr<SupplementalSettingsProvider> {
         return std::make_unique<OnePageProvider>();
       }}};
  const SupplementalSettingsIntegration supplemental{registry};
  const SettingsPageRoute route =
      SettingsPageRouting::route({"supplemental:extra"}, std::nullopt, 42, supplemental, "zh-Hans");
  EXPECT_EQ(route.page, SettingsPage::supplemental);
  EXPECT_EQ(route.contentPadding, std::nullopt);
  EXPECT_EQ(route.importTask, std::nullopt);
  ASSERT_TRUE(route.supplementalView);
  EXPECT_EQ(route.supplementalView->identity(), "extra:zh-Hans");
}

}  // namespace
}  // namespace kestrune
