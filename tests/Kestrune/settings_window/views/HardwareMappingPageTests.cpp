// The hardware mapping page in a settings window over a recording coordinator, offscreen on the
// virtual main queue: its parts, the canvas bound to the window, the editor area the filter
// decides, the content made anew for another remote, the scrolls it performs (and the one it
// cannot), the scrolled-state probe, the notices and the toolbar. Renders the window on the page
// (1067 × 760, one pixel a point), light and dark, against reviewed references: no remote, an
// RC001 selected, a binding editor under "all" with stand-in slots, and both notices.

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/RemoteMappingPageCanvas.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using B = RemoteButton;
using T = ButtonTrigger;

// A card-coloured block of a chosen height with its slot's name, standing in for a slot.
class StandIn final : public QWidget {
 public:
  StandIn(std::string name, double height) : name_(std::move(name)) {
    setFixedHeight(points(height));
    setObjectName(QString::fromStdString("standIn:" + name_));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), resolveColor(this, ColorSpec::dynamic(K4T4TTheme::cardSurface)));
    painter.setPen(resolveColor(this, ColorSpec::system(SystemColor::secondary)));
    painter.setFont(systemFont({12}));
    painter.drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(name_));
  }

 private:
  std::string name_;
};

// Slots filled with stand-ins while `filled`, empty otherwise.
class StandInSlots final : public HardwareMappingPageSlots {
 public:
  QWidget* actionFilterControl(SettingsWindowPorts&) override { return block("filter", 32); }
  QWidget* actionEditor(SettingsWindowPorts&, const ShortcutEditingTarget& target) override {
    return block("action editor " + target.id(), 140);
  }
  QWidget* holdEditor(SettingsWindowPorts&, RemoteButton button, bool) override {
    return block("hold editor " + std::string(lumaro::toRaw(button)), 90);
  }
  QWidget* gestureTimingSection(SettingsWindowPorts&) override {
    return block("gesture timing", gestureTimingHeight);
  }
  QWidget* voiceSettingsPanel(SettingsWindowPorts&, bool includeSiriScrollArrow) override {
    panelAskedWithSiriArrow = includeSiriScrollArrow;
    return block("voice settings", 120);
  }
  QWidget* remoteSelector(SettingsWindowPorts&) override {
    if (!selectorWidth) {
      return nullptr;
    }
    auto* selector = new StandIn("remote selector", 60);
    selector->setMinimumWidth(points(*selectorWidth));
    return selector;
  }

  bool filled = false;
  // The width of a stand-in remote selector beside the header; none leaves its slot empty.
  std::optional<double> selectorWidth;
  double gestureTimingHeight = 160;
  std::optional<bool> panelAskedWithSiriArrow;

 private:
  QWidget* block(std::string name, double height) {
    return filled ? new StandIn(std::move(name), height) : nullptr;
  }
};

// The mapping pages of the window: the hardware mapping page over the remote canvas.
class MappingPages final : public SettingsPageSlots {
 public:
  MappingPages(HardwareMappingPageSlots& slots, MappingRemoteImageResource& images)
      : slots_(slots), images_(images) {}

  QWidget* mappingPage(SettingsWindowPorts& ports, SettingsMappingPageVariant) override {
    return new HardwareMappingPage(ports.mapping, ports, slots_,
                                   remoteMappingPageCanvas(ports.mapping, images_), false);
  }

 private:
  HardwareMappingPageSlots& slots_;
  MappingRemoteImageResource& images_;
};

class HardwareMappingPageTest : public test::SettingsViewTest {
 protected:
  HardwareMappingPageTest() {
    settings->profiles().remoteDeviceProfiles = {test::remoteProfile(1, XiaomiRemoteModel::rc001),
                                                 test::remoteProfile(2, XiaomiRemoteModel::rc003)};
    settings->profiles().selectRemoteProfile(test::profileUuid(1));
  }

