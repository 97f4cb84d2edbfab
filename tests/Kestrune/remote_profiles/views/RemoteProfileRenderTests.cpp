// Renders the device card in every status and battery range and the mapping canvas, light and
// dark, and compares each render with its reviewed reference image (references/, refreshed by
// scripts/refresh-render-references.sh). The renders are also written under the build folder
// (renders/remote_profiles/) for review. Fonts are pinned by the test fontconfig file.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLocale>
#include <QPainter>
#include <filesystem>
#include <string>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/remote_profiles/views/RemoteProfileViewSnapshots.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "ViewKit/Style.h"
#include "ViewTestSupport.h"
#include "tests/support/QtDefaultLocale.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;

// The build folder's renders/remote_profiles, from CTest.
std::filesystem::path renderFolder() {
  return lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
}

std::string appearanceName(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

double luminance(QRgb pixel) {
  return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

// The rendered canvas's bindings: OK returns, Up repeats, Back's long press is inherited.
class RenderedCanvasSource final : public RemoteMappingCanvasSource {
 public:
  std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const override {
    if (trigger == ButtonTrigger::singleClick) {
      return button == RemoteButton::ok ? "Return" : "Default";
    }
    return trigger == ButtonTrigger::doubleClick ? "None" : "Mission Control";
  }
  std::string holdSummary(RemoteButton button) const override {
    return button == RemoteButton::up ? "Repeat" : "Once";
  }
  std::string actionDetail(RemoteButton, ButtonTrigger) const override { return {}; }
  RemoteMappingActionSource actionSource(RemoteButton button,
                                         ButtonTrigger trigger) const override {
    return button == RemoteButton::back && trigger == ButtonTrigger::longPress
               ? RemoteMappingActionSource::inherited
               : RemoteMappingActionSource::base;
  }
};

class RemoteProfileRenderTests : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(renderFolder()); }

  RemoteDeviceCardInputs card() {
    RemoteDeviceCardInputs in;
    in.modelName = "Xiaomi Voice Remote (RC003)";
    in.systemName = "Living room remote";
    in.statusDetail = "Ready";
    in.showsBattery = true;
    in.batteryLevel = 64;
    in.powerState = RemotePowerState::onBattery;
    in.connectionTitle = "Disconnect";
    return in;
  }

  void expectMatchesReference(const QImage& image, const std::string& name) {
    SCOPED_TRACE(name);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/remote_profiles/views/references/" + name + ".png", renderFolder());
  }

  lumaro::VirtualMainQueue queue_;
  test::TestTextTable texts_ = test::viewTexts();
  SettingsVisualRenderingPolicy policy_{{}, false};
};

