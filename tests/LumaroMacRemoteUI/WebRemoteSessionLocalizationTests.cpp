// The web remote's localisation: the locale it was given, and every text from its resolver.

#include "LumaroMacRemoteUI/WebRemoteSessionLocalization.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaro_mac_remote_ui {
namespace {

TEST(WebRemoteSessionLocalization, AsksItsResolverForEveryText) {
  std::vector<std::string> asked;
  std::string answer = "网页遥控器不可用";
  const WebRemoteSessionLocalization localization("zh-Hans", [&](std::string_view key) {
    asked.emplace_back(key);
    return answer;
  });
  EXPECT_EQ(localization.locale(), "zh-Hans");
  EXPECT_EQ(localization.text("connection.web.unavailable"), "网页遥控器不可用");
  answer = "Web remote unavailable";  // a new answer is seen at once: nothing is kept
  EXPECT_EQ(localization.text("connection.web.unavailable"), "Web remote unavailable");
  EXPECT_EQ(asked,
            (std::vector<std::string>{"connection.web.unavailable", "connection.web.unavailable"}));
}

}  // namespace
}  // namespace lumaro_mac_remote_ui