  // The window on the mapping page, laid out and settled in the appearance.
  HardwareMappingPage& show(SettingsViewOptions options = {},
                            Appearance appearance = Appearance::light) {
    window.reset();
    options.initialSection = SettingsSection::mapping();
    makeView(std::move(options));
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {appearance, K4T4TTheme::accent, true});
    content = new SettingsWindowContent(view->ports(), icons, pages, window.get());
    Stack::vertical(window.get(), 0, {}).add(content);
    window->resize(1067, 760);
    window->show();
    settle();
    return page();
  }

  // Runs the queue and Qt's events until neither has anything left.
  void settle() {
    for (int round = 0; round < 5; ++round) {
      queue.runDue();
      QApplication::processEvents();
    }
  }

  HardwareMappingPage& page() {
    auto* shown = dynamic_cast<HardwareMappingPage*>(content->page());
    EXPECT_NE(shown, nullptr);
    return *shown;
  }
  int scrollValue() { return page().scrollView()->verticalScrollBar()->value(); }
  int anchorY(std::string_view anchor) {
    QWidget* found = page().anchor(anchor);
    EXPECT_NE(found, nullptr) << anchor;
    return found ? found->mapTo(page().content(), QPoint(0, 0)).y() : -1;
  }
  // Where a scroll aligning the anchor with the top ends: at the anchor, or as far as the
  // content goes.
  int topAligned(std::string_view anchor) {
    return std::min(anchorY(anchor), page().scrollView()->verticalScrollBar()->maximum());
  }
  RemoteMappingCanvas* canvas() { return dynamic_cast<RemoteMappingCanvas*>(page().canvas()); }
  // Ends the running animated scroll as its last frame would.
  void finishAnimation() {
    if (QVariantAnimation* animation = page().scrollAnimation()) {
      animation->setCurrentTime(HardwareMappingPage::kScrollMilliseconds);
    }
    settle();
  }

  void expectMatchesReference(const std::string& name, Appearance appearance) {
    const std::string file =
        "window-mapping-" + name + (appearance == Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(file);
    const QImage image =
        renderWidget(window.get(), 1.0, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + file + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  AppIconCatalog<QImage> icons{
      QImage(QString::fromStdString(
          (lumaro::test::sourceRoot() / "Kestrune/resources/AppIcons/faceted-duck.png").string())),
      {}};
  MappingRemoteImageResource images{[] {
    return lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources")
        .value();
  }};
  StandInSlots slots;
  MappingPages pages{slots, images};
  std::unique_ptr<QWidget> window;
  SettingsWindowContent* content = nullptr;
};

TEST_F(HardwareMappingPageTest, WithoutARemoteThePageShowsItsFrameAndACanvasWithoutModel) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  HardwareMappingPage& shown = show();
  EXPECT_TRUE(shown.headerBand()->isVisible());
  EXPECT_EQ(shown.hairline()->height(), 1);
  EXPECT_TRUE(shown.scrollView()->isVisible());
  EXPECT_EQ(shown.profileToolbar(), nullptr);
  EXPECT_EQ(shown.title()->title().toStdString(), texts.text("button_mapping.page.title"));
  EXPECT_EQ(shown.subtitle()->text().toStdString(), texts.text("button_mapping.page.subtitle"));
  EXPECT_EQ(shown.remoteSelector()->objectName(), "mappingRemoteSelectorSlot");
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(canvas()->inputs().remoteModel, std::nullopt);
  EXPECT_EQ(shown.importNotice(), nullptr);
  EXPECT_EQ(shown.corruptedNotice(), nullptr);
  EXPECT_EQ(shown.profileHint(), nullptr);
  EXPECT_EQ(shown.anchor("mapping-action-filter"), nullptr);
  EXPECT_EQ(shown.anchor("mapping-voice-settings"), nullptr);
  EXPECT_NE(shown.anchor("mapping-page-bottom"), nullptr);
  EXPECT_EQ(view->mapping().gestureTimingDraft.get(), RemoteButtonGestureTiming{});
  // The header band sits above the hairline, the scroll area below it.
  EXPECT_LT(shown.headerBand()->geometry().bottom(), shown.hairline()->geometry().top());
  EXPECT_LE(shown.hairline()->geometry().bottom(), shown.scrollView()->geometry().top());
}

TEST_F(HardwareMappingPageTest, TheHeaderGrowsWithItsSubtitlesLines) {
  // Without a selector the subtitle has the band's width to itself; a wide selector beside it
  // leaves it so little that it wraps.
  for (const std::optional<double> selectorWidth :
       {std::optional<double>(), std::optional(440.0)}) {
    SCOPED_TRACE(selectorWidth.value_or(0));
    slots.selectorWidth = selectorWidth;
    HardwareMappingPage& shown = show();
    Text* subtitle = shown.subtitle();
    EXPECT_EQ(subtitle->displayedLines().size(), selectorWidth ? 2 : 1);
    // Every line has its room, between the title and the switch, inside the band.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
    const auto inBand = [&](QWidget* part) {
      return QRect(part->mapTo(shown.headerBand(), QPoint(0, 0)), part->size());
    };
    EXPECT_LT(inBand(shown.title()).bottom(), inBand(subtitle).top());
    EXPECT_LT(inBand(subtitle).bottom(), inBand(shown.customMappingSwitch()).top());
    EXPECT_GE(inBand(shown.title()).top(), 0);
    EXPECT_LT(inBand(shown.customMappingSwitch()).bottom(), shown.headerBand()->height());
  }
}

TEST_F(HardwareMappingPageTest, TheSwitchGoesThroughTheWindowsPermissionCheck) {
  HardwareMappingPage& shown = show();
  calls.clear();
  shown.customMappingSwitch()->click();
  EXPECT_TRUE(settings->preferences().customMappingEnabled.get());
  EXPECT_TRUE(view->permissions().isMappingPermissionAlertPresented.get());
  EXPECT_EQ(calls, std::vector<std::string>{"permissions"});
  settle();
  EXPECT_NE(content->permissionAlert(), nullptr) << "the window's prompt answers the flag";
}

TEST_F(HardwareMappingPageTest, TheFilterDecidesWhichPartsOfTheBindingEditorAreShown) {
  struct Case {
    const char* filter;
    bool actionEditor, holdTab, buttonSpeedTab;
  };
  for (const Case& c :
       {Case{"all", true, true, true}, Case{"hold", false, true, false},
        Case{"buttonSpeed", false, false, true}, Case{"basicKeys", true, false, false}}) {
    SCOPED_TRACE(c.filter);
    SettingsViewOptions options;
    options.initialMappingEditingButton = B::ok;
    options.initialMappingActionFilter = c.filter;
    HardwareMappingPage& shown = show(std::move(options));
    EXPECT_NE(shown.anchor("mapping-action-filter"), nullptr);
    EXPECT_EQ(shown.anchor("mapping-action-editor") != nullptr, c.actionEditor);
    EXPECT_EQ(shown.anchor("mapping-hold-tab") != nullptr, c.holdTab);
    EXPECT_EQ(shown.anchor("mapping-button-speed-tab") != nullptr, c.buttonSpeedTab);
    EXPECT_EQ(shown.anchor("mapping-gesture-timing") != nullptr, c.buttonSpeedTab);
    EXPECT_EQ(shown.anchor("mapping-hold-editor"), nullptr);
  }
}

TEST_F(HardwareMappingPageTest, AnotherRemoteGetsNewContentAtTheTop) {
  slots.filled = true;
  SettingsViewOptions options;
  options.initialMappingEditingButton = B::ok;
  HardwareMappingPage& shown = show(std::move(options));
  QWidget* before = shown.content();
  ASSERT_GT(shown.scrollView()->verticalScrollBar()->maximum(), 100);
  shown.scrollView()->verticalScrollBar()->setValue(200);
  EXPECT_TRUE(view->mapping().mappingContentIsScrolled.get());

  settings->profiles().selectRemoteProfile(test::profileUuid(2));
  settle();
  EXPECT_NE(shown.content(), before);
  EXPECT_EQ(scrollValue(), 0);
  EXPECT_EQ(shown.scrollAnimation(), nullptr);
  EXPECT_FALSE(view->mapping().mappingContentIsScrolled.get());
  EXPECT_EQ(shown.anchor("mapping-action-filter"), nullptr);
  EXPECT_EQ(canvas()->inputs().remoteModel, XiaomiRemoteModel::rc003);
}

TEST_F(HardwareMappingPageTest, APickedTriggerScrollsTheFilterBarToTheTopOverAQuarterSecond) {
  slots.filled = true;
  slots.gestureTimingHeight = 900;
  HardwareMappingPage& shown = show();
  canvas()->editRequested().emit(B::down, T::longPress);
  settle();
  QVariantAnimation* animation = shown.scrollAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 250);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::BezierSpline);
  const int filterY = anchorY("mapping-action-filter");
  EXPECT_EQ(animation->endValue().toInt(), filterY);
  finishAnimation();
  EXPECT_EQ(scrollValue(), filterY);
  EXPECT_EQ(topAligned("mapping-action-filter"), filterY);
  EXPECT_TRUE(view->mapping().mappingContentIsScrolled.get());
}

