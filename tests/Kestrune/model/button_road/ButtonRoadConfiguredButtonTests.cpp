// The button road's configured button interactions over a fake of its port: the binding a press
// captures, the mode a source runs, the validity of a held interaction, the held key, the
// external action with its custom-application checks, voice destination and failure notice, the
// profile-bound request and the handlers the HID monitors call.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/ButtonRoadTestbed.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune {
namespace {

using lumaro::platform::RunningApplication;

// One call of the action sender.
struct SentAction {
  ButtonAction action;
  std::optional<lumaro::Uuid> applicationProfileID;
  bool focusCustomApplication;
  friend bool operator==(const SentAction&, const SentAction&) = default;
};

ConfiguredButtonAction bound(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

CustomApplicationProfile customApplication(std::string_view id, std::string bundleIdentifier,
                                           CustomApplicationFocusStrategy focusStrategy) {
  CustomApplicationProfile profile;
  profile.id = lumaro::Uuid::parse(id).value();
  profile.displayName = "Notes";
  profile.bundleIdentifier = std::move(bundleIdentifier);
  profile.focusStrategy = focusStrategy;
  return profile;
}

const lumaro::Uuid kChromecastProfile =
    lumaro::Uuid::parse("5C0FFEE0-0000-4000-8000-00000000CAFE").value();

class ConfiguredButtonTest : public ::testing::Test {
 public:
  ConfiguredButtonTest() {
    buttons.make([this](ButtonAction action, const auto&,
                        const std::optional<CustomApplicationProfile>& profile, bool focus) {
      sent.push_back({action, profile ? std::optional(profile->id) : std::nullopt, focus});
      if (duringSend) {
        duringSend();
      }
      return senderSucceeds;
    });
    bed.accessibility().setTrusted(true);
  }

  ButtonRoad& road() { return buttons.road(); }
  test::RecordingButtonRoadPort& port() { return buttons.port(); }
  AppSettings& settings() { return bed.settings(); }

  // The mirrors' modes and migrated list, which a press with no profile reads.
  void storeModes(std::map<std::string, std::string> modes,
                  std::optional<std::vector<std::string>> migrated = std::nullopt) {
    auto interaction = settings().interaction().interactionSettings.get();
    interaction.modes = std::move(modes);
    interaction.migratedRepeatButtons = std::move(migrated);
    settings().interaction().interactionSettings = interaction;
  }
  void bind(RemoteButton button, ButtonTrigger trigger, ConfiguredButtonAction configured) {
    settings().profiles().setBaseBinding(configured, button, trigger, std::nullopt);
  }

  // Presses the button on the source, holds it for `held` and lets it go; the triggers the
  // interaction performed, in order.
  std::vector<ButtonTrigger> pressAndHold(const std::string& source, RemoteButton button,
                                          lumaro::Duration held) {
    std::vector<ButtonTrigger> performed;
    auto perform = [&performed](ButtonTrigger trigger, const ConfiguredButtonAction&) {
      performed.push_back(trigger);
      return true;
    };
    road().handleConfiguredButtonInteraction(RemoteButtonPhase::press, button, std::nullopt, source,
                                             perform);
    bed.mainQueue().advance(held);
    road().handleConfiguredButtonInteraction(RemoteButtonPhase::release, button, std::nullopt,
                                             source, perform);
    bed.mainQueue().advance(lumaro::fromSeconds(1));
    return performed;
  }

  // Puts an application in front; none for no application.
  void bringToFront(std::optional<std::int32_t> processIdentifier,
                    std::string bundleIdentifier = "com.example.editor") {
    if (!processIdentifier) {
      bed.workspace().clearFrontmostApplication();
      return;
    }
    bed.workspace().launchApplication(
        RunningApplication{*processIdentifier, std::move(bundleIdentifier), "Front"});
    bed.workspace().activateApplication(*processIdentifier);
  }

  test::BridgeAppModelTestbed bed;
  test::ButtonRoadTestbed buttons{bed};
  std::vector<SentAction> sent;
  bool senderSucceeds = true;
  std::function<void()> duringSend;
};

// ---- The press-time snapshot and the mode a source runs ----

TEST_F(ConfiguredButtonTest, aShortcutActionWithoutShortcutHoldsNothing) {
  bind(RemoteButton::right, ButtonTrigger::singleClick, bound(ButtonAction::customShortcut));

  const auto snapshot = road().buttonInteractionSnapshot(RemoteButton::right, std::nullopt);

  EXPECT_EQ(snapshot.holdableSingle, ConfiguredButtonAction::disabled());
  EXPECT_FALSE(road().beginConfiguredHold(*snapshot.holdableSingle));
  EXPECT_FALSE(bed.application().keyboard().holdExecution().isHolding());
}

TEST_F(ConfiguredButtonTest, aBlockedHoldDownModeRunsAsOnce) {
  // The mode hook asks for singleHold on a button whose single click is no arrow: nothing to
  // hold down. The settings keep a hook's hold-down mode; the press runs once.
  bind(RemoteButton::right, ButtonTrigger::singleClick, bound(ButtonAction::playPause));
  test::StubButtonOverrides overrides;
  settings().profiles().setButtonOverrides(&overrides);
  overrides.interactionModeAnswer = [](std::optional<lumaro::Uuid>, RemoteButton button) {
    return button == RemoteButton::right ? std::optional<std::string>("singleHold") : std::nullopt;
  };
  ASSERT_EQ(settings().interaction().interactionSnapshot(RemoteButton::right, std::nullopt).mode,
            RemoteButtonHoldMode::singleHold);

  EXPECT_EQ(road().buttonInteractionSnapshot(RemoteButton::right, std::nullopt).mode,
            RemoteButtonHoldMode::once);
  EXPECT_EQ(pressAndHold("chromecast:" + kChromecastProfile.uuidString(), RemoteButton::right,
                         lumaro::fromSeconds(2)),
            std::vector<ButtonTrigger>{ButtonTrigger::singleClick});
  EXPECT_FALSE(bed.application().keyboard().holdExecution().isHolding());
}

// A repeat the migration gave a button: the companion remotes click it once unless the mode hook
// decides, the Chromecast remote repeats it.
TEST_F(ConfiguredButtonTest, companionSourcesClickAMigratedRepeatOnce) {
  bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowUp));
  storeModes({{"up", "repeatSingle"}}, std::vector<std::string>{"up"});
  ASSERT_EQ(road().buttonInteractionSnapshot(RemoteButton::up, std::nullopt).mode,
            RemoteButtonHoldMode::repeatSingle);

