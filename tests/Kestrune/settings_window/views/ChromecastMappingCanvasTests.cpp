// The Chromecast mapping canvas offscreen over scripted inputs: its cards in the remote's order
// and the columns a width holds, the looks it applies by state, the clicks it passes on (and a
// reserved card's that it swallows), the trigger row that keeps the highlight when the pointer
// moves fast, the hover durations and reduced motion, and the voice banner. Then the Chromecast
// mapping page in a settings window over a recording coordinator: the HCI button panel only with
// the channel candidate, the canvas bound to the window, and renders of the window on the page
// (1067 × 1180, or 1320 with the panel, one pixel a point), light and dark, against reviewed
// references.

#include "Kestrune/settings_window/views/ChromecastMappingCanvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/ChromecastMappingPage.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/SettingsWindowContent.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using Summary = ChromecastMappingSlotSummary;
using namespace std::chrono_literals;

// Texts that are their own keys.
class KeyTexts final : public TextLookup {
 public:
  std::string text(std::string_view key) const override { return std::string(key); }
};

lumaro::platform::ResourceBundle resources() {
  return lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources")
      .value();
}

void enter(QWidget* widget, bool entered) {
  QEvent event(entered ? QEvent::Enter : QEvent::Leave);
  QApplication::sendEvent(widget, &event);
  QApplication::processEvents();
}

// Clicks the left button at the middle of `widget` through its window, as the pointer would.
void click(QWidget* widget) {
  QWidget* window = widget->window();
  const QPoint point = widget->mapTo(window, widget->rect().center());
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  QApplication::processEvents();
}

// Titles made of the identifiers; a slot is configured when the test lists it, and one control's
// hold repeats.
class ScriptedChromecastSource final : public ChromecastMappingCanvasSource {
 public:
  std::string buttonTitle(const std::string& id) const override { return "Title " + id; }
  std::string triggerTitle(const std::string& trigger) const override { return "T " + trigger; }
  Summary actionSummary(const std::string& id, const std::string& trigger) const override {
    return configured.contains(id + "/" + trigger) ? Summary{"Escape", true, std::nullopt}
                                                   : Summary{"None", false, std::nullopt};
  }
  Summary holdSummary(const std::string& id) const override {
    return id == heldID ? Summary{"Repeat", true, "Repeat while held"}
                        : Summary{"Hold", false, std::nullopt};
  }

  std::set<std::string> configured{"select/singleClick"};
  std::string heldID = "up";
};

class ChromecastMappingCanvasTest : public ::testing::Test {
 protected:
  ChromecastMappingCanvasInputs recordingInputs() {
    ChromecastMappingCanvasInputs inputs;
    inputs.selectedControlID = Binding<std::string>::over(selected);
    inputs.labels = {"Voice", "Fixed", "Hold to talk."};
    return inputs;
  }

  // The canvas over the scripted source, each of its requests recorded as one line.
  ChromecastMappingCanvas& show(ChromecastMappingCanvasInputs inputs, double width = 760,
                                bool reduceMotion = true) {
    requests.clear();
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {Appearance::light, K4T4TTheme::accent, reduceMotion});
    canvas = new ChromecastMappingCanvas(resources, texts, source, std::move(inputs), window.get());
    requests.push_back(
        canvas->editRequested().connect([this](const std::string& id, const std::string& trigger) {
          calls.push_back("edit " + id + " " + trigger + " (selected " + selected + ")");
        }));
    requests.push_back(canvas->holdEditRequested().connect([this](const std::string& id) {
      calls.push_back("hold " + id + " (selected " + selected + ")");
    }));
    requests.push_back(
        canvas->voiceSettingsRequested().connect([this] { calls.push_back("voice"); }));
    Stack::vertical(window.get(), 0, {}).add(canvas);
    window->resize(static_cast<int>(width), 1000);
    window->show();
    QApplication::processEvents();
    return *canvas;
  }

  std::string selected = "select";
  ScriptedChromecastSource source;
  std::vector<std::string> calls;
  KeyTexts texts;
  RemoteCatalogPhoto::BundleResolver resources = [] { return kestrune::resources(); };
  std::unique_ptr<QWidget> window;
  ChromecastMappingCanvas* canvas = nullptr;
  std::vector<lumaro::Subscription> requests;
};