TEST_F(HardwareMappingPageTest, TheProbeFollowsTheContentsTop) {
  slots.filled = true;
  SettingsViewOptions options;
  options.initialMappingEditingButton = B::ok;
  HardwareMappingPage& shown = show(std::move(options));
  QScrollBar* bar = shown.scrollView()->verticalScrollBar();
  bar->setValue(0);
  EXPECT_FALSE(view->mapping().mappingContentIsScrolled.get());
  bar->setValue(1);
  EXPECT_TRUE(view->mapping().mappingContentIsScrolled.get());
  bar->setValue(0);
  EXPECT_FALSE(view->mapping().mappingContentIsScrolled.get());
}

TEST_F(HardwareMappingPageTest, OpeningOnTheGestureTimingSectionWithoutAnEditorStaysAtTheTop) {
  slots.filled = true;
  SettingsViewOptions options;
  options.initialMappingScrollsToGestureTiming = true;
  show(std::move(options));
  EXPECT_EQ(view->hardwareMapping().scrollRequests(),
            (std::vector<MappingScrollRequest>{{"mapping-gesture-timing", false}}));
  EXPECT_EQ(scrollValue(), 0);
}

TEST_F(HardwareMappingPageTest, OpeningOnTheGestureTimingSectionWithAnEditorEndsAtTheFilterBar) {
  slots.filled = true;
  slots.gestureTimingHeight = 900;
  SettingsViewOptions options;
  options.initialMappingScrollsToGestureTiming = true;
  options.initialMappingEditingButton = B::ok;
  options.initialMappingActionFilter = "buttonSpeed";
  show(std::move(options));
  EXPECT_EQ(view->hardwareMapping().scrollRequests(),
            (std::vector<MappingScrollRequest>{{"mapping-gesture-timing", false},
                                               {"mapping-action-filter", false}}));
  EXPECT_EQ(page().scrollAnimation(), nullptr);
  EXPECT_EQ(scrollValue(), anchorY("mapping-action-filter"));
  EXPECT_GT(scrollValue(), 0);
}

