// The settings screenshots' sidebar pages through the integration the settings view is given:
// the provider found under the integration's class name, the four pages titled by the locale,
// and the page view hosted as the settings window hosts it.

#include "Kestrune/app/qt/SidebarScreenshotProvider.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"

namespace kestrune {
namespace {

std::vector<SupplementalSettingsPage> chinesePages() {
  return {{"layout-macros", "组合动作", "command.square"},
          {"layout-profiles", "键位方案", "rectangle.3.group"},
          {"layout-extra", "扩展入口", "chart.bar"},
          {"layout-ai", "智能功能", "sparkles"}};
}

std::vector<SupplementalSettingsPage> otherPages() {
  return {{"layout-macros", "Macros", "command.square"},
          {"layout-profiles", "Button Profiles", "rectangle.3.group"},
          {"layout-extra", "Extra Page", "chart.bar"},
          {"layout-ai", "AI Features", "sparkles"}};
}

TEST(SidebarScreenshotProviderTest, theFourPagesTitledInChineseForAnyZhIdentifier) {
  const SupplementalSettingsIntegration integration(SidebarScreenshotProvider::registry());
  ASSERT_TRUE(integration.hasProvider());
  for (const char* locale : {"zh_CN", "ZH-hans", "zh", "Zh-Hant_TW"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(integration.pages(locale), chinesePages());
  }
  for (const char* locale : {"en_US", "", "z", "de_ZH", "ja"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(integration.pages(locale), otherPages());
  }
}

TEST(SidebarScreenshotProviderTest, thePageViewIsOneLabelReadingByTheIdentifierAsGiven) {
  const SupplementalSettingsIntegration integration(SidebarScreenshotProvider::registry());
  struct Case {
    const char* pageID;
    const char* locale;
    QString label;
  };
  // The page identifier plays no part; "ZH-hans" is not lower-cased here.
  for (const Case& c : {Case{"layout-macros", "zh_CN", QStringLiteral("布局验证")},
                        Case{"layout-ai", "ZH-hans", QStringLiteral("Layout fixture")},
                        Case{"no-such-page", "en_US", QStringLiteral("Layout fixture")}}) {
    SCOPED_TRACE(c.locale);
    const auto host = integration.view(c.pageID, c.locale);
    ASSERT_TRUE(host);
    QWidget window;
    auto* hosted = SupplementalSettingsHostWidget::make(*host, &window);
    ASSERT_NE(hosted, nullptr);
    const QList<QLabel*> labels = hosted->hostedWidget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), c.label);
    EXPECT_EQ(labels.front()->geometry(), QRect(28, 28, 300, 24));
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
  }
}

}  // namespace
}  // namespace kestrune
