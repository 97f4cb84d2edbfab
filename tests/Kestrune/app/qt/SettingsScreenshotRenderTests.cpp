// The settings screenshot mode in process, offscreen over the simulated host on a fixed clock in
// Shanghai's calendar, with the pinned fonts: every page written at the screenshot's size and
// compared with its reviewed reference, in Chinese and in English, a page that cannot be written
// ending the run with the earlier files kept, the review window over the event loop, and after
// every run the application's look as it was and no throw-away suite left in the preferences
// folder.

#include "Kestrune/app/qt/QtSettingsScreenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "Kestrune/app/qt/SidebarScreenshotProvider.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using SettingsScreenshotRenderer::RenderingError;
using SettingsScreenshotRenderer::RenderRequest;

// 2026-03-14 04:00 UTC (noon in Shanghai) whenever asked, while uptime follows real time, so that
// the main queue's waits end and every page shows the same day.
class SettingsScreenshotFixedWallClock final : public lumaro::Clock {
 public:
  lumaro::Date now() const override { return lumaro::Date{795153600.0}; }
  lumaro::MonotonicTime uptime() const override { return system_.uptime(); }

 private:
  lumaro::SystemClock system_;
};

class SettingsScreenshotRenderTest : public testing::Test {
 protected:
  // One run of the mode with the fixture variables, over a host of its own.
  lumaro::Expected<void, RenderingError> render(
      const lumaro::platform::EnvironmentVariables& variables,
      const std::optional<std::string>& size = std::nullopt,
      const std::optional<std::string>& appearance = std::nullopt,
      const std::optional<std::string>& language = std::nullopt) {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.preferredLanguages = {"en-US"};
    process.variables = {{"KESTRUNE_SETTINGS_SCREENSHOT_DIR", output().string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    for (const auto& [name, value] : variables) {
      process.variables[name] = value;
    }
    const lumaro::platform::BundleInformation bundle({}, resources());
    auto host = makeSimHost(hostRoot(), clock_, process, bundle);
    attachMainQueue(*host, queue_, nullptr, nullptr, lumaro::threadWorkQueues());
    auto log = std::make_unique<ApplicationLog>(*host, lumaro::threadWorkQueues());
    const auto request = RenderRequest::parse(output(), size, appearance, language);
    EXPECT_TRUE(request.has_value());
    const QPalette before = QApplication::palette();
    const auto rendered = SettingsScreenshotRenderer::renderAll(
        *request, SettingsScreenshotRenderer::RenderServices{
                      .host = std::move(host),
                      .log = std::move(log),
                      .workQueues = lumaro::threadWorkQueues(),
                      .bootSession = std::nullopt,
                      .calendar = *lumaro::platform::Calendar::gregorian("Asia/Shanghai"),
                      .sidebarProviders = SidebarScreenshotProvider::registry(),
                      .surface = surface_,
                  });
    EXPECT_TRUE(QApplication::palette() == before) << "the look was not restored";
    EXPECT_EQ(leftSuites(), std::vector<std::string>{});
    return rendered;
  }

  void expectPage(const std::string& page, const std::string& reference) {
    SCOPED_TRACE(page);
    const QImage image(QString::fromStdString((output() / (page + "-1020x772.png")).string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1020, 772));
    lumaro::test::expectMatchesReferenceImage(
        image.convertToFormat(QImage::Format_ARGB32),
        "tests/Kestrune/app/qt/references/settings_screenshot_" + reference + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  std::vector<std::string> leftSuites() const {
    std::vector<std::string> left;
    const fs::path preferences = hostRoot() / "Preferences";
    if (fs::exists(preferences)) {
      for (const auto& entry : fs::directory_iterator(preferences)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(SettingsScreenshotRenderer::kSuitePrefix)) {
          left.push_back(name);
        }
      }
    }
    return left;
  }

  fs::path output() const { return folder_.path() / "shots"; }
  fs::path hostRoot() const { return folder_.path() / "host"; }
  static fs::path resources() { return lumaro::test::sourceRoot() / "Kestrune/resources"; }

  lumaro::test::TemporaryFolder folder_;
  SettingsScreenshotFixedWallClock clock_;
  QtMainQueue queue_{clock_};
  QtSettingsScreenshotSurface surface_{queue_, resources()};
};

TEST_F(SettingsScreenshotRenderTest, everyPageIsWrittenAtTheScreenshotSizeInChineseAndLight) {
  ASSERT_TRUE(render({}).has_value());
  for (const char* page :
       {"mapping", "applications", "statistics", "transcripts", "connection", "about"}) {
    expectPage(page, std::string(page) + "-light-zh");
  }
}

TEST_F(SettingsScreenshotRenderTest, everyPageInDarkAndEnglishInALatinFace) {
  // Typographic quotes and apostrophes drawn as Latin punctuation (the connection and transcripts
  // pages), the Chinese language name still drawn (the about page), and the mapping page's
  // subtitle on two lines in a header grown for them.
  ASSERT_TRUE(render({}, std::nullopt, "dark", "en").has_value());
  for (const char* page :
       {"mapping", "applications", "statistics", "transcripts", "connection", "about"}) {
    expectPage(page, std::string(page) + "-dark-en");
  }
}

TEST_F(SettingsScreenshotRenderTest, aPageThatCannotBeWrittenEndsTheRunAndKeepsTheEarlierFiles) {
  // A folder where the statistics page's file goes.
  fs::create_directories(output() / "statistics-1020x772.png");
  const auto rendered = render({});
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(rendered.error().kind, RenderingError::Kind::operationFailed);
  EXPECT_TRUE(fs::is_regular_file(output() / "mapping-1020x772.png"));
  EXPECT_TRUE(fs::is_regular_file(output() / "applications-1020x772.png"));
  EXPECT_FALSE(fs::exists(output() / "transcripts-1020x772.png"));
}

TEST_F(SettingsScreenshotRenderTest, theReviewWindowRunsTheLoopUntilATerminateSignal) {
  struct Seen {
    std::string title;
    QSize minimum;
    QSize size;
    QSize contentMinimum;
    bool hiddenAfterClose = false;
    bool loopRanAfterClose = false;
  } seen;
  queue_.postAfter(lumaro::fromSeconds(0.3), [&] {
    QWidget* window = surface_.reviewWindow();
    ASSERT_NE(window, nullptr);
    seen.title = window->windowTitle().toStdString();
    seen.minimum = window->minimumSize();
    seen.size = window->size();
    for (QWidget* child : window->findChildren<QWidget*>()) {
      if (dynamic_cast<SettingsWindowContent*>(child) != nullptr) {
        seen.contentMinimum = child->minimumSize();
      }
    }
    window->close();
    queue_.postAfter(lumaro::fromSeconds(0.2), [&] {
      seen.loopRanAfterClose = true;
      seen.hiddenAfterClose =
          surface_.reviewWindow() != nullptr && !surface_.reviewWindow()->isVisible();
      std::raise(SIGTERM);
    });
  });
  ASSERT_TRUE(render({{"KESTRUNE_SETTINGS_SCREENSHOT_INTERACTIVE", "1"}}, "1100x800").has_value());
  EXPECT_EQ(seen.title, "k4t4t — Settings Review");
  EXPECT_EQ(seen.minimum, QSize(1100, 800));
  EXPECT_EQ(seen.size, QSize(1100, 800));
  EXPECT_EQ(seen.contentMinimum, QSize(980, 732));
  EXPECT_TRUE(seen.loopRanAfterClose);
  EXPECT_TRUE(seen.hiddenAfterClose);
  EXPECT_FALSE(fs::exists(output() / "mapping-1100x800.png"));
}

}  // namespace
}  // namespace kestrune