TEST_F(ChromecastMappingCanvasTest, FourteenCardsInOrderInAsManyColumnsAsFit) {
  ChromecastMappingCanvas& shown = show(recordingInputs(), 760);
  std::vector<std::string> ids;
  for (ChromecastControlCard* card : shown.cards()) {
    ids.push_back(card->controlID());
  }
  EXPECT_EQ(ids, chromecastCanvasControlIDs());
  EXPECT_EQ(shown.columnCount(), 3);
  // Left to right, then top to bottom; the rows' tops 12 apart below the tallest card.
  const QRect power = shown.card("power")->geometry();
  const QRect up = shown.card("up")->geometry();
  const QRect left = shown.card("left")->geometry();
  EXPECT_EQ(up.top(), power.top());
  EXPECT_EQ(up.left() - power.right() - 1, 12);
  EXPECT_EQ(left.left(), power.left());
  EXPECT_EQ(left.top(), power.bottom() + 1 + 12);
  EXPECT_GE(power.width(), 230);
  // The banner sits above the grid, 16 apart, 8 below the canvas's top.
  EXPECT_EQ(shown.banner()->geometry().top(), 8);
  window->resize(472, 1000);
  QApplication::processEvents();
  EXPECT_EQ(shown.columnCount(), 2);
  window->resize(471, 1000);
  QApplication::processEvents();
  EXPECT_EQ(shown.columnCount(), 1);
  EXPECT_EQ(shown.card("up")->geometry().left(), shown.card("power")->geometry().left());
}

TEST_F(ChromecastMappingCanvasTest, CardsTakeTheirLooksAndTextsFromTheInputs) {
  ChromecastMappingCanvasInputs inputs = recordingInputs();
  inputs.activeControlIDs = {"select", "mute"};
  ChromecastMappingCanvas& shown = show(std::move(inputs));
  ChromecastControlCard* both = shown.card("select");
  EXPECT_EQ(both->look(), chromecastCardLook(true, true, false, false));
  EXPECT_EQ(both->surfaceStyle().borderWidth, 2);
  EXPECT_EQ(both->surfaceStyle().shadowRadius, 6);
  EXPECT_EQ(both->title()->text().toStdString(), "Title select");
  EXPECT_TRUE(isAccessibilitySelected(both->title()));
  EXPECT_EQ(shown.card("mute")->look(), chromecastCardLook(false, true, false, false));
  EXPECT_FALSE(isAccessibilitySelected(shown.card("mute")->title()));

  ChromecastTriggerRow* set = both->row("singleClick");
  EXPECT_EQ(set->title()->text().toStdString(), "T singleClick");
  EXPECT_EQ(set->summary()->text().toStdString(), "Escape");
  EXPECT_FALSE(set->dot()->isHidden());
  EXPECT_EQ(set->look(), chromecastTriggerRowLook(true, false));
  EXPECT_EQ(plainToolTip(set).toStdString(), "Escape");
  ChromecastTriggerRow* empty = both->row("longPress");
  EXPECT_TRUE(empty->dot()->isHidden());
  EXPECT_EQ(empty->look(), chromecastTriggerRowLook(false, false));
  EXPECT_EQ(empty->surfaceStyle().fills, std::vector{ColorSpec::dynamic(K4T4TTheme::slotEmpty)});

  // The pill's help is the detail where there is one.
  EXPECT_EQ(plainToolTip(shown.card("up")->holdPill()).toStdString(), "Repeat while held");
  EXPECT_EQ(shown.card("up")->holdLook(), chromecastHoldPillLook(true, false));
  EXPECT_EQ(plainToolTip(shown.card("down")->holdPill()).toStdString(), "Hold");

  // An id that matches no card selects none.
  selected = "menu";
  shown.refresh();
  for (ChromecastControlCard* card : shown.cards()) {
    EXPECT_FALSE(isAccessibilitySelected(card->title())) << card->controlID();
  }
}

TEST_F(ChromecastMappingCanvasTest, ClicksWriteTheSelectionFirstAndPassOn) {
  ChromecastMappingCanvas& shown = show(recordingInputs());
  ChromecastControlCard* home = shown.card("home");
  click(home->row("doubleClick"));
  click(shown.card("back")->holdPill());
  EXPECT_EQ(calls, (std::vector<std::string>{"edit home doubleClick (selected home)",
                                             "hold back (selected back)"}));
  // The card and its title only select.
  calls.clear();
  click(shown.card("mute")->title());
  EXPECT_EQ(selected, "mute");
  home->select();
  EXPECT_EQ(selected, "home");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(isAccessibilitySelected(home->title()));
}

