// Renders the settings window's content at the window's default size (1067 × 760, one pixel a
// point), light and dark, and compares each render with its reviewed reference image
// (references/, refreshed by scripts/refresh-render-references.sh); the renders are also written
// under the build folder (renders/settings_window/) for review. The pages are stand-ins of a
// chosen height in the page frame; the mapping page is an empty slot. Fonts are pinned by the
// test fontconfig file; settings_window_render_colours.py samples the references apart from Qt.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/SettingsSidebar.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Hover.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;

// Framed pages with the section's title as header and a card-coloured block of a chosen height
// as content.
class StandInPages final : public SettingsPageSlots {
 public:
  explicit StandInPages(const TextLookup& texts) : texts_(texts) {}

  SettingsFramedPage connectionPage(SettingsWindowPorts&) override {
    return page("settings.section.connection");
  }
  SettingsFramedPage aboutPage(SettingsWindowPorts&, const AppIconCatalog<QImage>&) override {
    return page("settings.section.settings");
  }

  double contentHeight = 180;

 private:
  class Block final : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter(this).fillRect(rect(),
                              resolveColor(this, ColorSpec::dynamic(K4T4TTheme::cardSurface)));
    }
  };

  SettingsFramedPage page(std::string_view titleKey) {
    auto* block = new Block;
    block->setFixedHeight(points(contentHeight));
    return {new Text(texts_.text(titleKey), {24, FontWeight::semibold}), block};
  }

  const TextLookup& texts_;
};

class SettingsWindowRenderTest : public test::SettingsViewTest {
 protected:
  SettingsWindowRenderTest() {
    lumaro::platform::PropertyListDictionary info;
    info["CFBundleShortVersionString"] = lumaro::platform::PropertyList(std::string("2.4.1"));
    bundle = lumaro::platform::BundleInformation(info);
  }

  // The content of a window on the section, laid out and settled in the appearance; reduced
  // motion lets a hover show at once.
  SettingsWindowContent& show(const std::string& section, Appearance appearance) {
    window.reset();
    SettingsViewOptions options;
    options.initialSection = SettingsSection{section};
    makeView(std::move(options));
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {appearance, K4T4TTheme::accent, true});
    content = new SettingsWindowContent(view->ports(), icons, pages, window.get());
    Stack::vertical(window.get(), 0, {}).add(content);
    window->resize(1067, 760);
    window->show();
    queue.runDue();
    QApplication::processEvents();
    return *content;
  }

  void expectMatchesReference(const std::string& name) {
    SCOPED_TRACE(name);
    const QImage image =
        renderWidget(
            window.get(), 1.0,
            toQColor(K4T4TTheme::pageBackground.resolved(environment(window.get()).appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + name + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  static std::string appearanceName(Appearance appearance) {
    return appearance == Appearance::dark ? "dark" : "light";
  }

  AppIconCatalog<QImage> icons{
      QImage(QString::fromStdString(
          (lumaro::test::sourceRoot() / "Kestrune/resources/AppIcons/faceted-duck.png").string())),
      {}};
  StandInPages pages{texts};
  std::unique_ptr<QWidget> window;
  SettingsWindowContent* content = nullptr;
};

TEST_F(SettingsWindowRenderTest, MappingWithAnEntryHovered) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show("mapping", appearance);
    content->sidebar().button(SettingsSection::transcripts())->hover().setHovered(true);
    expectMatchesReference("window-mapping-hovered-" + appearanceName(appearance));
  }
}

TEST_F(SettingsWindowRenderTest, ConnectionWithAShortPage) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show("connection", appearance);
    expectMatchesReference("window-connection-" + appearanceName(appearance));
  }
}

TEST_F(SettingsWindowRenderTest, CommonPhrasesWithATallPage) {
  pages.contentHeight = 1400;
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show("commonPhrases", appearance);
    auto* frame = dynamic_cast<SettingsPageFrame*>(content->page());
    ASSERT_NE(frame, nullptr);
    QScrollBar* bar = frame->scrollView()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    expectMatchesReference("window-common-phrases-tall-" + appearanceName(appearance));
  }
}

}  // namespace
}  // namespace kestrune
