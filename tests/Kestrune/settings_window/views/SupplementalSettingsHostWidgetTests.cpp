#include "Kestrune/settings_window/views/SupplementalSettingsHostWidget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Answers the page-view request with what the test gives it.
class AnsweringProvider final : public SupplementalSettingsProvider {
 public:
  std::optional<std::any> pages(std::string_view) override { return std::nullopt; }
  bool answersPageViews() const override { return true; }
  std::any pageView(std::string_view pageID, std::string_view localeIdentifier) override {
    asked.push_back(std::string(pageID) + " " + std::string(localeIdentifier));
    return answer;
  }

  std::any answer;
  std::vector<std::string> asked;
};

TEST(SupplementalSettingsHostWidgetTest, hostsTheProvidersWidgetUnderThePagesIdentity) {
  AnsweringProvider provider;
  auto* label = new QLabel("Extra");
  provider.answer = static_cast<QWidget*>(label);
  const std::unique_ptr<SupplementalSettingsHostWidget> host(
      SupplementalSettingsHostWidget::make({&provider, "extra", "en"}, nullptr));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->hostedWidget(), label);
  EXPECT_EQ(label->parentWidget(), host.get());
  EXPECT_EQ(host->objectName(), "extra:en");
  EXPECT_EQ(provider.asked, std::vector<std::string>{"extra en"});
}

TEST(SupplementalSettingsHostWidgetTest, anAnswerThatIsNoWidgetMakesNoHost) {
  AnsweringProvider provider;
  for (const std::any& answer :
       {std::any(), std::any(std::string("view")), std::any(static_cast<QWidget*>(nullptr))}) {
    provider.answer = answer;
    EXPECT_EQ(SupplementalSettingsHostWidget::make({&provider, "extra", "zh-Hans"}, nullptr),
              nullptr);
  }
  EXPECT_EQ(provider.asked.size(), 3U);
}

}  // namespace
}  // namespace kestrune
