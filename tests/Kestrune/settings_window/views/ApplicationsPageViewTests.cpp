// The applications page as widgets over a settings view on the simulated host: the empty state
// and its add button, the list's rows (the shown profile, a stale choice, the icons, the cut
// texts), an add through a scripted open panel, the detail panel's places and buttons for each
// focus strategy, the bindings with the removal and its confirmation; and the renders of the
// empty page, of three profiles and of the panel in each strategy, light and dark, compared with
// their reviewed references (references/; also written under the build folder's
// renders/settings_window/ for review). Fonts are pinned by the test fontconfig file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/views/ApplicationDetailPanel.h"
#include "Kestrune/settings_window/views/ApplicationDetailPanelSlots.h"
#include "Kestrune/settings_window/views/ApplicationsPage.h"
#include "Kestrune/settings_window/views/SettingsPageFrame.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;
using ApplicationsStrategy = CustomApplicationFocusStrategy;

CustomApplicationProfile applicationsViewProfile(int number, std::string name,
                                                 std::string identifier) {
  CustomApplicationProfile made;
  made.id = test::profileUuid(80 + number);
  made.displayName = std::move(name);
  made.bundleIdentifier = std::move(identifier);
  made.applicationPath = "/opt/" + made.bundleIdentifier + ".desktop";
  return made;
}

// Each place filled with a text naming it; every ask counted.
class ApplicationsRecordingSlots final : public ApplicationDetailPanelSlots {
 public:
  QWidget* shortcutEditor(ApplicationsPagePorts&,
                          const CustomApplicationProfile& profile) override {
    return made("shortcut editor", profile);
  }
  QWidget* inputTargetLearning(ApplicationsPagePorts&,
                               const CustomApplicationProfile& profile) override {
    return made("learning", profile);
  }
  QWidget* scrollRegionEditor(ApplicationsPagePorts&,
                              const CustomApplicationProfile& profile) override {
    return made("scroll region", profile);
  }

  std::vector<std::string> asked;

 private:
  QWidget* made(const std::string& place, const CustomApplicationProfile& profile) {
    asked.push_back(place + " " + profile.displayName);
    return new Text(place, {12});
  }
};

// A one-colour PNG in the folder, for an application's icon.
std::filesystem::path applicationsIconFile(const std::filesystem::path& folder, const char* name,
                                           Qt::GlobalColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  const std::filesystem::path path = folder / name;
  EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
  return path;
}