  struct Case {
    std::string source;
    bool repeats;
  };
  for (const Case& row : {Case{"watch", false}, Case{"mobile:phone-1", false},
                          Case{"chromecast:" + kChromecastProfile.uuidString(), true}}) {
    SCOPED_TRACE(row.source);
    const auto performed = pressAndHold(row.source, RemoteButton::up, lumaro::fromSeconds(2));
    if (row.repeats) {
      EXPECT_GT(performed.size(), 2U);
    } else {
      EXPECT_EQ(performed, std::vector<ButtonTrigger>{ButtonTrigger::singleClick});
    }
  }
}

TEST_F(ConfiguredButtonTest, theModeHookDecidesACompanionButtonsMode) {
  bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowUp));
  storeModes({{"up", "once"}}, std::vector<std::string>{"up"});
  std::string answer;
  test::StubButtonOverrides overrides;
  settings().profiles().setButtonOverrides(&overrides);
  overrides.interactionModeAnswer = [&answer](std::optional<lumaro::Uuid>, RemoteButton) {
    return std::optional(answer);
  };

  // The hook's repeat runs over the stored once.
  answer = "repeatSingle";
  EXPECT_GT(pressAndHold("watch", RemoteButton::up, lumaro::fromSeconds(2)).size(), 2U);

  // A hold-down mode on a button that cannot hold a key runs as once.
  answer = "longHold";
  EXPECT_EQ(road().buttonInteractionSnapshot(RemoteButton::up, std::nullopt).mode,
            RemoteButtonHoldMode::once);
  EXPECT_EQ(pressAndHold("watch", RemoteButton::up, lumaro::fromSeconds(2)),
            std::vector<ButtonTrigger>{ButtonTrigger::singleClick});
}

