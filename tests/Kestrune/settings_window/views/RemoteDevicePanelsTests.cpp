// The connection page's remote panels and the remote selector over a recording coordinator: what
// each shows and what its buttons call, the selector's two forms with their empty states and
// reveals, and renders of the panels, light and dark, compared with their reviewed references
// (references/; also written under the build folder for review).

#include "Kestrune/settings_window/views/RemoteDevicePanels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/views/RemoteDeviceSelector.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Hover.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/QtManualAnimationClock.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using namespace lumaro::viewkit;

lumaro::Uuid uuid(int n) {
  return *lumaro::Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(n));
}

RemoteDeviceProfile remote(int n, XiaomiRemoteModel model) {
  RemoteDeviceProfile profile;
  profile.id = uuid(n);
  profile.model = model;
  profile.bluetoothIdentifier = uuid(n + 5);
  return profile;
}

// The widget itself or its first descendant of the class (the photos declare no meta-object).
template <class T>
T* find(QWidget* root) {
  if (auto* self = dynamic_cast<T*>(root)) {
    return self;
  }
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (auto* found = dynamic_cast<T*>(child)) {
      return found;
    }
  }
  return nullptr;
}

void click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  button->click();
}

std::string textOf(const QWidget* parent, const char* name) {
  const auto* text = parent->findChild<const Text*>(name);
  return text ? text->text().toStdString() : std::string("<none>");
}

class RemoteDevicePanelsTest : public test::SettingsViewTest {
 protected:
  RemoteDevicePanelsTest() { makeView(); }

  std::string text(const char* key) { return texts.text(key); }
  void remember(std::vector<RemoteDeviceProfile> profiles) {
    settings->profiles().remoteDeviceProfiles = std::move(profiles);
  }
  // The coordinator announces a change, and the page follows on the next turn.
  void announceChange() {
    coordinator.window.objectWillChange().emit();
    queue.runDue();
    QApplication::processEvents();
  }
  ConnectionPagePorts& ports() { return view->ports().connection; }
};

TEST_F(RemoteDevicePanelsTest, TheHistoryHeaderFoldsTheRememberedRemotes) {
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003)});
  coordinator.connection.connectedIDs = {uuid(1)};
  DevicesPanel panel(ports());
  ASSERT_NE(panel.historyHeader(), nullptr);
  ASSERT_EQ(panel.historyCards().size(), 1u);
  EXPECT_EQ(panel.historyCards()[0]->inputs().connectionTitle, text("connection.history.connect"));
  EXPECT_EQ(accessibilityValue(panel.historyHeader()).toStdString(),
            text("connection.history.expanded"));
  EXPECT_EQ(panel.historyHeader()->findChild<SymbolImage*>("chevron")->name(), "chevron.down");

  RemoteDeviceCard* card = panel.historyCards()[0];
  const Button* header = panel.historyHeader();
  announceChange();
  ASSERT_EQ(panel.historyCards().size(), 1u);
  EXPECT_EQ(panel.historyCards()[0], card) << "kept while its remote stays listed";
  EXPECT_EQ(panel.historyHeader(), header) << "kept while the list stays";

  click(panel.historyHeader());
  EXPECT_FALSE(view->connection().showsPreviouslyConnectedDevices.get());
  announceChange();
  EXPECT_TRUE(panel.historyCards().empty());
  EXPECT_EQ(accessibilityValue(panel.historyHeader()).toStdString(),
            text("connection.history.collapsed"));
  EXPECT_EQ(panel.historyHeader()->findChild<SymbolImage*>("chevron")->name(), "chevron.right");

  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  announceChange();
  EXPECT_EQ(panel.historyHeader(), nullptr);
  ASSERT_NE(panel.historyEmptyText(), nullptr);
  EXPECT_EQ(panel.historyEmptyText()->text().toStdString(),
            text("connection.history.all_connected"));
}

TEST_F(RemoteDevicePanelsTest, TheBluetoothBlockShowsTheMessageInOrangeWithItsButton) {
  DevicesPanel panel(ports());
  EXPECT_EQ(panel.bluetoothBlockText(), nullptr);
  EXPECT_EQ(panel.openBluetoothButton(), nullptr);
  EXPECT_EQ(panel.historyEmptyText()->text().toStdString(),
            text("connection.devices.history.empty"));

  coordinator.connection.block = LocalizedMessage{"connection.history.keep_configuration", {}};
  announceChange();
  ASSERT_NE(panel.bluetoothBlockText(), nullptr);
  EXPECT_EQ(panel.bluetoothBlockText()->text().toStdString(),
            text("connection.history.keep_configuration"));
  EXPECT_EQ(panel.bluetoothBlockText()->color(), ColorSpec::system(SystemColor::orange));
  calls.clear();
  click(panel.openBluetoothButton());
  EXPECT_EQ(calls, std::vector<std::string>{"openBluetoothPrivacySettings"});
}

