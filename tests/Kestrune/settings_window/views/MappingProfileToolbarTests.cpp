// The mapping profile toolbar, its save-as-profile sheet and the binding editor's macro choices
// over a settings window and a scripted macro feature, offscreen: what their chips, buttons,
// fields and cards do, the fade under the band, the sheet's keys, the search field's
// registration and focus request, and their renders compared with reviewed references
// (references/, also written under the build folder's renders/settings_window/ for review).
// Fonts are pinned by the test fontconfig file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings_window/SearchFocus.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"
#include "Kestrune/settings_window/views/MappingMacroChoices.h"
#include "Kestrune/settings_window/views/MappingProfileToolbar.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/settings_window/MappingProfilesCatalog.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using B = RemoteButton;
using T = ButtonTrigger;
using test::profileUuid;

constexpr int kProfileToolbarWidth = 560;

ButtonLibraryAction toolbarMacro(int number, std::string name, int steps) {
  return {"macro-" + std::to_string(number), std::move(name), steps};
}

class MappingProfileToolbarTest : public test::SettingsViewTest {
 protected:
  MappingProfileToolbarTest() {
    settings->profiles().remoteDeviceProfiles = {test::remoteProfile(1), test::remoteProfile(2)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    macroCatalog = &catalog;
    macroFeature.isButtonProfilesVisible = true;
    macroFeature.isFeatureVisible = true;
    catalog.profiles[profileUuid(1)] = {{profileUuid(11), "Living room", true},
                                        {profileUuid(12), "Games", false},
                                        {profileUuid(13), "Presentations", false}};
    catalog.scoped = {"up", "down", "left", "right", "ok", "back", "home"};
    catalog.library = {toolbarMacro(1, "Copy and paste", 2),
                       toolbarMacro(2, "Open the browser and a new tab", 4),
                       toolbarMacro(3, "Mute", 1)};
    makeView();
  }

  // The widget in a light window of the width at its natural height.
  template <class Widget>
  Widget& host(Widget* widget, int width = kProfileToolbarWidth) {
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {Appearance::light, K4T4TTheme::accent, true});
    widget->setParent(window.get());
    Stack::vertical(window.get(), 0, Qt::Alignment(), Insets::all(16)).add(widget).spacer();
    windowWidth = width;
    settle();
    return *widget;
  }
  // What the window does after a change: the editors' source announces it a turn later.
  void settle() {
    queue.runDue();
    QApplication::processEvents();
    window->resize(windowWidth, window->layout()->totalHeightForWidth(windowWidth) + 40);
    window->show();
    QApplication::processEvents();
  }
  MappingProfileToolbar& toolbar() {
    return host(new MappingProfileToolbar(view->ports().mapping));
  }
  MappingMacroChoices& choices(const ShortcutEditingTarget& target) {
    return host(new MappingMacroChoices(view->ports().mappingEditor, target), 640);
  }
  std::vector<std::string> chipTitles(const MappingProfileToolbar& shown) {
    std::vector<std::string> titles;
    for (const MappingProfileCapsule* chip : shown.chips()) {
      titles.push_back(chip->text().toStdString() + (chip->isSelected() ? "*" : ""));
    }
    return titles;
  }
  void bindMacro(const std::optional<std::string>& id) {
    ConfiguredButtonAction macro = test::configured(ButtonAction::combinationAction);
    macro.macroID = id;
    settings->profiles().setBaseBinding(macro, B::ok, T::singleClick, profileUuid(1));
  }

  test::MappingProfilesCatalog catalog;
  std::unique_ptr<QWidget> window;
  int windowWidth = kProfileToolbarWidth;
};

// ---- The toolbar ----