// In this application's own window arrows do not repeat and Delete does; repeatLong asks about
// its long-press action, every other mode about the single click.
TEST_F(ConfiguredButtonTest, repeatLongJudgesRepeatOnTheLongAction) {
  bringToFront(4100, lumaro::platform::kDefaultBundleIdentifier);
  storeModes({{"up", "repeatLong"}});
  struct Case {
    const char* name;
    ButtonAction single;
    ButtonAction longPress;
    bool repeats;
  };
  for (const Case& row :
       {Case{"held arrow", ButtonAction::deleteBackward, ButtonAction::arrowUp, false},
        Case{"held delete", ButtonAction::arrowUp, ButtonAction::deleteBackward, true}}) {
    SCOPED_TRACE(row.name);
    bind(RemoteButton::up, ButtonTrigger::singleClick, bound(row.single));
    bind(RemoteButton::up, ButtonTrigger::longPress, bound(row.longPress));
    const auto performed = pressAndHold("watch", RemoteButton::up, lumaro::fromSeconds(2));
    ASSERT_FALSE(performed.empty());
    EXPECT_EQ(performed.front(), ButtonTrigger::longPress);
    EXPECT_EQ(performed.size() > 1, row.repeats);
  }
}

// A source belongs to the profile of its last edge; an edge without a profile leaves it to none,
// which is what cancelling the interactions of no device reaches.
TEST_F(ConfiguredButtonTest, aSourceBelongsToTheProfileOfItsLastEdge) {
  bind(RemoteButton::ok, ButtonTrigger::singleClick, bound(ButtonAction::playPause));
  bind(RemoteButton::ok, ButtonTrigger::doubleClick, bound(ButtonAction::escape));
  const std::string source = "chromecast:" + kChromecastProfile.uuidString();
  auto perform = [](ButtonTrigger, const ConfiguredButtonAction&) { return true; };
  auto edge = [&](RemoteButtonPhase phase, std::optional<lumaro::Uuid> profile) {
    road().handleConfiguredButtonInteraction(phase, RemoteButton::ok, profile, source, perform);
  };
  edge(RemoteButtonPhase::press, kChromecastProfile);
  EXPECT_EQ(road().configuredButtonInteractionOwner(source), kChromecastProfile);
  edge(RemoteButtonPhase::release, std::nullopt);
  EXPECT_EQ(road().configuredButtonInteractionOwner(source), std::nullopt);
  ASSERT_TRUE(road().hasConfiguredButtonInteraction(source)) << "waiting for a second click";

  road().cancelButtonMappingInteractions(kChromecastProfile, false, "mapping_changed");
  EXPECT_TRUE(road().hasConfiguredButtonInteraction(source)) << "no longer its source";
  road().cancelButtonMappingInteractions(std::nullopt, false, "mapping_changed");
  EXPECT_FALSE(road().hasConfiguredButtonInteraction(source));
}

// An action that cancels its own source's interactions while the edge still runs: the
// controller carries on with the repeat it would arm after the click, then ends.
TEST_F(ConfiguredButtonTest, anActionMayCancelItsOwnSource) {
  bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowUp));
  storeModes({{"up", "repeatSingle"}});
  const std::string source = "watch";
  int performed = 0;
  road().handleConfiguredButtonInteraction(
      RemoteButtonPhase::press, RemoteButton::up, std::nullopt, source,
      [this, &performed, source](ButtonTrigger, const ConfiguredButtonAction&) {
        road().cancelConfiguredButtonInteractions(source, "common_phrases_opened");
        ++performed;
        return true;
      });
  bed.mainQueue().advance(lumaro::fromSeconds(1));
  EXPECT_EQ(performed, 1);
  EXPECT_FALSE(road().hasConfiguredButtonInteraction(source));
}

