// The onboarding screenshot mode in process, offscreen over the simulated host on a fixed clock,
// with the pinned fonts: the nine pages written in their titled windows and compared with their
// reviewed references, an existing file replaced, and after every run the application's look as
// it was and no throw-away suite left in the preferences folder.

#include "Kestrune/app/qt/QtOnboardingScreenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/qt/QtMainQueue.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using OnboardingShotRenderError = OnboardingScreenshotRenderer::RenderingError;

// 2026-03-14 04:00 UTC whenever asked, while uptime follows real time, so that the main queue's
// waits end.
class OnboardingScreenshotFixedWallClock final : public lumaro::Clock {
 public:
  lumaro::Date now() const override { return lumaro::Date{795153600.0}; }
  lumaro::MonotonicTime uptime() const override { return system_.uptime(); }

 private:
  lumaro::SystemClock system_;
};

class OnboardingScreenshotRenderTest : public testing::Test {
 protected:
  lumaro::Expected<void, OnboardingShotRenderError> render(
      const lumaro::platform::EnvironmentVariables& variables,
      const std::optional<std::string>& appearance = std::nullopt) {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.preferredLanguages = {"en-US"};
    process.variables = {{"KESTRUNE_ONBOARDING_SCREENSHOT_DIR", output().string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    for (const auto& [name, value] : variables) {
      process.variables["KESTRUNE_ONBOARDING_SCREENSHOT_" + name] = value;
    }
    const lumaro::platform::BundleInformation bundle({}, resources());
    auto host = makeSimHost(hostRoot(), clock_, process, bundle);
    attachMainQueue(*host, queue_, nullptr, nullptr, lumaro::threadWorkQueues());
    auto log = std::make_unique<ApplicationLog>(*host, lumaro::threadWorkQueues());
    const QPalette before = QApplication::palette();
    // The mode applies no application icon: the pane shows none, whatever earlier tests set.
    const QIcon icon = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    const auto rendered =
        OnboardingScreenshotRenderer::renderAll(output(), appearance,
                                                OnboardingScreenshotRenderer::RenderServices{
                                                    .host = std::move(host),
                                                    .log = std::move(log),
                                                    .workQueues = heldWorkQueues(),
                                                    .bootSession = std::nullopt,
                                                    .surface = surface_,
                                                });
    QApplication::setWindowIcon(icon);
    EXPECT_TRUE(QApplication::palette() == before) << "the look was not restored";
    EXPECT_EQ(leftSuites(), std::vector<std::string>{});
    return rendered;
  }

  void expectPage(const std::string& file, const std::string& reference) {
    SCOPED_TRACE(file);
    const QImage image(QString::fromStdString((output() / file).string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1020, 772));
    lumaro::test::expectMatchesReferenceImage(
        image.convertToFormat(QImage::Format_ARGB32),
        "tests/Kestrune/app/qt/references/onboarding_screenshot_" + reference + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  std::vector<std::string> leftSuites() const {
    std::vector<std::string> left;
    const fs::path preferences = hostRoot() / "Preferences";
    if (fs::exists(preferences)) {
      for (const auto& entry : fs::directory_iterator(preferences)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(OnboardingScreenshotRenderer::kSuitePrefix)) {
          left.push_back(name);
        }
      }
    }
    return left;
  }

  // The application's work queues are never run while the pages are drawn: what a page shows
  // does not hang on how soon a thread answers (a permission read, an input-source check).
  lumaro::WorkQueueFactory heldWorkQueues() { return heldQueues_.factory(); }

  fs::path output() const { return folder_.path() / "shots"; }
  fs::path hostRoot() const { return folder_.path() / "host"; }
  static fs::path resources() { return lumaro::test::sourceRoot() / "Kestrune/resources"; }

  lumaro::test::TemporaryFolder folder_;
  OnboardingScreenshotFixedWallClock clock_;
  QtMainQueue queue_{clock_};
  lumaro::VirtualClock heldClock_;
  lumaro::test::VirtualWorkQueueSet heldQueues_{heldClock_};
  QtOnboardingScreenshotSurface surface_{queue_};
};

TEST_F(OnboardingScreenshotRenderTest, theNinePagesInChineseAndLightInTitledWindows) {
  // An earlier run's file is replaced.
  fs::create_directories(output());
  std::ofstream(output() / "05-audio.png") << "stale";
  std::vector<std::string> titles;
  std::vector<QSize> minimumSizes;
  const lumaro::Subscription looking = surface_.beforeDrawing().connect([&](QWidget* window) {
    titles.push_back(window->windowTitle().toStdString());
    minimumSizes.push_back(window->minimumSize());
  });
  ASSERT_TRUE(render({}).has_value());
  EXPECT_EQ(titles, std::vector<std::string>(9, "k4t4t"));
  EXPECT_EQ(minimumSizes, std::vector<QSize>(9, QSize(1020, 772)));
  for (const char* page :
       {"01-welcome", "02-control-source", "03-permissions", "04-remote", "05-audio",
        "06-voice-tool", "07-voice-test", "08-controls", "09-complete"}) {
    expectPage(std::string(page) + ".png", std::string(page).substr(3) + "-light-zh");
  }
}

TEST_F(OnboardingScreenshotRenderTest, darkEnglishWithTheAudioOutputSelected) {
  ASSERT_TRUE(render({{"LANGUAGE", "EN_US"}, {"AUDIO_SELECTED", "1"}}, "Dark").has_value());
  expectPage("01-welcome.png", "welcome-dark-en");
  expectPage("05-audio.png", "audio-dark-en-selected");
  // Typographic apostrophes and quotes, drawn as Latin punctuation: "the remote’s voice" and
  // "uses “Lumaro” as its microphone".
  expectPage("06-voice-tool.png", "voice-tool-dark-en");
  expectPage("07-voice-test.png", "voice-test-dark-en");
}

TEST_F(OnboardingScreenshotRenderTest, aPageThatCannotBeWrittenEndsTheRunAndKeepsTheEarlierFiles) {
  // A folder where the permissions page's file goes.
  fs::create_directories(output() / "03-permissions.png");
  const auto rendered = render({});
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(rendered.error().kind, OnboardingShotRenderError::Kind::operationFailed);
  EXPECT_TRUE(fs::is_regular_file(output() / "02-control-source.png"));
  EXPECT_FALSE(fs::exists(output() / "04-remote.png"));
}

}  // namespace
}  // namespace kestrune