TEST_F(MappingProfileToolbarTest, TheMappingPageShowsTheToolbarOnlyWhileProfilesAre) {
  MappingBindingEditorSlots slots;
  auto& page = host(
      new HardwareMappingPage(view->ports().mapping, view->ports(), slots, nullptr, false), 760);
  EXPECT_NE(dynamic_cast<MappingProfileToolbar*>(page.profileToolbar()), nullptr);
  EXPECT_TRUE(view->mappingProfiles().isToolbarShown());
  macroFeature.isButtonProfilesVisible = false;
  settle();
  EXPECT_EQ(page.profileToolbar(), nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(view->mappingProfiles().isToolbarShown());
}

TEST_F(MappingProfileToolbarTest, AChipEditsItsMappingAndTheButtonFollowsIt) {
  auto& shown = toolbar();
  EXPECT_EQ(chipTitles(shown),
            (std::vector<std::string>{"Living room*", "Games", "Presentations"}));
  ASSERT_NE(shown.saveAsButton(), nullptr);
  EXPECT_EQ(shown.saveAsButton()->text(), "Save as Profile");
  EXPECT_EQ(shown.chips()[1]->toolTip(), "Games");
  QTest::mouseClick(shown.chips()[1], Qt::LeftButton);
  EXPECT_EQ(view->mapping().editingMappingProfileID.get(), profileUuid(12));
  settle();
  EXPECT_EQ(chipTitles(shown),
            (std::vector<std::string>{"Living room", "Games*", "Presentations"}));
  EXPECT_EQ(shown.saveAsButton()->text(), "Copy Profile");
  EXPECT_EQ(shown.chips()[1]->accessibleDescription(), "selected");
}

TEST_F(MappingProfileToolbarTest, TheFadeHangsBelowTheBandWhileTheContentIsScrolled) {
  auto& shown = toolbar();
  ASSERT_NE(shown.fade(), nullptr);
  EXPECT_FALSE(shown.fade()->isVisible());
  view->mapping().mappingContentIsScrolled = true;
  settle();
  ASSERT_TRUE(shown.fade()->isVisible());
  const QPoint below = shown.mapTo(window.get(), QPoint(0, shown.height()));
  EXPECT_EQ(shown.fade()->geometry(), QRect(below, QSize(shown.width(), points(10))));
  EXPECT_TRUE(shown.fade()->testAttribute(Qt::WA_TransparentForMouseEvents));
  view->mapping().mappingContentIsScrolled = false;
  settle();
  EXPECT_FALSE(shown.fade()->isVisible());
}

TEST_F(MappingProfileToolbarTest, TheSheetTakesTheNameAndSavesOnReturn) {
  catalog.answer = profileUuid(21);
  auto& shown = toolbar();
  QTest::mouseClick(shown.saveAsButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(shown.sheetDialog(), nullptr);
  EXPECT_EQ(shown.sheetDialog()->windowModality(), Qt::WindowModal);
  MappingSaveAsProfileSheet* sheet = shown.sheet();
  EXPECT_EQ(sheet->width(), points(420));
  EXPECT_EQ(sheet->nameField()->text(), "Profile 1");
  EXPECT_NE(sheet->scopeGrid(), nullptr);

  sheet->nameField()->selectAll();
  QTest::keyClicks(sheet->nameField(), "  ");
  settle();
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  EXPECT_TRUE(catalog.creations.empty());

  QTest::keyClicks(sheet->nameField(), "Desk ");
  settle();
  EXPECT_TRUE(sheet->saveButton()->isEnabled());
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  ASSERT_EQ(catalog.creations.size(), 1u);
  EXPECT_EQ(catalog.creations.front().name, "Desk");
  settle();
  EXPECT_EQ(shown.sheetDialog(), nullptr);
  EXPECT_EQ(view->mapping().editingMappingProfileID.get(), profileUuid(21));
}

TEST_F(MappingProfileToolbarTest, EscapeAndCancelCloseTheSheetWithoutAWord) {
  auto& shown = toolbar();
  for (int attempt = 0; attempt < 2; ++attempt) {
    QTest::mouseClick(shown.saveAsButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(shown.sheet(), nullptr);
    if (attempt == 0) {
      QTest::keyClick(shown.sheet()->nameField(), Qt::Key_Escape);
    } else {
      shown.sheet()->cancelButton()->click();
    }
    EXPECT_EQ(view->mapping().mappingProfileCreation.get(), std::nullopt);
    settle();
    EXPECT_EQ(shown.sheetDialog(), nullptr);
  }
  EXPECT_TRUE(catalog.creations.empty());
}

// ---- The macro choices ----

TEST_F(MappingProfileToolbarTest, TheSearchRegistersWhileShownAndTakesTheFocusRequest) {
  std::vector<std::string> registrations;
  auto observing = notifications.addObserver(
      std::string(SearchFocusRequest::registerNotification), [&](const lumaro::Notification& n) {
        const auto& info = *n.userInfo;
        registrations.push_back(std::get<std::string>(info.at("section")) +
                                (std::get<bool>(info.at("isRegistered")) ? " on" : " off"));
      });
  auto& shown = choices({B::ok, T::singleClick});
  EXPECT_EQ(registrations, std::vector<std::string>{"mapping on"});
  // The window gives the field the focus first; it leaves it, and the state follows.
  shown.searchField()->clearFocus();
  QApplication::processEvents();
  EXPECT_FALSE(view->mapping().isMappingMacroSearchFocused.get());
  notifications.post(SearchFocusRequest::focusNotification);
  EXPECT_TRUE(view->mapping().isMappingMacroSearchFocused.get());
  QApplication::processEvents();
  EXPECT_TRUE(shown.searchField()->hasFocus());

  QTest::keyClicks(shown.searchField(), " mute");
  EXPECT_EQ(view->mapping().mappingMacroSearch.get(), " mute");
  settle();
  ASSERT_EQ(shown.cards().size(), 1u);
  EXPECT_EQ(shown.cards().front()->card().id, "macro-3");
  shown.hide();
  EXPECT_EQ(registrations, (std::vector<std::string>{"mapping on", "mapping off"}));
}

TEST_F(MappingProfileToolbarTest, ACardBindsItsMacroAndManagingLeadsToTheMacros) {
  auto& shown = choices({B::ok, T::singleClick});
  ASSERT_EQ(shown.cards().size(), 3u);
  EXPECT_NE(shown.manageButton(), nullptr);
  EXPECT_EQ(shown.missingMacroWarning(), nullptr);
  QTest::mouseClick(shown.cards()[1], Qt::LeftButton);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::singleClick).macroID, "macro-2");
  settle();
  EXPECT_TRUE(shown.cards()[1]->isSelected());
  shown.manageButton()->click();
  EXPECT_EQ(view->navigation().selectedSection.get(), SettingsSection{"macros"});
  EXPECT_EQ(view->mapping().mappingActionFilter.get(), MappingActionFilter::combinations);
}

TEST_F(MappingProfileToolbarTest, AMissingMacroPutsTheWarningInPlaceOfTheManageButton) {
  bindMacro("gone");
  auto& shown = choices({B::ok, T::singleClick});
  EXPECT_EQ(shown.manageButton(), nullptr);
  ASSERT_NE(shown.missingMacroWarning(), nullptr);
  EXPECT_EQ(shown.missingMacroWarning()->tier(), NoticeTier::warning);
  for (const MappingMacroCard* card : shown.cards()) {
    EXPECT_FALSE(card->isSelected());
  }
}

// ---- Renders ----

TEST_F(MappingProfileToolbarTest, TheToolbarRendersAsReviewed) {
  for (const bool scrolled : {false, true}) {
    view->mapping().mappingContentIsScrolled = scrolled;
    view->mapping().editingMappingProfileID =
        scrolled ? std::optional(profileUuid(12)) : std::nullopt;
    test::expectSettingsPartRender(
        [this](QWidget* page) { return new MappingProfileToolbar(view->ports().mapping, page); },
        scrolled ? "profile-toolbar-scrolled" : "profile-toolbar", kProfileToolbarWidth);
  }
}

TEST_F(MappingProfileToolbarTest, TheSheetRendersAsReviewedForCreateAndCopy) {
  for (const bool copy : {false, true}) {
    view->mapping().editingMappingProfileID = copy ? std::optional(profileUuid(12)) : std::nullopt;
    view->mappingProfiles().beginSavingMappingProfile();
    const ButtonMappingProfileCreation creation = *view->mapping().mappingProfileCreation.get();
    test::expectSettingsPartRender(
        [this, creation](QWidget* page) {
          return new MappingSaveAsProfileSheet(view->ports().mapping, creation, page);
        },
        copy ? "save-as-profile-copy" : "save-as-profile-create", 420);
  }
}

TEST_F(MappingProfileToolbarTest, TheMacroChoicesRenderAsReviewed) {
  bindMacro("macro-2");
  test::expectSettingsPartRender(
      [this](QWidget* page) {
        return new MappingMacroChoices(view->ports().mappingEditor, {B::ok, T::singleClick}, page);
      },
      "macro-choices-selected", 600);
  bindMacro("gone");
  test::expectSettingsPartRender(
      [this](QWidget* page) {
        return new MappingMacroChoices(view->ports().mappingEditor, {B::ok, T::singleClick}, page);
      },
      "macro-choices-missing", 600);
}

}  // namespace
}  // namespace kestrune
