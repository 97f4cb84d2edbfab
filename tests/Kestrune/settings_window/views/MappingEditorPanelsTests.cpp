// The hold editor and the custom application target picker over a settings window, offscreen:
// what their cards, buttons and switch write, and their renders (light) compared with reviewed
// references (references/, refreshed by scripts/refresh-render-references.sh; also written under
// the build folder's renders/settings_window/ for review). Fonts are pinned by the test
// fontconfig file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "Foundation/EnumTable.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/views/ApplicationTargetPicker.h"
#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPanel.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using A = ButtonAction;
using B = RemoteButton;
using Mode = RemoteButtonHoldMode;
using T = ButtonTrigger;
using test::configured;
using test::profileUuid;
using test::remoteProfile;

constexpr int kEditorPanelWidth = 640;

CustomApplicationProfile application(int number, std::string name, std::string identifier) {
  CustomApplicationProfile made;
  made.id = profileUuid(40 + number);
  made.displayName = std::move(name);
  made.bundleIdentifier = std::move(identifier);
  made.applicationPath = "/usr/share/applications/" + made.bundleIdentifier + ".desktop";
  return made;
}

class MappingEditorPanelsTest : public test::SettingsViewTest {
 protected:
  MappingEditorPanelsTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    settings->interaction().interactionSettings = RemoteButtonInteractionSettings{};
    makeView();
  }

  void bind(B button, T trigger, A action) {
    settings->profiles().setBaseBinding(configured(action), button, trigger, profileUuid(1));
  }
  std::string storedMode(B button) {
    const auto& modes = settings->interaction().interactionSettings->modes;
    const auto found = modes.find(std::string(lumaro::toRaw(button)));
    return found == modes.end() ? "" : found->second;
  }

  // The widget in a host of the panel's width at its natural height, light.
  template <class Widget>
  Widget& host(Widget* widget) {
    window = std::make_unique<QWidget>();
    setEnvironment(window.get(), {Appearance::light, K4T4TTheme::accent, true});
    widget->setParent(window.get());
    Stack::vertical(window.get(), 0, Qt::Alignment(), Insets::all(16)).add(widget);
    settle();
    return *widget;
  }
  void settle() {
    queue.runDue();
    QApplication::processEvents();
    window->resize(kEditorPanelWidth, window->layout()->hasHeightForWidth()
                                          ? window->layout()->totalHeightForWidth(kEditorPanelWidth)
                                          : window->sizeHint().height());
    window->show();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }
  MappingHoldEditorPanel& holdEditor(B button) {
    const bool profileEdited = view->mapping().editingMappingProfileID.get().has_value();
    return host(static_cast<MappingHoldEditorPanel*>(
        slots.holdEditor(view->ports(), button, profileEdited)));
  }
  MappingHoldOptionCardView* cardOf(const MappingHoldEditorPanel& panel, Mode mode) {
    for (auto* card : panel.cards()) {
      if (card->card().mode == mode) {
        return card;
      }
    }
    return nullptr;
  }
  void expectMatchesReference(const std::string& name) {
    SCOPED_TRACE(name);
    const QImage image =
        renderWidget(window.get(), 1.0,
                     toQColor(K4T4TTheme::pageBackground.resolved(Appearance::light)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + name + "-light.png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  // Made with the view.
  MappingBindingEditorSlots slots;
  std::unique_ptr<QWidget> window;
};

// ---- The hold editor ----

TEST_F(MappingEditorPanelsTest, ACardStoresItsModeAndTheClearButtonGoesBackToOnce) {
  bind(B::ok, T::singleClick, A::arrowUp);
  auto& panel = holdEditor(B::ok);
  EXPECT_FALSE(panel.clearButton()->isEnabled());
  ASSERT_NE(cardOf(panel, Mode::repeatSingle), nullptr);
  QTest::mouseClick(cardOf(panel, Mode::repeatSingle), Qt::LeftButton);
  EXPECT_EQ(storedMode(B::ok), "repeatSingle");
  settle();
  EXPECT_TRUE(cardOf(panel, Mode::repeatSingle)->isSelected());
  ASSERT_TRUE(panel.clearButton()->isEnabled());
  panel.clearButton()->click();
  EXPECT_EQ(storedMode(B::ok), "once");
  settle();
  EXPECT_FALSE(cardOf(panel, Mode::repeatSingle)->isSelected());
}

TEST_F(MappingEditorPanelsTest, TheClearLongOfferFreesTheRepeatOfTheSingleClick) {
  bind(B::ok, T::singleClick, A::arrowUp);
  bind(B::ok, T::longPress, A::volumeDown);
  auto& panel = holdEditor(B::ok);
  ASSERT_NE(panel.clearLongOffer(), nullptr);
  EXPECT_FALSE(cardOf(panel, Mode::repeatSingle)->isEnabled());
  EXPECT_TRUE(panel.clearLongOffer()->isEnabled());
  panel.clearLongOffer()->click();
  EXPECT_EQ(view->mappingEditor().mappingConfiguration(B::ok, T::longPress).action, A::disabled);
  settle();
  EXPECT_EQ(panel.clearLongOffer(), nullptr);
  EXPECT_TRUE(cardOf(panel, Mode::repeatSingle)->isEnabled());
}

TEST_F(MappingEditorPanelsTest, TheRapidPressSwitchWritesTheButtonsFlag) {
  bind(B::menu, T::singleClick, A::commandCopy);
  auto& panel = holdEditor(B::menu);
  ASSERT_NE(panel.rapidPressSwitch(), nullptr);
  EXPECT_EQ(panel.singleClickHelp(), nullptr);
  EXPECT_FALSE(panel.rapidPressSwitch()->isOn());
  panel.rapidPressSwitch()->click();
  EXPECT_TRUE(settings->profiles().buttonRapidPressEnabled->at(B::menu));
}

TEST_F(MappingEditorPanelsTest, HoldEditorRenders) {
  bind(B::ok, T::singleClick, A::arrowUp);
  holdEditor(B::ok);
  expectMatchesReference("hold-editor-ok");

  bind(B::left, T::singleClick, A::arrowLeft);
  bind(B::left, T::longPress, A::commandCopy);
  bind(B::left, T::doubleClick, A::escape);
  holdEditor(B::left);
  expectMatchesReference("hold-editor-left");

  view->mappingEditor().setMappingHoldMode(Mode::repeatSingle, B::ok, std::nullopt);
  holdEditor(B::ok);
  expectMatchesReference("hold-editor-selected");

  bind(B::ok, T::longPress, A::volumeDown);
  holdEditor(B::ok);
  expectMatchesReference("hold-editor-clear-long");

  view->mapping().editingMappingProfileID = profileUuid(9);
  holdEditor(B::ok);
  expectMatchesReference("hold-editor-profile");
}

// ---- The target picker ----

TEST_F(MappingEditorPanelsTest, ThePickersCardsAddButtonAndLinkWrite) {
  bind(B::ok, T::doubleClick, A::openCustomApplication);
  settings->profiles().customApplicationProfiles = {application(1, "Editor", "org.example.Editor"),
                                                    application(2, "Mail", "org.example.Mail")};
  auto& picker =
      host(new ApplicationTargetPicker(view->ports().applications, {B::ok, T::doubleClick}));
  ASSERT_EQ(picker.cards().size(), 2u);
  EXPECT_FALSE(picker.configureLink()->isVisibleTo(window.get()));
  QTest::mouseClick(picker.cards()[1], Qt::LeftButton);
  EXPECT_EQ(view->mappingEditor().mappingConfiguration(B::ok, T::doubleClick).applicationProfileID,
            profileUuid(42));
  settle();
  EXPECT_TRUE(picker.cards()[1]->isSelected());
  ASSERT_TRUE(picker.configureLink()->isVisibleTo(window.get()));
  picker.configureLink()->click();
  EXPECT_EQ(view->applications().applicationDetailProfileID.get(), profileUuid(42));
  EXPECT_EQ(view->navigation().selectedSection.get(), SettingsSection::applications());

  workspace.placeApplicationBundle(
      "/apps/org.example.Notes.desktop",
      lumaro::platform::ApplicationBundleInformation{
          .identifier = "org.example.Notes", .displayName = std::nullopt, .name = "Notes"});
  alerts.answerNextOpenPanel(std::filesystem::path("/apps/org.example.Notes.desktop"));
  picker.addButton()->click();
  settle();
  ASSERT_EQ(picker.cards().size(), 3u);
  EXPECT_EQ(picker.cards()[2]->text().toStdString(), "Notes");
  EXPECT_TRUE(picker.cards()[2]->isSelected());
}

TEST_F(MappingEditorPanelsTest, TargetPickerRenders) {
  bind(B::ok, T::doubleClick, A::openCustomApplication);
  auto& empty =
      host(new ApplicationTargetPicker(view->ports().applications, {B::ok, T::doubleClick}));
  EXPECT_TRUE(empty.cards().empty());
  EXPECT_EQ(empty.status()->text().toStdString(), texts.text("custom_application.not_configured"));
  expectMatchesReference("target-picker-empty");

  settings->profiles().customApplicationProfiles = {
      application(1, "Editor", "org.example.Editor"),
      application(2, "Google Chrome", "com.google.Chrome")};
  ConfiguredButtonAction opening = configured(A::openCustomApplication);
  opening.applicationProfileID = profileUuid(42);
  settings->profiles().setBaseBinding(opening, B::ok, T::doubleClick, profileUuid(1));
  host(new ApplicationTargetPicker(view->ports().applications, {B::ok, T::doubleClick}));
  expectMatchesReference("target-picker-two");
}

}  // namespace
}  // namespace kestrune