TEST_F(RemoteDevicePanelsTest, TheNewDeviceRowRestartsOnboardingAndFollowsTheHover) {
  DevicesPanel panel(ports());
  Button* row = panel.newDeviceRow();
  EXPECT_EQ(accessibilityIdentifier(row).toStdString(), "connection-connect-new-device");
  EXPECT_EQ(accessibilityLabel(row).toStdString(), text("connection.devices.new.title"));
  EXPECT_EQ(accessibilityHint(row).toStdString(), text("connection.devices.new.detail"));

  // The hover is the panel's own: the window hears nothing of it.
  int windowChanges = 0;
  const auto counting = view->stateChanged().connect([&] { ++windowChanges; });
  panel.newDeviceHover().setHovered(true);
  EXPECT_TRUE(panel.isNewDeviceRowHovered());
  panel.newDeviceHover().setHovered(false);
  EXPECT_FALSE(panel.isNewDeviceRowHovered());
  EXPECT_EQ(windowChanges, 0);

  settings->onboarding().onboardingCompletedVersion = 2;
  click(row);
  EXPECT_EQ(
      log.linesStartingWith("CONNECTION NEW DEVICE"),
      std::vector<std::string>{"CONNECTION NEW DEVICE phase=requested action=restart_onboarding "
                               "source=connection_page"});
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 0);
}

TEST_F(RemoteDevicePanelsTest, TheEmptyStateOffersDiscoveryOnlyWhenNothingIsRemembered) {
  remember({remote(1, XiaomiRemoteModel::rc001)});
  ConnectionDevicePanel panel(ports(), texts);
  EXPECT_EQ(panel.selector(), nullptr);
  EXPECT_EQ(textOf(&panel, "title"), text("connection.history.empty"));
  EXPECT_EQ(textOf(&panel, "keepConfiguration"), text("connection.history.keep_configuration"));
  EXPECT_EQ(panel.findChild<SymbolImage*>("symbol")->name(), "appletvremote.gen4.fill");
  EXPECT_EQ(panel.discoveryButton(), nullptr);
  EXPECT_EQ(textOf(&panel, "status"), "<none>");

  remember({});
  announceChange();
  EXPECT_EQ(textOf(&panel, "status"), coordinator.connection.statusText);
  ASSERT_NE(panel.discoveryButton(), nullptr);
  EXPECT_EQ(panel.discoveryButton()->text().toStdString(), text("connection.history.find"));
  calls.clear();
  click(panel.discoveryButton());
  EXPECT_EQ(calls, std::vector<std::string>{"toggleBluetoothDiscovery"});

  coordinator.connection.discoveryActive = true;
  announceChange();
  EXPECT_EQ(panel.discoveryButton()->text().toStdString(), text("connection.history.cancel"));
}

TEST_F(RemoteDevicePanelsTest, ConnectedContentListsTheCardsWithThePhotoAndStatusLines) {
  remember({remote(1, XiaomiRemoteModel::rc003), remote(2, XiaomiRemoteModel::rc001)});
  settings->profiles().selectedRemoteProfileID = uuid(1);
  coordinator.connection.connectedIDs = {uuid(2)};
  ConnectionDevicePanel panel(ports(), texts);
  ASSERT_NE(panel.selector(), nullptr);
  ASSERT_EQ(panel.selector()->cards().size(), 1u);
  EXPECT_FALSE(panel.selector()->cards()[0]->inputs().selected);
  EXPECT_TRUE(panel.statusLines().empty());
  EXPECT_NE(find<RemoteCatalogPhoto>(panel.photo()), nullptr);

  RemoteDeviceSelector* selector = panel.selector();
  RemoteDeviceCard* kept = selector->cards()[0];
  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  announceChange();
  EXPECT_EQ(panel.selector(), selector) << "the selector stays while remotes are connected";
  ASSERT_EQ(selector->cards().size(), 2u);
  EXPECT_TRUE(selector->cards()[1]->inputs().selected);
  EXPECT_EQ(selector->cards()[0], kept) << "a card whose remote stays is kept";
  ASSERT_EQ(panel.statusLines().size(), 3u);
  EXPECT_EQ(textOf(panel.statusLines()[1], "text"), text("connection.status.voice_ready"));

  settings->profiles().selectedRemoteProfileID = std::nullopt;
  remember(
      {remote(1, XiaomiRemoteModel::appleSiriRemoteA2854), remote(2, XiaomiRemoteModel::rc001)});
  settings->profiles().selectedRemoteProfileID = uuid(1);
  announceChange();
  EXPECT_NE(find<UnrecognizedRemotePhoto>(panel.photo()), nullptr);
  remember(
      {remote(1, XiaomiRemoteModel::chromecastVoiceRemote), remote(2, XiaomiRemoteModel::rc001)});
  announceChange();
  EXPECT_NE(dynamic_cast<ChromecastConnectionPhoto*>(panel.photo()), nullptr) << "at its own size";
}