// ---- Validity of a held interaction ----

TEST_F(ConfiguredButtonTest, aHeldInteractionEndsWhenTheFrontOrTheBindingChanges) {
  bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowUp));
  storeModes({{"up", "repeatSingle"}});
  struct Case {
    const char* name;
    std::optional<std::int32_t> frontAtPress;
    std::function<void(ConfiguredButtonTest&)> change;
    bool staysValid;
  };
  const std::vector<Case> cases{
      {"another application comes to the front", 4200,
       [](ConfiguredButtonTest& self) { self.bringToFront(4300); }, false},
      {"the front is left empty", 4200,
       [](ConfiguredButtonTest& self) { self.bringToFront(std::nullopt); }, false},
      {"the binding is edited", 4200,
       [](ConfiguredButtonTest& self) {
         self.bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowDown));
       },
       false},
      {"the macro editor opens", 4200,
       [](ConfiguredButtonTest& self) {
         self.bed.application().macroFeature().isEditorActive = true;
       },
       false},
      {"no application in front, still none", std::nullopt, [](ConfiguredButtonTest&) {}, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    bind(RemoteButton::up, ButtonTrigger::singleClick, bound(ButtonAction::arrowUp));
    bed.application().macroFeature().isEditorActive = false;
    bringToFront(row.frontAtPress);
    std::size_t performed = 0;
    auto perform = [&performed](ButtonTrigger, const ConfiguredButtonAction&) {
      ++performed;
      return true;
    };
    road().handleConfiguredButtonInteraction(RemoteButtonPhase::press, RemoteButton::up,
                                             std::nullopt, "watch", perform);
    bed.mainQueue().advance(lumaro::fromMilliseconds(100));
    row.change(*this);
    bed.mainQueue().advance(lumaro::fromSeconds(1));
    const std::size_t afterChange = performed;
    bed.mainQueue().advance(lumaro::fromSeconds(1));
    EXPECT_EQ(performed > afterChange, row.staysValid) << performed;
    road().handleConfiguredButtonInteraction(RemoteButtonPhase::release, RemoteButton::up,
                                             std::nullopt, "watch", perform);
    bed.mainQueue().advance(lumaro::fromSeconds(1));
  }
}

TEST_F(ConfiguredButtonTest, onlyExternalActionsNeedAccessibilityTrust) {
  bed.accessibility().setTrusted(false);
  struct Case {
    const char* name;
    ButtonAction single;
    ButtonAction longPress;
    bool runs;
  };
  for (const Case& row :
       {Case{"all internal", ButtonAction::openCommonPhrases, ButtonAction::toggleLongRecording,
             true},
        Case{"one external", ButtonAction::openCommonPhrases, ButtonAction::playPause, false}}) {
    SCOPED_TRACE(row.name);
    bind(RemoteButton::ok, ButtonTrigger::singleClick, bound(row.single));
    bind(RemoteButton::ok, ButtonTrigger::longPress, bound(row.longPress));
    const auto performed = pressAndHold("watch", RemoteButton::ok, lumaro::fromMilliseconds(50));
    EXPECT_EQ(performed.size(), row.runs ? 1U : 0U);
  }
}

// ---- The held key ----