QColor applicationsIconCentre(TranscriptApplicationIconView* icon) {
  const QImage shown = icon->grab().toImage();
  return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

class ApplicationsPageViewTest : public test::SettingsViewTest {
 protected:
  ApplicationsPageViewTest() {
    settings->profiles().remoteDeviceProfiles = {test::remoteProfile(1)};
    settings->profiles().selectRemoteProfile(test::profileUuid(1));
  }

  // The page made now over a new view, framed as the window frames it, in a host of the size.
  ApplicationsPageContent& show(Appearance appearance = Appearance::light,
                                ApplicationDetailPanelSlots* placeSlots = nullptr) {
    host.reset();
    makeView();
    host = std::make_unique<QWidget>();
    setEnvironment(host.get(), {appearance, K4T4TTheme::accent, true});
    const SettingsFramedPage parts = makeApplicationsPage(
        view->ports().applications, placeSlots != nullptr ? *placeSlots : emptySlots);
    page = dynamic_cast<ApplicationsPageContent*>(parts.content);
    EXPECT_NE(page, nullptr);
    Stack::vertical(host.get(), 0, Qt::Alignment())
        .add(new SettingsPageFrame(parts.header, parts.content, 22));
    host->resize(1020, 900);
    host->show();
    settle();
    return *page;
  }

  // The turn's work, and the page's re-render a turn later.
  void settle() {
    queue.runDue();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }

  void expectMatchesReference(const std::string& name) {
    SCOPED_TRACE(name);
    const Appearance appearance = environment(host.get()).appearance;
    const QImage image =
        renderWidget(host.get(), 1.0, toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image,
        "tests/Kestrune/settings_window/views/references/" + name +
            (appearance == Appearance::dark ? "-dark" : "-light") + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  ApplicationDetailPanel& detail() { return *page->detailPanel(); }
  SettingsApplicationsPage& state() { return view->applications(); }
  std::vector<bool> highlighted() {
    std::vector<bool> shown;
    for (const ApplicationListRow* row : page->listPanel()->rows()) {
      shown.push_back(row->isSelected());
    }
    return shown;
  }
  void bind(RemoteButton button, ButtonTrigger trigger, const lumaro::Uuid& profileID) {
    ConfiguredButtonAction opening = test::configured(ButtonAction::openCustomApplication);
    opening.applicationProfileID = profileID;
    settings->profiles().setBaseBinding(opening, button, trigger, test::profileUuid(1));
  }
  std::optional<CustomApplicationProfile> stored(const CustomApplicationProfile& shown) {
    return settings->profiles().customApplicationProfile(shown.id);
  }

  CustomApplicationProfile editor = applicationsViewProfile(1, "Editor", "org.example.Editor");
  CustomApplicationProfile mail = applicationsViewProfile(2, "Mail", "org.example.Mail");
  CustomApplicationProfile notes = applicationsViewProfile(3, "Notes", "org.example.Notes");
  ApplicationDetailPanelSlots emptySlots;
  std::unique_ptr<QWidget> host;
  ApplicationsPageContent* page = nullptr;
};

TEST_F(ApplicationsPageViewTest, WithoutProfilesTheEmptyStateOffersTheProminentAdd) {
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    EXPECT_TRUE(page->emptyPanel()->isVisible());
    EXPECT_FALSE(page->listAndDetail()->isVisible());
    EXPECT_EQ(page->emptyPanel()->addButton()->buttonStyle(), ButtonStyle::borderedProminent);
    EXPECT_EQ(page->listPanel()->addButton()->buttonStyle(), ButtonStyle::bordered);
    expectMatchesReference("applications-empty");
  }
}

TEST_F(ApplicationsPageViewTest, TheHeaderBarGrowsWithItsSubtitlesLines) {
  const QString subtitleText =
      QString::fromStdString(texts.text("custom_application.page.subtitle"));
  // Wide enough for the subtitle on one line, then so narrow that it wraps.
  for (const int width : {1020, 560}) {
    SCOPED_TRACE(width);
    show();
    host->resize(width, 900);
    settle();
    auto* frame = host->findChild<SettingsPageFrame*>();
    ASSERT_NE(frame, nullptr);
    Text* subtitle = nullptr;
    for (QWidget* child : frame->header()->findChildren<QWidget*>()) {
      auto* text = dynamic_cast<Text*>(child);
      if (text != nullptr && text->text() == subtitleText) {
        subtitle = text;
      }
    }
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->displayedLines().size(), width > 1000 ? 1 : 2);
    // Every line has its room, and the bar keeps its inset of 8 points under the last.
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
    const QRect inBar(subtitle->mapTo(frame->headerBar(), QPoint(0, 0)), subtitle->size());
    EXPECT_EQ(inBar.bottom() + 1 + 8, frame->headerBar()->height());
  }
}

TEST_F(ApplicationsPageViewTest, AnAddThroughTheOpenPanelShowsTheNewProfile) {
  show();
  const std::filesystem::path file = "/apps/org.example.Chat.desktop";
  workspace.placeApplicationBundle(file, lumaro::platform::ApplicationBundleInformation{
                                             .identifier = "org.example.Chat", .name = "Chat"});
  alerts.answerNextOpenPanel(file);
  state().applicationShortcutCaptureProfileID = editor.id;
  page->emptyPanel()->addButton()->click();
  settle();
  ASSERT_EQ(settings->profiles().customApplicationProfiles->size(), 1u);
  const CustomApplicationProfile added = settings->profiles().customApplicationProfiles->front();
  EXPECT_EQ(state().applicationDetailProfileID.get(), added.id);
  EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_FALSE(page->emptyPanel()->isVisible());
  EXPECT_EQ(highlighted(), std::vector<bool>{true});
  EXPECT_EQ(detail().nameText()->text().toStdString(), added.displayName);
}

TEST_F(ApplicationsPageViewTest, TheShownProfileIsHighlightedAndAStaleChoiceNone) {
  settings->profiles().customApplicationProfiles = {editor, mail, notes};
  for (const auto appearance : {Appearance::light, Appearance::dark}) {
    show(appearance);
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, false, false})) << "no choice: the first";
    expectMatchesReference("applications-three-profiles");
  }
  page->listPanel()->rows()[2]->click();
  settle();
  EXPECT_EQ(state().applicationDetailProfileID.get(), notes.id);
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(detail().nameText()->text(), "Notes");

  // Another way out of the store leaves a choice that names no profile.
  settings->profiles().removeCustomApplicationProfile(notes.id);
  settle();
  EXPECT_EQ(highlighted(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(detail().notConfiguredText()->isVisible());
  EXPECT_EQ(detail().notConfiguredText()->text().toStdString(),
            texts.text("custom_application.not_configured"));
  EXPECT_EQ(detail().body(), nullptr);
}

TEST_F(ApplicationsPageViewTest, RowIconsComeFromTheStoredPathElseTheInstalledApplication) {
  const std::filesystem::path red = applicationsIconFile(folder.path(), "red.png", Qt::red);
  const std::filesystem::path blue = applicationsIconFile(folder.path(), "blue.png", Qt::blue);
  const std::filesystem::path installed = "/usr/share/applications/org.example.Editor.desktop";
  workspace.installApplication("org.example.Editor", installed);
  workspace.setApplicationIcon(installed, lumaro::platform::ApplicationIconFile{blue});
  // A stored path where a file is, whose bundle is installed elsewhere.
  const std::filesystem::path existing = folder.path() / "editor-copy.desktop";
  lumaro::test::writeText(existing, "[Desktop Entry]\n");
  workspace.setApplicationIcon(existing, lumaro::platform::ApplicationIconFile{red});
  CustomApplicationProfile unpathed = editor;
  unpathed.applicationPath.clear();
  CustomApplicationProfile pathed = mail;
  pathed.bundleIdentifier = editor.bundleIdentifier;
  pathed.applicationPath = existing.string();
  CustomApplicationProfile unknown = notes;
  settings->profiles().customApplicationProfiles = {unpathed, pathed, unknown};
  show();
  const auto& rows = page->listPanel()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(applicationsIconCentre(rows[0]->icon()), QColor(Qt::blue)) << "the installed one";
  EXPECT_EQ(applicationsIconCentre(rows[1]->icon()), QColor(Qt::red)) << "the stored path wins";
  EXPECT_TRUE(rows[2]->icon()->showsPlaceholder());
}

TEST_F(ApplicationsPageViewTest, LongNamesAreCutInTheMiddleAndStatusLinesAtTheEnd) {
  ApplicationListRow row;
  row.setRow("An Application With A Remarkably Long Name Indeed",
             "Focus the recorded input · Scroll region learned from the window", std::nullopt,
             true);
  row.resize(points(160), row.sizeHint().height());
  row.show();
  QApplication::processEvents();
  const QStringList name = row.name()->displayedLines();
  const QStringList status = row.status()->displayedLines();
  ASSERT_EQ(name.size(), 1);
  ASSERT_EQ(status.size(), 1);
  EXPECT_TRUE(name[0].startsWith("An ")) << name[0].toStdString();
  EXPECT_TRUE(name[0].endsWith("Indeed")) << name[0].toStdString();
  EXPECT_TRUE(name[0].contains(QChar(0x2026)));
  EXPECT_TRUE(status[0].startsWith("Focus")) << status[0].toStdString();
  EXPECT_TRUE(status[0].endsWith(QChar(0x2026))) << status[0].toStdString();
  EXPECT_EQ(row.status()->color(), ColorSpec::system(SystemColor::accent, 0.75));
}

TEST_F(ApplicationsPageViewTest, TheShortcutStrategyShowsItsEditorAndTheBackButton) {
  CustomApplicationProfile shortcut = editor;
  shortcut.focusStrategy = ApplicationsStrategy::keyboardShortcut;
  settings->profiles().customApplicationProfiles = {shortcut, mail};
  ApplicationsRecordingSlots places;
  show(Appearance::light, &places);
  EXPECT_TRUE(detail().shortcutPlace()->isVisible());
  EXPECT_TRUE(detail().backButton()->isVisible());
  EXPECT_FALSE(detail().learningPlace()->isVisible());
  EXPECT_FALSE(detail().shortcutHintPlace()->isVisible());
  EXPECT_FALSE(detail().noneOption()->isSelected());
  EXPECT_FALSE(detail().recordedOption()->isSelected()) << "neither option while the shortcut";
  ASSERT_NE(detail().shortcutEditor(), nullptr);
  EXPECT_EQ(detail().inputTargetLearning(), nullptr);
  EXPECT_EQ(places.asked,
            (std::vector<std::string>{"scroll region Editor", "shortcut editor Editor"}));

  // A rebuild keeps the editors; back goes to the recorded input and ends a capture.
  QWidget* editorPlace = detail().shortcutEditor();
  state().applicationShortcutCaptureProfileID = editor.id;
  settle();
  EXPECT_EQ(detail().shortcutEditor(), editorPlace);
  detail().backButton()->click();
  settle();
  EXPECT_EQ(stored(editor)->focusStrategy, ApplicationsStrategy::recordedAccessibility);
  EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_TRUE(detail().recordedOption()->isSelected());
  EXPECT_EQ(detail().shortcutEditor(), nullptr);
  EXPECT_NE(detail().inputTargetLearning(), nullptr);

  // Another profile asks for its own editors.
  places.asked.clear();
  page->listPanel()->rows()[1]->click();
  settle();
  EXPECT_EQ(places.asked, std::vector<std::string>{"scroll region Mail"});
}

TEST_F(ApplicationsPageViewTest, TheLearnHintShowsUntilAnInputIsRecorded) {
  CustomApplicationProfile recorded = editor;
  recorded.focusStrategy = ApplicationsStrategy::recordedAccessibility;
  settings->profiles().customApplicationProfiles = {recorded};
  show();
  EXPECT_TRUE(detail().learningPlace()->isVisible());
  EXPECT_TRUE(detail().learnHint()->isVisible());
  EXPECT_TRUE(detail().shortcutHintPlace()->isVisible());
  recorded.accessibilityTarget =
      AccessibilityFocusTarget{"AXTextArea", "", "", "", "", "", "", "", std::nullopt};
  settings->profiles().updateCustomApplicationProfile(recorded);
  settle();
  EXPECT_TRUE(detail().learningPlace()->isVisible());
  EXPECT_FALSE(detail().learnHint()->isVisible());

  // The use button writes the shortcut strategy; a chosen option is written again.
  detail().useShortcutButton()->click();
  settle();
  EXPECT_EQ(stored(editor)->focusStrategy, ApplicationsStrategy::keyboardShortcut);
  EXPECT_TRUE(detail().shortcutPlace()->isVisible());
  detail().noneOption()->click();
  settle();
  EXPECT_EQ(stored(editor)->focusStrategy, ApplicationsStrategy::none);
  EXPECT_TRUE(detail().noneOption()->isSelected());
  EXPECT_FALSE(detail().learningPlace()->isVisible());
}

TEST_F(ApplicationsPageViewTest, BindingsReplaceTheRemoveButtonAndLeadToTheMappingEditor) {
  settings->profiles().customApplicationProfiles = {editor, mail};
  bind(RemoteButton::back, ButtonTrigger::longPress, editor.id);
  bind(RemoteButton::ok, ButtonTrigger::singleClick, editor.id);
  show();
  ApplicationBindingSection& section = *detail().bindingSection();
  ASSERT_EQ(section.rows().size(), 2u);
  EXPECT_EQ(section.rows()[0]->objectName(), "base-ok-singleClick");
  EXPECT_EQ(section.rows()[1]->objectName(), "base-back-longPress");
  EXPECT_FALSE(section.removeButton()->isVisible());
  EXPECT_TRUE(section.blockedText()->isVisible());
  EXPECT_NE(section.blockedText()->text().indexOf('2'), -1);

  // One left, then none: the remove button is back.
  settings->profiles().setBaseBinding(test::configured(ButtonAction::escape), RemoteButton::ok,
                                      ButtonTrigger::singleClick, test::profileUuid(1));
  settle();
  ASSERT_EQ(section.rows().size(), 1u);
  EXPECT_NE(section.blockedText()->text().indexOf('1'), -1);
  settings->profiles().setBaseBinding(test::configured(ButtonAction::escape), RemoteButton::back,
                                      ButtonTrigger::longPress, test::profileUuid(1));
  settle();
  EXPECT_TRUE(section.rows().empty());
  EXPECT_TRUE(section.emptyText()->isVisible());
  EXPECT_TRUE(section.removeButton()->isVisible());
  EXPECT_FALSE(section.blockedText()->isVisible());

  // A row opens the mapping editor on its button and trigger.
  bind(RemoteButton::menu, ButtonTrigger::doubleClick, editor.id);
  settle();
  ASSERT_EQ(section.rows().size(), 1u);
  section.rows()[0]->click();
  EXPECT_EQ(view->mapping().mappingEditingTarget.get(),
            (ShortcutEditingTarget{RemoteButton::menu, ButtonTrigger::doubleClick}));
  EXPECT_EQ(view->navigation().selectedSection.get(), SettingsSection::mapping());
}

TEST_F(ApplicationsPageViewTest, TheRemovalIsConfirmedInAWindowModalDialog) {
  settings->profiles().customApplicationProfiles = {editor, mail};
  show();
  state().applicationDetailProfileID = mail.id;
  settle();
  ApplicationBindingSection* section = detail().bindingSection();
  section->removeButton()->click();
  settle();
  QMessageBox* dialog = section->confirmation();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->text().toStdString(),
            texts.formatted("custom_application.remove_confirm_title", {"Mail"}));
  EXPECT_EQ(dialog->informativeText().toStdString(),
            texts.text("custom_application.remove_confirm_message"));

  // Cancelling keeps the profile and the choice.
  dialog->reject();
  settle();
  EXPECT_EQ(state().applicationPendingRemoval.get(), std::nullopt);
  EXPECT_EQ(stored(mail), mail);
  EXPECT_EQ(state().applicationDetailProfileID.get(), mail.id);
  EXPECT_EQ(section->confirmation(), nullptr);

  // Confirming removes the shown profile and clears the choice.
  section->removeButton()->click();
  settle();
  dialog = section->confirmation();
  ASSERT_NE(dialog, nullptr);
  QAbstractButton* remove = nullptr;
  for (QAbstractButton* button : dialog->buttons()) {
    if (dialog->buttonRole(button) == QMessageBox::DestructiveRole) {
      remove = button;
    }
  }
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text().toStdString(), texts.text("custom_application.remove_confirm_action"));
  remove->click();
  settle();
  EXPECT_EQ(stored(mail), std::nullopt);
  EXPECT_EQ(state().applicationDetailProfileID.get(), std::nullopt);
  EXPECT_EQ(detail().nameText()->text(), "Editor") << "the first remaining profile";
}

TEST_F(ApplicationsPageViewTest, RendersThePanelInEachStrategy) {
  const struct {
    const char* name;
    ApplicationsStrategy strategy;
  } cases[] = {{"applications-panel-none", ApplicationsStrategy::none},
               {"applications-panel-shortcut", ApplicationsStrategy::keyboardShortcut},
               {"applications-panel-recorded", ApplicationsStrategy::recordedAccessibility}};
  for (const auto& c : cases) {
    CustomApplicationProfile shown = editor;
    shown.focusStrategy = c.strategy;
    settings->profiles().customApplicationProfiles = {shown, mail};
    // The last case also shows a binding, with the text in the remove button's place.
    bind(RemoteButton::ok, ButtonTrigger::singleClick,
         c.strategy == ApplicationsStrategy::recordedAccessibility ? editor.id : mail.id);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
      show(appearance);
      expectMatchesReference(c.name);
    }
  }
}

}  // namespace
}  // namespace kestrune