TEST_F(RemoteDevicePanelsTest, WithoutCardsTheSelectorShowsItsEmptyStateInEitherForm) {
  RemoteDeviceSelector vertical(ports(), true);
  ASSERT_NE(vertical.emptyState(), nullptr);
  EXPECT_EQ(textOf(vertical.emptyState(), "status"), coordinator.connection.statusText);
  EXPECT_EQ(vertical.emptyState()->findChild<Button*>(), nullptr);

  RemoteDeviceSelector horizontal(ports(), false);
  ASSERT_NE(horizontal.emptyState(), nullptr);
  EXPECT_EQ(horizontal.emptyState()->size(),
            QSize(points(RemoteDeviceCard::kWidth), points(RemoteDeviceCard::kHeight)));
  auto* reconnect = horizontal.emptyState()->findChild<Button*>("reconnect");
  ASSERT_NE(reconnect, nullptr);
  EXPECT_EQ(reconnect->text().toStdString(), text("connection.action.reconnect"));
  calls.clear();
  click(reconnect);
  EXPECT_EQ(calls, std::vector<std::string>{"reconnect"});

  remember({remote(1, XiaomiRemoteModel::chromecastVoiceRemote)});
  announceChange();
  EXPECT_NE(vertical.emptyState(), nullptr) << "the vertical form lists connected remotes only";
  EXPECT_EQ(horizontal.emptyState(), nullptr);
  ASSERT_EQ(horizontal.cards().size(), 1u);
}

TEST_F(RemoteDevicePanelsTest, TheHorizontalRowStandsTrailingAndRevealsTheSelectedCard) {
  lumaro::test::ManualAnimationClock clock;
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003)});
  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  settings->profiles().selectedRemoteProfileID = uuid(2);
  QWidget window;
  auto* selector = new RemoteDeviceSelector(ports(), false, &window);
  Stack::vertical(&window, 0, Qt::Alignment()).add(selector);
  window.resize(700, 100);
  window.show();
  QApplication::processEvents();
  queue.runDue();
  // Narrower than the width: at the trailing edge, nothing to scroll.
  QScrollBar* bar = selector->scrollArea()->horizontalScrollBar();
  EXPECT_EQ(bar->maximum(), 0);
  const QRect last = selector->cards()[1]->geometry();
  EXPECT_NEAR(selector->cards()[1]->mapTo(selector, QPoint(last.width(), 0)).x(),
              selector->width() - 2, 1);
  EXPECT_EQ(selector->lastReveal(), (RemoteSelectorReveal{uuid(2), false}));

  // Wider than the width: the first card's selection scrolls it to the centre, easing.
  window.resize(300, 100);
  QApplication::processEvents();
  settings->profiles().selectedRemoteProfileID = uuid(1);
  announceChange();
  EXPECT_EQ(selector->lastReveal(), (RemoteSelectorReveal{uuid(1), true}));
  settings->profiles().selectedRemoteProfileID = uuid(2);
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003),
            remote(3, XiaomiRemoteModel::appleSiriRemoteA2540)});
  announceChange();
  announceChange();
  EXPECT_EQ(selector->lastReveal(), (RemoteSelectorReveal{uuid(2), true}));
  queue.runDue();
  QApplication::processEvents();
  ASSERT_GT(bar->maximum(), 0);
  const auto centred = [&](int index) {
    return std::clamp(selector->cards()[static_cast<std::size_t>(index)]->geometry().center().x() -
                          selector->scrollArea()->viewport()->width() / 2,
                      bar->minimum(), bar->maximum());
  };
  const auto easings = [&] {
    int running = 0;
    for (const auto* animation : bar->findChildren<QAbstractAnimation*>()) {
      running += animation->state() != QAbstractAnimation::Stopped ? 1 : 0;
    }
    return running;
  };
  // One easing, the later selection's: half-way through its 0.18 s it stands between where the
  // row was and the centre.
  const int from = bar->value();
  const int target = centred(1);
  ASSERT_NE(from, target);
  EXPECT_EQ(easings(), 1);
  clock.pass(std::chrono::milliseconds(90));
  EXPECT_LT(std::min(from, target), bar->value());
  EXPECT_LT(bar->value(), std::max(from, target));

  // Unanimated when the cards change: the selected card at the centre at once, and the easing
  // still under way stops where it is instead of carrying the row to its own, older end.
  remember({remote(1, XiaomiRemoteModel::rc001), remote(2, XiaomiRemoteModel::rc003)});
  announceChange();
  EXPECT_EQ(selector->lastReveal(), (RemoteSelectorReveal{uuid(2), false}));
  queue.runDue();
  EXPECT_EQ(bar->value(), centred(1));
  EXPECT_EQ(easings(), 0);
  clock.pass(std::chrono::milliseconds(200));
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), centred(1));
}