TEST_F(ConfiguredButtonTest, aHoldPressesTheArrowWithTheShortcutsNormalFlags) {
  const std::size_t postsBefore = bed.inputEvents().posts().size();
  // Stored with Fn and caps lock beside shift: the arrow is held with shift alone.
  ConfiguredButtonAction shortcut = bound(ButtonAction::customShortcut);
  shortcut.shortcut = CustomKeyboardShortcut{
      .keyCode = 123,
      .modifierFlagsRawValue =
          (ModifierFlags::shift | ModifierFlags::function | ModifierFlags::capsLock).rawValue,
      .keyLabel = "←"};

  ASSERT_TRUE(road().beginConfiguredHold(shortcut));
  const auto& posts = bed.inputEvents().posts();
  ASSERT_EQ(posts.size(), postsBefore + 1);
  EXPECT_EQ(posts.back().event.keyCode(), 123);
  EXPECT_EQ(posts.back().event.flags, ModifierFlags::shift.rawValue);
  road().endConfiguredHold("released");
  EXPECT_FALSE(bed.application().keyboard().holdExecution().isHolding());

  // No trust, no hold; no arrow, no hold.
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(road().beginConfiguredHold(bound(ButtonAction::arrowUp)));
  bed.accessibility().setTrusted(true);
  EXPECT_FALSE(road().beginConfiguredHold(bound(ButtonAction::playPause)));
  EXPECT_TRUE(road().beginConfiguredHold(bound(ButtonAction::arrowUp)));
  EXPECT_EQ(bed.inputEvents().posts().back().event.keyCode(), 126);
  road().endConfiguredHold("released");
}

// The interactions go first when the road goes, while it is whole: a key held down then is let
// go rather than left down.
TEST_F(ConfiguredButtonTest, aKeyHeldWhenTheRoadGoesIsLetGo) {
  bind(RemoteButton::left, ButtonTrigger::singleClick, bound(ButtonAction::arrowLeft));
  storeModes({{"left", "singleHold"}});
  road().handleConfiguredButtonInteraction(
      RemoteButtonPhase::press, RemoteButton::left, std::nullopt,
      "chromecast:" + kChromecastProfile.uuidString(),
      [](ButtonTrigger, const ConfiguredButtonAction&) { return true; });
  bed.mainQueue().advance(lumaro::fromMilliseconds(100));
  const KeyboardHoldExecution& hold = bed.application().keyboard().holdExecution();
  ASSERT_TRUE(hold.isHolding());

  buttons.make();
  EXPECT_FALSE(hold.isHolding());
  const auto posts = bed.inputEvents().posts();
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back().event.keyCode(), 123);
  EXPECT_EQ(posts.back().event.type, lumaro::platform::EventType::keyUp);
}

// ---- External actions ----

TEST_F(ConfiguredButtonTest, aRecordedTargetAwaitingVerificationOpensWithoutFocus) {
  bed.workspace().installApplication("com.example.notes", "/Applications/Notes.app");
  const CustomApplicationProfile recorded =
      customApplication("0A1B2C3D-0000-4000-8000-0000000000AA", "com.example.notes",
                        CustomApplicationFocusStrategy::recordedAccessibility);
  const CustomApplicationProfile byShortcut =
      customApplication("0A1B2C3D-0000-4000-8000-0000000000BB", "com.example.notes",
                        CustomApplicationFocusStrategy::keyboardShortcut);
  settings().profiles().addCustomApplicationProfile(recorded);
  settings().profiles().addCustomApplicationProfile(byShortcut);
  bed.defaults().set(
      "portableTransferPendingApplications",
      std::vector<std::string>{recorded.id.uuidString(), byShortcut.id.uuidString()});
  lumaro::ScopedLogCapture log;

  for (const auto& profile : {recorded, byShortcut}) {
    ConfiguredButtonAction open = bound(ButtonAction::openCustomApplication);
    open.applicationProfileID = profile.id;
    EXPECT_TRUE(road().performExternalConfiguredAction(open));
  }

  EXPECT_EQ(sent,
            (std::vector<SentAction>{{ButtonAction::openCustomApplication, recorded.id, false},
                                     {ButtonAction::openCustomApplication, byShortcut.id, true}}));
  EXPECT_EQ(log.linesStartingWith("BUTTON ACTION"),
            std::vector<std::string>{
                "BUTTON ACTION action=openCustomApplication phase=requested result=dispatched "
                "focus=skipped reason=verification_pending"});
}

