#pragma once

// Renders a part of a settings page, light and dark, at twice the point size on the page's
// background with a 16-point margin around it, and compares each render with its reviewed
// reference, references/<name>-light.png and -dark.png (written for review under
// LUMARO_RENDER_DIR too). The part is made by `build` on the page, as wide as `width` (its
// minimum when none is given) and as high as it asks at that width, measured before the page is
// first shown, or once shown with `measureShown` for parts that settle as they show. No control
// is focused, as when the window first shows. Main thread only.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::test {

inline void expectSettingsPartRender(const std::function<QWidget*(QWidget* page)>& build,
                                     const std::string& name, std::optional<double> width,
                                     bool measureShown = false) {
  using namespace lumaro::viewkit;
  constexpr double kScale = 2;
  constexpr double kMargin = 16;
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    const std::string full = name + (appearance == Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(full);
    QWidget page;
    setEnvironment(&page, {appearance, K4T4TTheme::accent, true});
    QWidget* part = build(&page);
    if (measureShown) {
      page.show();
      QApplication::processEvents();
    }
    const int shownWidth = width ? points(*width) : part->minimumSizeHint().width();
    const int height =
        part->hasHeightForWidth() ? part->heightForWidth(shownWidth) : part->sizeHint().height();
    page.resize(shownWidth + points(2 * kMargin), height + points(2 * kMargin));
    part->setGeometry(points(kMargin), points(kMargin), shownWidth, height);
    page.show();
    QApplication::processEvents();
    if (QWidget* focused = page.focusWidget()) {
      focused->clearFocus();
    }
    const QImage image =
        renderWidget(&page, kScale, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + full + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }
}

}  // namespace kestrune::test