TEST_F(ChromecastMappingCanvasTest, AReservedCardIsDimmedAndIgnoresEveryClick) {
  ChromecastMappingCanvasInputs inputs = recordingInputs();
  inputs.systemReservedControlIDs = {"select"};
  inputs.activeControlIDs = {"select"};
  ChromecastMappingCanvas& shown = show(std::move(inputs));
  ChromecastControlCard* reserved = shown.card("select");
  selected = "home";
  shown.refresh();
  EXPECT_TRUE(reserved->isReserved());
  EXPECT_EQ(reserved->contentOpacity(), 0.52);
  // It keeps showing its activity and summaries.
  EXPECT_EQ(reserved->look().border, ColorSpec::dynamic(K4T4TTheme::liveActive));
  EXPECT_EQ(reserved->row("singleClick")->summary()->text().toStdString(), "Escape");

  click(reserved);
  click(reserved->title());
  click(reserved->holdPill());
  click(reserved->row("singleClick"));
  reserved->select();
  reserved->rowClicked("singleClick");
  reserved->holdPillClicked();
  EXPECT_EQ(selected, "home");
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChromecastMappingCanvasTest, AFastMoveBetweenRowsLeavesTheSecondHighlighted) {
  ChromecastMappingCanvas& shown = show(recordingInputs());
  ChromecastControlCard* card = shown.card("select");
  enter(card->row("singleClick"), true);
  EXPECT_EQ(card->hoveredTrigger(), "singleClick");
  // The second row's enter arrives before the first row's leave.
  enter(card->row("doubleClick"), true);
  enter(card->row("singleClick"), false);
  EXPECT_EQ(card->hoveredTrigger(), "doubleClick");
  EXPECT_TRUE(card->row("doubleClick")->isHovered());
  EXPECT_EQ(card->row("doubleClick")->look(), chromecastTriggerRowLook(false, true));
  EXPECT_EQ(card->row("singleClick")->look(), chromecastTriggerRowLook(true, false));
  enter(card->row("doubleClick"), false);
  EXPECT_EQ(card->hoveredTrigger(), std::nullopt);
}