TEST_F(ConfiguredButtonTest, unperformableActionsShowTheNoticeWithoutSending) {
  settings().voiceAudio().voiceFnTapModeEnabled = true;
  const CustomApplicationProfile uninstalled =
      customApplication("0A1B2C3D-0000-4000-8000-0000000000CC", "com.example.gone",
                        CustomApplicationFocusStrategy::none);
  settings().profiles().addCustomApplicationProfile(uninstalled);
  struct Case {
    const char* name;
    ConfiguredButtonAction configured;
    bool logsMissing;
  };
  ConfiguredButtonAction noProfile = bound(ButtonAction::openCustomApplication);
  noProfile.applicationProfileID = lumaro::Uuid::parse("0A1B2C3D-0000-4000-8000-0000000000DD");
  ConfiguredButtonAction noApplication = bound(ButtonAction::openCustomApplication);
  noApplication.applicationProfileID = uninstalled.id;
  ConfiguredButtonAction combination = bound(ButtonAction::combinationAction);
  combination.macroID = "macro-1";

  for (const Case& row :
       {Case{"profile missing", noProfile, true}, Case{"application missing", noApplication, true},
        Case{"combination", combination, false}}) {
    SCOPED_TRACE(row.name);
    lumaro::ScopedLogCapture log;
    EXPECT_FALSE(road().performExternalConfiguredAction(row.configured));
    EXPECT_EQ(
        log.linesStartingWith("BUTTON ACTION"),
        row.logsMissing
            ? std::vector<std::string>{"BUTTON ACTION action=openCustomApplication phase=failed "
                                       "result=unavailable reason=profile_or_application_missing"}
            : std::vector<std::string>{});
    EXPECT_FALSE(bed.application().notices().current()) << "shown on a later turn";
    bed.mainQueue().runDue();
    ASSERT_TRUE(bed.application().notices().current());
    EXPECT_EQ(bed.application().notices().current()->tier, NoticeTier::warning);
    bed.application().notices().dismiss(std::nullopt);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(port().callsStartingWith("beginVoiceTargetSwitch").empty())
      << "no target switch was begun";
}

TEST_F(ConfiguredButtonTest, twoFailuresShowTheNoticeTwice) {
  senderSucceeds = false;
  std::vector<Notice> shown;
  auto subscription =
      bed.application().notices().subscribeCurrent([&shown](const std::optional<Notice>& notice) {
        if (notice) {
          shown.push_back(*notice);
        }
      });

  EXPECT_FALSE(road().performExternalConfiguredAction(bound(ButtonAction::playPause)));
  EXPECT_FALSE(road().performExternalConfiguredAction(bound(ButtonAction::playPause)));
  bed.mainQueue().runDue();

  ASSERT_EQ(shown.size(), 2U);
  EXPECT_NE(shown[0].id, shown[1].id);
  for (const Notice& notice : shown) {
    EXPECT_EQ(notice.tier, NoticeTier::warning);
    EXPECT_EQ(notice.title, bed.application().preferredLanguageTexts().text(
                                "button_mapping.action_failed.title"));
    EXPECT_EQ(notice.text, bed.application().preferredLanguageTexts().text(
                               "button_mapping.action_failed.detail"));
    EXPECT_EQ(notice.dismissal, Notice::Dismissal(Notice::Automatic{4.0}));
    EXPECT_EQ(notice.position, NoticePosition::bottom);
    EXPECT_FALSE(notice.seenKey);
    EXPECT_TRUE(notice.dismissible);
  }
  bed.mainQueue().advance(lumaro::fromMilliseconds(3900));
  EXPECT_TRUE(bed.application().notices().current());
  bed.mainQueue().advance(lumaro::fromMilliseconds(200));
  EXPECT_FALSE(bed.application().notices().current());
}

TEST_F(ConfiguredButtonTest, aFailedSendFailsItsOwnTargetSwitch) {
  settings().voiceAudio().voiceFnTapModeEnabled = true;
  senderSucceeds = false;
  port().nextTargetSwitch = 7;

  EXPECT_FALSE(road().performExternalConfiguredAction(bound(ButtonAction::openCodex)));
  EXPECT_EQ(port().calls,
            (std::vector<std::string>{"beginVoiceTargetSwitch", "failVoiceTargetSwitch 7"}));

  // An action that names no target begins none, and fails none.
  port().calls.clear();
  port().nextTargetSwitch = std::nullopt;
  EXPECT_FALSE(road().performExternalConfiguredAction(bound(ButtonAction::playPause)));
  EXPECT_EQ(port().calls, std::vector<std::string>{"beginVoiceTargetSwitch"});

  // Without the tap mode no switch is begun at all.
  settings().voiceAudio().voiceFnTapModeEnabled = false;
  port().calls.clear();
  EXPECT_FALSE(road().performExternalConfiguredAction(bound(ButtonAction::openCodex)));
  EXPECT_TRUE(port().calls.empty());
  bed.mainQueue().runDue();
}

// ---- Profile-bound requests and the HID monitors' handlers ----

TEST_F(ConfiguredButtonTest, profileBoundRequestsAreLoggedAsUnhandled) {
  struct Case {
    std::string source;
    const char* kind;
  };
  for (const Case& row : {Case{"hid:unassigned", "hid"}, Case{"mobile:phone-1", "mobile"},
                          Case{"apple:remote", "apple_remote"}, Case{"chromecast:x", "chromecast"},
                          Case{"watch", "host"}}) {
    SCOPED_TRACE(row.source);
    lumaro::ScopedLogCapture log;
    EXPECT_FALSE(road().performButtonProfileBoundAction(std::nullopt, RemoteButton::ok,
                                                        ButtonTrigger::singleClick, row.source));
    EXPECT_EQ(log.linesStartingWith("BUTTON PROFILE"),
              std::vector<std::string>{"BUTTON PROFILE button=ok trigger=singleClick "
                                       "binding=missing result=unhandled source=" +
                                       std::string(row.kind)});
  }
}

TEST_F(ConfiguredButtonTest, theMonitorsHandlersReachTheRoad) {
  bind(RemoteButton::right, ButtonTrigger::singleClick, bound(ButtonAction::customShortcut));
  bind(RemoteButton::right, ButtonTrigger::longPress, bound(ButtonAction::arrowRight));
  HIDMonitorActionHandlers& handlers = road().hidMonitorActionHandlers();

  const auto targets = handlers.holdTargets(std::nullopt, RemoteButton::right);
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->single, ConfiguredButtonAction::disabled());
  EXPECT_EQ(targets->longPress, bound(ButtonAction::arrowRight));
  EXPECT_FALSE(
      handlers.hasOverrideBinding(std::nullopt, RemoteButton::right, ButtonTrigger::singleClick));
  EXPECT_TRUE(handlers.performAction(RemoteButton::right, ButtonTrigger::singleClick,
                                     bound(ButtonAction::playPause)));
  EXPECT_EQ(sent.size(), 1U);
  {
    lumaro::ScopedLogCapture log;
    EXPECT_FALSE(
        handlers.performOverrideAction(std::nullopt, RemoteButton::ok, ButtonTrigger::singleClick));
    EXPECT_EQ(log.linesStartingWith("BUTTON PROFILE"),
              std::vector<std::string>{"BUTTON PROFILE button=ok trigger=singleClick "
                                       "binding=missing result=unhandled source=hid"});
  }
}

}  // namespace
}  // namespace kestrune