TEST_F(HardwareMappingPageTest, TheHoldEditorAndTheVoicePanelHaveTheirAnchors) {
  slots.filled = true;
  HardwareMappingPage& shown = show();
  canvas()->holdEditRequested().emit(B::volumeUp);
  settle();
  finishAnimation();
  EXPECT_NE(shown.anchor("mapping-hold-editor"), nullptr);
  EXPECT_EQ(scrollValue(), topAligned("mapping-hold-editor"));
  EXPECT_GT(scrollValue(), 0);
  canvas()->voiceSettingsRequested().emit();
  settle();
  finishAnimation();
  EXPECT_EQ(shown.anchor("mapping-hold-editor"), nullptr);
  EXPECT_NE(shown.anchor("mapping-voice-settings"), nullptr);
  EXPECT_EQ(slots.panelAskedWithSiriArrow, false);
}

TEST_F(HardwareMappingPageTest, NoticesAndTheToolbarComeAndGoWithTheirValues) {
  HardwareMappingPage& shown = show();
  settings->configuration().configurationImportNotice =
      ConfigurationImportReport{{"buttonBindings"}, {"Zed"}};
  settings->corruptedSettingKeys = std::vector<std::string>{"usage.dailyStatistics"};
  macroFeature.isButtonProfilesVisible = true;
  settle();
  ASSERT_NE(shown.importNotice(), nullptr);
  ASSERT_NE(shown.corruptedNotice(), nullptr);
  EXPECT_LT(shown.importNotice()->mapTo(shown.content(), QPoint()).y(),
            shown.corruptedNotice()->mapTo(shown.content(), QPoint()).y());
  EXPECT_LT(shown.corruptedNotice()->mapTo(shown.content(), QPoint()).y(),
            shown.canvas()->mapTo(shown.content(), QPoint()).y());
  EXPECT_NE(shown.profileToolbar(), nullptr);

  settings->configuration().configurationImportNotice = std::nullopt;
  settings->corruptedSettingKeys = std::vector<std::string>{};
  macroFeature.isButtonProfilesVisible = false;
  settle();
  EXPECT_EQ(shown.importNotice(), nullptr);
  EXPECT_EQ(shown.corruptedNotice(), nullptr);
  EXPECT_EQ(shown.profileToolbar(), nullptr);
  EXPECT_EQ(shown.canvas()->mapTo(shown.content(), QPoint()).y(), 0);
}

// ---- Renders ----

TEST_F(HardwareMappingPageTest, RendersWithoutARemote) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show({}, appearance);
    expectMatchesReference("no-remote", appearance);
  }
}

TEST_F(HardwareMappingPageTest, RendersAnRc001) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show({}, appearance);
    expectMatchesReference("rc001", appearance);
  }
}

TEST_F(HardwareMappingPageTest, RendersABindingEditorUnderAll) {
  slots.filled = true;
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    SettingsViewOptions options;
    options.initialMappingEditingButton = B::ok;
    options.initialMappingEditingTrigger = T::doubleClick;
    show(std::move(options), appearance);
    expectMatchesReference("binding-editor", appearance);
  }
}

TEST_F(HardwareMappingPageTest, RendersBothNotices) {
  settings->configuration().configurationImportNotice =
      ConfigurationImportReport{{"buttonBindings", "selectedAudioDeviceUID"}, {"Zed", "Figma"}};
  settings->corruptedSettingKeys = std::vector<std::string>{"remoteDeviceProfiles", "noSuchKey"};
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show({}, appearance);
    expectMatchesReference("notices", appearance);
  }
}

}  // namespace
}  // namespace kestrune
