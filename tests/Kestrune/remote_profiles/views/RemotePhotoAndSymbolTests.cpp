// The remote photos show a button at every anchor of the canvas, and every symbol name the
// views and the vocabulary use resolves to a drawing of the symbol table.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"
#include "ViewKit/Symbols.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Mean colour of a small square around a point of the image.
QColor meanAround(const QImage& image, QPointF centre, int radius) {
  double r = 0, g = 0, b = 0, a = 0;
  int count = 0;
  for (int y = static_cast<int>(centre.y()) - radius; y <= centre.y() + radius; ++y) {
    for (int x = static_cast<int>(centre.x()) - radius; x <= centre.x() + radius; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      r += pixel.redF();
      g += pixel.greenF();
      b += pixel.blueF();
      a += pixel.alphaF();
      ++count;
    }
  }
  return QColor::fromRgbF(r / count, g / count, b / count, a / count);
}

double distance(const QColor& a, const QColor& b) {
  return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) +
         std::abs(a.blueF() - b.blueF());
}

TEST(RemotePhotoTests, EveryMappedButtonSitsAtItsAnchor) {
  for (const auto& entry : VoiceRemoteCatalog::entries()) {
    SCOPED_TRACE(entry.photoResource);
    QImage photo;
    ASSERT_TRUE(photo.load(QString::fromStdString(
        (lumaro::test::sourceRoot() / "Kestrune/resources" / (entry.photoResource + ".png"))
            .string())));
    photo = photo.convertToFormat(QImage::Format_ARGB32);
    const auto box = RemoteMappingLayout::kPhotoSize;
    EXPECT_NEAR(photo.width() / static_cast<double>(photo.height()), box.width / box.height, 0.005);
    const double scale = photo.width() / box.width;
    auto pixelAt = [&](lumaro::viewkit::UnitPoint anchor) {
      return QPointF(anchor.x * photo.width(), anchor.y * photo.height());
    };
    // The bare body, below the mapped buttons.
    const QColor body = meanAround(photo, pixelAt({0.5, 0.8}), static_cast<int>(2 * scale));
    ASSERT_GT(body.alphaF(), 0.99);
    std::vector<lumaro::viewkit::UnitPoint> anchors = {RemoteMappingLayout::kVoiceAnchor};
    for (const auto& placement : RemoteMappingLayout::buttonPlacements()) {
      anchors.push_back(placement.anchor);
    }
    for (const auto& anchor : anchors) {
      SCOPED_TRACE(::testing::Message() << anchor.x << ", " << anchor.y);
      const QColor button = meanAround(photo, pixelAt(anchor), static_cast<int>(4 * scale));
      EXPECT_GT(distance(button, body), 0.06);  // a button, not the bare body
    }
  }
}

std::set<std::string> symbolNamesInSources() {
  // Symbol names written inline where the views and tools draw symbols.
  const std::regex call(
      R"re((?:SymbolImage|drawSymbol|symbolSize|glyph)\([^;]*?"([a-z0-9]+(?:\.[a-z0-9]+)*)")re");
  std::set<std::string> names;
  const fs::path source = lumaro::test::sourceRoot();
  for (const fs::path& folder : {source / "Kestrune", source / "tools"}) {
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
      const std::string path = file.path().string();
      if (file.path().extension() != ".cpp" || (path.find("/views/") == std::string::npos &&
                                                path.find("/tools/") == std::string::npos)) {
        continue;
      }
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
        names.insert((*it)[1]);
      }
    }
  }
  return names;
}

TEST(SymbolCoverageTests, EverySymbolNameUsedResolves) {
  std::set<std::string> names = symbolNamesInSources();
  EXPECT_FALSE(names.empty());
  for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
    names.insert(std::string(systemImage(button)));
  }
  names.insert(std::string(ButtonProfileScopeItem::directions().systemImage()));
  for (int level = -1; level <= 101; ++level) {
    names.insert(std::string(batterySymbol(level)));
  }
  names.insert(std::string(batterySymbol(std::nullopt)));
  for (std::string_view name :
       {kSelectedCardSymbol, kChargingBadgeSymbol, kInheritedBindingSymbol, kVoiceButtonSymbol}) {
    names.insert(std::string(name));
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

}  // namespace
}  // namespace kestrune