// ---- Renders ----

class RemoteDevicePanelsRenderTest : public RemoteDevicePanelsTest {
 protected:
  static constexpr double kWidth = 300;

  // The panel made by `build` at the width.
  void expectRender(const std::function<QWidget*(QWidget* page)>& build, const std::string& name) {
    test::expectSettingsPartRender(build, name, kWidth);
  }

  void rememberThree() {
    remember({remote(1, XiaomiRemoteModel::rc003), remote(2, XiaomiRemoteModel::rc001),
              remote(3, XiaomiRemoteModel::chromecastVoiceRemote)});
    coordinator.connection.systemNames = {{uuid(1), "Living room"}, {uuid(2), "Study"}};
    coordinator.connection.batteryLevels = {{uuid(1), 76}};
  }
};

TEST_F(RemoteDevicePanelsRenderTest, DevicesPanelExpandedWithTheBluetoothBlock) {
  rememberThree();
  coordinator.connection.connectedIDs = {uuid(1)};
  coordinator.connection.block = LocalizedMessage{"connection.history.keep_configuration", {}};
  expectRender([this](QWidget* page) { return new DevicesPanel(ports(), page); },
               "devices-panel-expanded");
}

TEST_F(RemoteDevicePanelsRenderTest, DevicesPanelFolded) {
  rememberThree();
  coordinator.connection.connectedIDs = {uuid(1)};
  view->connection().showsPreviouslyConnectedDevices = false;
  expectRender([this](QWidget* page) { return new DevicesPanel(ports(), page); },
               "devices-panel-folded");
}

TEST_F(RemoteDevicePanelsRenderTest, ConnectedContentWithItsStatusLines) {
  rememberThree();
  settings->profiles().selectedRemoteProfileID = uuid(1);
  coordinator.connection.connectedIDs = {uuid(1), uuid(2)};
  coordinator.connection.connected = true;
  coordinator.connection.statusText = "Connected to Living room";
  expectRender([this](QWidget* page) { return new ConnectionDevicePanel(ports(), texts, page); },
               "connection-device-panel-connected");
}

TEST_F(RemoteDevicePanelsRenderTest, EmptyStatesWithAndWithoutRememberedRemotes) {
  rememberThree();
  expectRender([this](QWidget* page) { return new ConnectionDevicePanel(ports(), texts, page); },
               "connection-device-panel-empty-remembered");
  remember({});
  expectRender([this](QWidget* page) { return new ConnectionDevicePanel(ports(), texts, page); },
               "connection-device-panel-empty");
}

TEST_F(RemoteDevicePanelsRenderTest, SelectorEmptyStatesInBothForms) {
  expectRender([this](QWidget* page) { return new RemoteDeviceSelector(ports(), true, page); },
               "remote-selector-empty-vertical");
  expectRender([this](QWidget* page) { return new RemoteDeviceSelector(ports(), false, page); },
               "remote-selector-empty-horizontal");
}

}  // namespace
}  // namespace kestrune