TEST_F(ChromecastMappingCanvasTest, HoversEaseOverTheirDurationsOrAtOnceWithReducedMotion) {
  for (bool reduceMotion : {false, true}) {
    SCOPED_TRACE(reduceMotion);
    ChromecastMappingCanvas& shown = show(recordingInputs(), 760, reduceMotion);
    ChromecastControlCard* card = shown.card("power");
    EXPECT_EQ(card->hoverDuration(), 140ms);
    EXPECT_EQ(card->holdPill()->hoverDuration(), 120ms);
    EXPECT_EQ(card->row("longPress")->hoverDuration(), 100ms);
    EXPECT_EQ(shown.banner()->voiceCard()->hoverDuration(), 140ms);
    const std::vector<Surface*> hovered{card, card->holdPill(), card->row("longPress"),
                                        shown.banner()};
    for (Surface* surface : hovered) {
      // Looked at as the event is handled, before any frame of an animation could run.
      QEvent entered(QEvent::Enter);
      QApplication::sendEvent(surface, &entered);
      EXPECT_TRUE(surface->isHovered()) << surface->objectName().toStdString();
      EXPECT_EQ(surface->hoverProgress() == 1.0, reduceMotion)
          << surface->objectName().toStdString();
    }
    // The banner drives its voice card, which follows no pointer of its own.
    EXPECT_TRUE(shown.banner()->isVoiceCardHovered());
    EXPECT_TRUE(shown.banner()->voiceCard()->isHovered());
    EXPECT_EQ(shown.banner()->voiceCard()->hoverProgress() == 1.0, reduceMotion);
    QApplication::processEvents();
    EXPECT_TRUE(shown.banner()->voiceCard()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The configured pill hovered shows accent text.
    EXPECT_EQ(card->holdLook(), chromecastHoldPillLook(false, true));
    EXPECT_EQ(shown.card("up")->holdLook(), chromecastHoldPillLook(true, false));
    enter(shown.card("up")->holdPill(), true);
    EXPECT_EQ(shown.card("up")->holdLook().textColor, ColorSpec::dynamic(K4T4TTheme::accent));
  }
}

TEST_F(ChromecastMappingCanvasTest, TheBannerOpensTheVoiceSettingsAndShowsTheVoiceSession) {
  ChromecastMappingCanvasInputs inputs = recordingInputs();
  ChromecastMappingCanvas& shown = show(inputs);
  ChromecastVoiceBanner* banner = shown.banner();
  enter(banner, false);
  EXPECT_EQ(banner->look(), chromecastVoiceBannerLook(false, false));
  EXPECT_EQ(banner->icon()->name(), "mic.fill");
  EXPECT_FALSE(banner->photo()->isHidden());
  EXPECT_TRUE(isAccessibilityHidden(banner->photo()));
  click(banner);
  click(banner->voiceCard());
  EXPECT_EQ(calls, (std::vector<std::string>{"voice", "voice"}));

  inputs.voiceActive = true;
  shown.setInputs(inputs);
  enter(banner, true);
  EXPECT_EQ(banner->look(), chromecastVoiceBannerLook(true, true));
  EXPECT_EQ(banner->icon()->name(), "waveform");
  EXPECT_EQ(banner->voiceCard()->surfaceStyle().borderWidth, 1.5);
  EXPECT_EQ(banner->voiceCard()->surfaceStyle().border,
            ColorSpec::dynamic(K4T4TTheme::liveActive, 0.75));
}

// ---- The page in a settings window ----

class ChromecastPages final : public SettingsPageSlots {
 public:
  explicit ChromecastPages(const TextLookup& texts) : texts_(texts) {}
  QWidget* mappingPage(SettingsWindowPorts& ports, SettingsMappingPageVariant) override {
    return new HardwareMappingPage(ports.mapping, ports, slots_,
                                   chromecastMappingPageCanvas(ports.mapping, texts_), false);
  }

 private:
  const TextLookup& texts_;
  HardwareMappingPageSlots slots_;
};

class ChromecastMappingPageTest : public test::SettingsViewTest {
 protected:
  ChromecastMappingPageTest() {
    settings->profiles().remoteDeviceProfiles = {
        test::remoteProfile(1, XiaomiRemoteModel::chromecastVoiceRemote)};
    settings->profiles().selectRemoteProfile(test::profileUuid(1));
  }

  HardwareMappingPage& show(Appearance appearance = Appearance::light, int height = 1180) {
    window.reset();
    SettingsViewOptions options;
    options.initialSection = SettingsSection::mapping();
    makeView(std::move(options));
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {appearance, K4T4TTheme::accent, true});
    content = new SettingsWindowContent(view->ports(), icons, pages, window.get());
    Stack::vertical(window.get(), 0, {}).add(content);
    window->resize(1067, height);
    window->show();
    settle();
    return page();
  }
  void settle() {
    for (int round = 0; round < 5; ++round) {
      queue.runDue();
      QApplication::processEvents();
    }
  }
  HardwareMappingPage& page() { return *dynamic_cast<HardwareMappingPage*>(content->page()); }
  ChromecastMappingContent& chromecast() {
    return *dynamic_cast<ChromecastMappingContent*>(page().canvas());
  }

  // chromecast_card_colours.py samples the power card of the plain and reserved renders here.
  void expectPowerCardWhereTheColourCheckLooks() {
    ChromecastControlCard* power = chromecast().canvas()->card("power");
    EXPECT_EQ(QRect(power->mapTo(window.get(), QPoint(0, 0)), power->size()),
              QRect(167, 316, 285, 141));
  }

  void expectMatchesReference(const std::string& name, Appearance appearance) {
    const std::string file =
        "window-chromecast-" + name + (appearance == Appearance::dark ? "-dark" : "-light");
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
  ChromecastPages pages{texts};
  std::unique_ptr<QWidget> window;
  SettingsWindowContent* content = nullptr;
};

TEST_F(ChromecastMappingPageTest, WithoutTheChannelCandidateNoPartOfThePanelShows) {
  coordinator.chromecast.hciCandidate = false;
  coordinator.chromecast.hciUsable = true;
  settings->preferences().chromecastHCIButtonsEnabled = true;
  show();
  EXPECT_EQ(chromecast().hciControls(), nullptr);
  EXPECT_EQ(page().findChild<QWidget*>("chromecast.hci"), nullptr);
  EXPECT_EQ(page().findChild<QWidget*>("chromecast.hci.toggle"), nullptr);
  EXPECT_EQ(page().findChild<QWidget*>("chromecast.hci.authorize"), nullptr);
  ASSERT_NE(chromecast().canvas(), nullptr);
  EXPECT_EQ(chromecast().canvas()->cards().size(), 14u);
}

TEST_F(ChromecastMappingPageTest, ThePanelStandsAboveTheCanvasAndFollowsTheCoordinator) {
  coordinator.chromecast.hciCandidate = true;
  show();
  QWidget* panel = chromecast().hciControls();
  ASSERT_NE(panel, nullptr);
  EXPECT_LT(panel->geometry().bottom(), chromecast().canvas()->geometry().top());
  EXPECT_EQ(page().findChild<QWidget*>("chromecast.hci.authorize"), nullptr);

  // The switch is on and the channel usable: the panel is made again with its button.
  coordinator.chromecast.hciUsable = true;
  settings->preferences().chromecastHCIButtonsEnabled = true;
  settle();
  ASSERT_NE(chromecast().hciControls(), nullptr);
  auto* authorize = page().findChild<QWidget*>("chromecast.hci.authorize");
  ASSERT_NE(authorize, nullptr);
  calls.clear();
  click(authorize);
  EXPECT_EQ(calls, std::vector<std::string>{"authorizeK4HCI"});
}

TEST_F(ChromecastMappingPageTest, TheCanvasIsBoundToTheWindow) {
  show();
  ChromecastMappingCanvas* canvas = chromecast().canvas();
  EXPECT_EQ(view->mapping().selectedChromecastControlID.get(), "select");
  EXPECT_TRUE(isAccessibilitySelected(canvas->card("select")->title()));
  click(canvas->card("home")->row("longPress"));
  EXPECT_EQ(view->mapping().selectedChromecastControlID.get(), "home");
  EXPECT_EQ(view->mapping().selectedRemoteButton.get(), RemoteButton::home);
  EXPECT_EQ(view->mapping().mappingEditingTarget.get(),
            (ShortcutEditingTarget{RemoteButton::home, ButtonTrigger::longPress}));
  settle();
  canvas = chromecast().canvas();
  EXPECT_TRUE(isAccessibilitySelected(canvas->card("home")->title()));

  coordinator.chromecast.activeChromecastControls = {"up"};
  coordinator.window.willChange.emit();
  settle();
  EXPECT_EQ(chromecast().canvas()->card("up")->look().border,
            ColorSpec::dynamic(K4T4TTheme::liveActive));
}

// Renders: the page without and with the panel; a selected card beside an active and selected
// one, a reserved one and a hovered slot; the banner idle and in a voice session.
TEST_F(ChromecastMappingPageTest, RendersWithoutThePanel) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    expectPowerCardWhereTheColourCheckLooks();
    expectMatchesReference("plain", appearance);
  }
}

TEST_F(ChromecastMappingPageTest, RendersThePanelCardStatesAndAVoiceSession) {
  coordinator.chromecast.hciCandidate = true;
  coordinator.chromecast.hciUsable = true;
  coordinator.chromecast.hciStatus = K4T4THCIStatus::waitingForStream;
  settings->preferences().chromecastHCIButtonsEnabled = true;
  coordinator.chromecast.activeChromecastControls = {"up", "home"};
  coordinator.chromecast.chromecastVoiceActive = true;
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    show(appearance, 1320);
    view->mapping().selectedChromecastControlID = "home";
    settle();
    ChromecastControlCard* back = chromecast().canvas()->card("back");
    enter(back, true);
    enter(back->row("doubleClick"), true);
    expectMatchesReference("states", appearance);
  }
}

TEST_F(ChromecastMappingPageTest, RendersAProfileWithEveryCardReserved) {
  for (Appearance appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    view->mapping().editingMappingProfileID = test::profileUuid(40);
    settle();
    expectPowerCardWhereTheColourCheckLooks();
    expectMatchesReference("reserved", appearance);
  }
}

}  // namespace
}  // namespace kestrune