// The references were rendered with the faces the setup installs, as the test fontconfig file
// gives them: English in the Latin face, Chinese in the CJK face. A render with any other face
// would fail every comparison for a reason this names.
TEST_F(RemoteProfileRenderTests, FontsArePinned) {
  const auto family = [] {
    return QFontInfo(lumaro::viewkit::systemFont(13, lumaro::viewkit::FontWeight::regular))
        .family()
        .toStdString();
  };
  const std::string fonts = "FONTCONFIG_FILE is " +
                            qEnvironmentVariable("FONTCONFIG_FILE").toStdString() +
                            "; the view tests need tests/support/fontconfig/fonts.conf, "
                            "fonts-liberation2 and fonts-noto-cjk";
  EXPECT_EQ(family(), "Liberation Sans") << fonts;
  const lumaro::test::DefaultLocaleScope chinese(QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_EQ(family(), "Noto Sans CJK SC") << fonts;
}

// The tolerance lets the same render through and stops a card moved by two pixels.
TEST_F(RemoteProfileRenderTests, ToleranceCatchesATwoPixelShift) {
  auto in = card();
  in.status = RemoteDeviceCardStatus::connected;
  const QImage image = renderDeviceCard(in, queue_, texts_, policy_, {Appearance::light});
  const auto tolerance = lumaro::test::kRenderTolerance;
  const auto again = lumaro::test::compareImages(
      renderDeviceCard(in, queue_, texts_, policy_, {Appearance::light}), image,
      tolerance.channelTolerance);
  EXPECT_TRUE(again.within(tolerance));
  EXPECT_EQ(again.differingPixels, 0);

  QImage pixels = image;
  pixels.setDevicePixelRatio(1);
  QImage shifted(pixels.size(), pixels.format());
  shifted.fill(lumaro::viewkit::toQColor(K4T4TTheme::pageBackground.resolved(Appearance::light)));
  QPainter painter(&shifted);
  painter.drawImage(QPoint(2, 0), pixels.copy(0, 0, pixels.width() - 2, pixels.height()));
  painter.end();
  const auto moved = lumaro::test::compareImages(shifted, image, tolerance.channelTolerance);
  EXPECT_FALSE(moved.within(tolerance)) << moved.differingPixels << " of " << moved.pixels;
}

TEST_F(RemoteProfileRenderTests, CardInEveryStatus) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    for (RemoteDeviceCardStatus status : lumaro::allCases<RemoteDeviceCardStatus>()) {
      auto in = card();
      in.status = status;
      in.selected =
          status == RemoteDeviceCardStatus::connected || status == RemoteDeviceCardStatus::checking;
      in.enableTitle = status == RemoteDeviceCardStatus::disconnected
                           ? std::optional<std::string>("Enable")
                           : std::nullopt;
      const QImage image = renderDeviceCard(in, queue_, texts_, policy_, {appearance});
      expectMatchesReference(image, "card-status-" + std::string(lumaro::toRaw(status)) + "-" +
                                        appearanceName(appearance));
      // The page at the corner; the card mostly its surface.
      const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
      const QRgb page = rgb.pixel(4, 4);
      EXPECT_EQ(page,
                lumaro::viewkit::toQColor(K4T4TTheme::pageBackground.resolved(appearance)).rgb());
      double sum = 0;
      for (int y = 40; y < 170; ++y) {
        for (int x = 40; x < 490; ++x) {
          sum += luminance(rgb.pixel(x, y));
        }
      }
      const double light = sum / (130 * 450);
      if (appearance == Appearance::dark) {
        EXPECT_LT(light, 128);
      } else {
        EXPECT_GT(light, 128);
      }
    }
  }
}

TEST_F(RemoteProfileRenderTests, CardInEveryBatteryRange) {
  struct Case {
    std::optional<int> level;
    std::optional<RemotePowerState> power;
    std::string name;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "absent"},
      {5, RemotePowerState::onBattery, "5"},
      {20, RemotePowerState::charging, "20-charging"},
      {40, RemotePowerState::onBattery, "40"},
      {60, RemotePowerState::externalPower, "60-external"},
      {90, RemotePowerState::onBattery, "90"},
  };
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    for (const Case& c : cases) {
      auto in = card();
      in.status = RemoteDeviceCardStatus::connected;
      in.batteryLevel = c.level;
      in.powerState = c.power;
      expectMatchesReference(renderDeviceCard(in, queue_, texts_, policy_, {appearance}),
                             "card-battery-" + c.name + "-" + appearanceName(appearance));
    }
  }
}

TEST_F(RemoteProfileRenderTests, MappingCanvas) {
  MappingRemoteImageResource images{[] {
    return lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources")
        .value();
  }};
  RemoteButton selected = RemoteButton::ok;
  RemoteMappingCanvasInputs in;
  in.selectedButton = lumaro::viewkit::Binding<RemoteButton>::over(selected);
  in.activeButtons = {RemoteButton::menu};
  in.reservedButtons = {RemoteButton::home};
  in.remoteModel = XiaomiRemoteModel::rc001;
  const RenderedCanvasSource source;
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    in.voiceActive = appearance == Appearance::dark;
    const QImage image = renderMappingCanvas(in, source, 860, images, texts_, {appearance});
    expectMatchesReference(image, "canvas-rc001-" + appearanceName(appearance));
    EXPECT_EQ(image.width(), (860 + 2 * 16) * 2);
  }
  in.remoteModel = XiaomiRemoteModel::rc003;
  expectMatchesReference(renderMappingCanvas(in, source, 800, images, texts_, {Appearance::light}),
                         "canvas-rc003-800-light");
}

}  // namespace
}  // namespace kestrune
