// A mapping editor's save status row as built: what each layout shows (the status text in its
// colour with its tip, the links), that the links call their callbacks, and the saved row,
// light and dark, compared with its reviewed references (references/mapping-save-status-saved-
// <appearance>.png), whose capsule save_status_capsule_colours.py samples with Pillow.

#include "Kestrune/settings_window/views/MappingSaveStatusRow.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::points;

constexpr double kStatusRowMargin = 16;  // page around the row, in points
constexpr double kStatusRowWidth = 200;
constexpr double kStatusRowHeight = 24;

class MappingSaveStatusRowTest : public ::testing::Test {
 protected:
  test::TestTextTable texts_{
      {"button_mapping.save.success", "Saved"},
      {"button_mapping.save.failed", "Not saved"},
      {"button_mapping.save.automatic", "Changes are saved automatically"},
      {"button_mapping.save.retry", "Retry"},
  };
};

MappingSaveStatusLayout savedStatusLayout() {
  return {"button_mapping.save.success", MappingSaveStatusTone::success,
          "button_mapping.save.success", false, false};
}

TEST_F(MappingSaveStatusRowTest, ShowsTheLayoutAndCallsItsLinks) {
  MappingSaveStatusRow row(texts_);
  EXPECT_EQ(row.statusText()->text().toStdString(), "Changes are saved automatically");
  EXPECT_TRUE(row.retryLink()->isHidden());
  EXPECT_TRUE(row.restoreLink()->isHidden());

  int retries = 0;
  int restores = 0;
  row.setOnRetry([&] { ++retries; });
  row.setOnRestore([&] { ++restores; });
  row.show({"button_mapping.save.failed", MappingSaveStatusTone::failure,
            "button_mapping.save.failed", true, true});
  row.QWidget::show();
  EXPECT_EQ(row.statusText()->text().toStdString(), "Not saved");
  EXPECT_EQ(row.statusText()->color(), mappingSaveStatusTextColor(MappingSaveStatusTone::failure));
  EXPECT_EQ(lumaro::viewkit::plainToolTip(row.statusText()).toStdString(), "Not saved");
  EXPECT_EQ(row.retryLink()->text().toStdString(), "Retry");
  QTest::mouseClick(row.retryLink(), Qt::LeftButton);
  QTest::mouseClick(row.restoreLink(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(restores, 1);

  // A line without a tip carries none.
  row.show(
      {"button_mapping.save.failed", MappingSaveStatusTone::plain, std::nullopt, false, false});
  EXPECT_EQ(lumaro::viewkit::plainToolTip(row.statusText()).toStdString(), "");
}

TEST_F(MappingSaveStatusRowTest, TheSavedRowMatchesItsReferences) {
  const auto renderFolder = lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  std::filesystem::create_directories(renderFolder);
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    const std::string name = std::string("mapping-save-status-saved-") +
                             (appearance == Appearance::dark ? "dark" : "light");
    SCOPED_TRACE(name);
    QWidget page;
    page.resize(points(kStatusRowWidth + 2 * kStatusRowMargin),
                points(kStatusRowHeight + 2 * kStatusRowMargin));
    auto* row = new MappingSaveStatusRow(texts_, &page);
    row->show(savedStatusLayout());
    row->setGeometry(points(kStatusRowMargin), points(kStatusRowMargin), points(kStatusRowWidth),
                     points(kStatusRowHeight));
    lumaro::viewkit::setEnvironment(&page, {appearance, K4T4TTheme::accent, false});
    const QImage image =
        lumaro::viewkit::renderWidget(
            &page, 2, lumaro::viewkit::toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(row->capsule()->isHidden());
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + name + ".png", renderFolder);
  }
}

}  // namespace
}  // namespace kestrune
