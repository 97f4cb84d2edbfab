#include "Kestrune/app/SettingsScreenshotFixtures.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/KeyboardShortcutPreset.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/SettingsSection.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune::SettingsScreenshotRenderer {

namespace {

using lumaro::Date;
using lumaro::Uuid;
using lumaro::platform::Calendar;

constexpr std::string_view kVariablePrefix = "KESTRUNE_SETTINGS_SCREENSHOT_";

// ---- The remote cards ----

constexpr std::string_view kCardBluetoothIdentifier = "00000000-0000-0000-0000-000000000101";
constexpr std::string_view kCardXiaomiFingerprint = "settings-screenshot-xiaomi";
constexpr std::string_view kCardAppleFingerprint = "settings-screenshot-apple-remote";

// ---- The statistics ----

constexpr std::array<RemoteButton, 17> kStatisticsControls{
    RemoteButton::power,      RemoteButton::up,       RemoteButton::left,
    RemoteButton::ok,         RemoteButton::right,    RemoteButton::down,
    RemoteButton::back,       RemoteButton::volumeUp, RemoteButton::home,
    RemoteButton::volumeDown, RemoteButton::menu,     RemoteButton::tv,
    RemoteButton::playPause,  RemoteButton::mute,     RemoteButton::youtube,
    RemoteButton::netflix,    RemoteButton::input};
constexpr std::array<std::string_view, 5> kPeriodicSessionApplications{"Codex", "Claude", "Notion",
                                                                       "Zoom", "Slack"};
struct RecentSession {
  double seconds;
  std::string_view application;
};
// Newest first.
constexpr std::array<RecentSession, 7> kRecentSessions{{{85, "Codex"},
                                                        {38, "Claude"},
                                                        {38, "Notion"},
                                                        {37, "Zoom"},
                                                        {37, "Slack"},
                                                        {29, "Figma"},
                                                        {28, "VS Code"}}};
constexpr int kStatisticsDays = 364;

// ---- The history ----

constexpr std::string_view kNotesName = "Notes";
constexpr std::string_view kNotesBundleIdentifier = "com.apple.Notes";
constexpr std::string_view kDayOrderText = "日期排序测试 / Date order fixture";
constexpr std::string_view kOlderHistoryText = "更早记录测试 / Older history fixture";
constexpr std::string_view kReviewText = "k4t4t UI review";
constexpr std::string_view kReviewApplication = "k4t4t";
constexpr std::string_view kReviewBundleIdentifier = "com.lumaro.screenshot";
constexpr int kSecondOfSilence = 16'000;

// ---- Reading the variables ----

std::optional<std::string> variable(const lumaro::platform::EnvironmentVariables& variables,
                                    std::string_view name) {
  return screenshotVariable(variables, name);
}

bool flag(const lumaro::platform::EnvironmentVariables& variables, std::string_view name) {
  return variable(variables, name) == "1";
}

template <class E>
std::optional<E> known(const lumaro::platform::EnvironmentVariables& variables,
                       std::string_view name) {
  const std::optional<std::string> value = variable(variables, name);
  return value ? lumaro::fromRaw<E>(*value) : std::nullopt;
}

// ---- Writing ----

ConfiguredButtonAction missingCombination() {
  ConfiguredButtonAction configured;
  configured.action = ButtonAction::combinationAction;
  configured.macroID = "local.screenshot-missing";
  return configured;
}

CustomApplicationProfile applicationProfile(lumaro::platform::RandomSource& random,
                                            std::string displayName, std::string bundleIdentifier,
                                            std::string applicationPath) {
  CustomApplicationProfile profile;
  profile.id = lumaro::platform::randomUuid(random);
  profile.displayName = std::move(displayName);
  profile.bundleIdentifier = std::move(bundleIdentifier);
  profile.applicationPath = std::move(applicationPath);
  profile.focusStrategy = CustomApplicationFocusStrategy::none;
  return profile;
}

RemoteCardFixture registerRemoteCards(AppSettings& settings) {
  const Uuid xiaomi =
      settings.profiles().registerBluetoothRemote(*Uuid::parse(kCardBluetoothIdentifier));
  settings.profiles().updateRemoteProfileModel(xiaomi, XiaomiRemoteModel::rc003);
  settings.profiles().bindHIDFingerprint(std::string(kCardXiaomiFingerprint), xiaomi);
  const Uuid apple = settings.profiles().registerHIDRemote(std::string(kCardAppleFingerprint));
  settings.profiles().updateRemoteProfileModel(apple, XiaomiRemoteModel::appleSiriRemoteA2854);
  const Uuid chromecast = settings.profiles().registerChromecastRemote();
  settings.profiles().selectRemoteProfile(apple);
  return RemoteCardFixture{
      .profileIDs = {xiaomi, apple, chromecast},
      .names = {{xiaomi, "书房遥控器"}, {apple, "客厅 Apple TV"}, {chromecast, "Bedroom Remote"}},
      .batteryLevels = {{xiaomi, 78}, {chromecast, 42}},
      .powerStates = {{xiaomi, RemotePowerState::charging},
                      {chromecast, RemotePowerState::onBattery}},
  };
}

// A "Notes" transcript of the day-order or older-history fixture.
TranscriptRecord notesTranscript(const HistoryServices& services, const Uuid& sessionID,
                                 Date startedAt, Date endedAt, std::string_view text) {
  return TranscriptRecord::make(
      sessionID, startedAt, endedAt, std::string(kNotesName), std::string(kNotesBundleIdentifier),
      UsageEventSource::bluetoothRemote, std::string(text), services.calendar, services.random);
}

// One second of silence recorded for the session, begun 30 s and committed 29 s before the day
// instant. The commit follows whatever the writer reports: the store is the mode's own and
// nothing plays it; only a writer that does not finish in time fails.
lumaro::Expected<void, HistoryError> writeRecording(RecordingAssetStore& store,
                                                    const HistoryServices& services,
                                                    const Uuid& sessionID, Date day) {
  auto draft = store.begin(sessionID, day.addingSeconds(-30), UsageEventSource::bluetoothRemote,
                           services.calendar);
  if (!draft) {
    return lumaro::unexpected(HistoryError(draft.error()));
  }
  auto writer = VoiceRecordingWriter::create(draft->temporaryMediaURL, services.audioFiles,
                                             services.mainQueue.clock(), services.writerQueues);
  if (!writer) {
    return lumaro::unexpected(HistoryError(writer.error()));
  }
  const std::vector<std::int16_t> silence(kSecondOfSilence, 0);
  (*writer)->append(silence);
  // Set on the writer's queue; shared, as a writer that outlives the wait may still finish.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  (*writer)->finish([finished](bool) { finished->store(true); });
  const bool inTime =
      services.mainQueue.runUntil(services.mainQueue.clock().uptime() + kRecordingFinishTimeout,
                                  [&finished] { return finished->load(); });
  if (!inTime) {
    return lumaro::unexpected(
        HistoryError(RecordingAssetStore::Error(RecordingAssetStoreError::invalidAsset)));
  }
  auto manifest = store.commit(*draft, day.addingSeconds(-29), draft->temporaryMediaURL,
                               std::string(kNotesName), std::string(kNotesBundleIdentifier));
  if (!manifest) {
    return lumaro::unexpected(HistoryError(manifest.error()));
  }
  return {};
}

lumaro::Expected<void, HistoryError> append(TranscriptArchiveStore& store,
                                            const TranscriptRecord& record) {
  if (auto appended = store.append(record); !appended) {
    return lumaro::unexpected(HistoryError(appended.error()));
  }
  return {};
}

}  // namespace

std::optional<std::string> screenshotVariable(
    const lumaro::platform::EnvironmentVariables& variables, std::string_view name) {
  const auto found = variables.find(std::string(kVariablePrefix) + std::string(name));
  if (found == variables.end()) {
    return std::nullopt;
  }
  return found->second;
}

FixtureVariables FixtureVariables::read(const lumaro::platform::EnvironmentVariables& variables) {
  FixtureVariables read;
  read.remoteModel = known<XiaomiRemoteModel>(variables, "REMOTE_MODEL");
  read.gestureTiming = flag(variables, "GESTURE_TIMING");
  read.applicationsFixture = flag(variables, "APPLICATIONS_FIXTURE");
  read.missingRoutine = flag(variables, "MISSING_ROUTINE");
  read.missingMacroOnOk = flag(variables, "MISSING_MACRO_ON_OK");
  read.appIcon = variable(variables, "APP_ICON");
  read.remoteCards = flag(variables, "REMOTE_CARDS");
  read.chromecast = flag(variables, "CHROMECAST");
  read.openShortcutEditor = flag(variables, "OPEN_SHORTCUT_EDITOR");
  read.voiceKeyMode = known<VoiceKeyMode>(variables, "VOICE_KEY_MODE");
  read.openHoldEditor = flag(variables, "OPEN_HOLD_EDITOR");
  read.holdButton = known<RemoteButton>(variables, "HOLD_BUTTON").value_or(RemoteButton::ok);
  read.holdMode = known<RemoteButtonHoldMode>(variables, "HOLD_MODE");
  read.holdAction = known<ButtonAction>(variables, "HOLD_ACTION");
  read.holdSingleAction = known<ButtonAction>(variables, "HOLD_SINGLE_ACTION");
  read.mixedHistory = flag(variables, "MIXED_HISTORY");
  read.olderHistory = flag(variables, "OLDER_HISTORY");
  read.interactive = flag(variables, "INTERACTIVE");
  read.section = variable(variables, "SECTION");
  read.macMicrophone = variable(variables, "MAC_MICROPHONE");
  read.voiceOutput = variable(variables, "VOICE_OUTPUT");
  read.remoteRecovery = variable(variables, "REMOTE_RECOVERY");
  read.cardScenario = variable(variables, "CARD_SCENARIO");
  read.appleRemoteComponent = variable(variables, "APPLE_REMOTE_COMPONENT");
  return read;
}

std::optional<RemoteCardFixture> writeSettingsFixtures(AppSettings& settings,
                                                       const FixtureVariables& variables,
                                                       lumaro::platform::RandomSource& random) {
  if (variables.remoteModel) {
    const Uuid profile = settings.profiles().registerHIDRemote(
        "settings-screenshot-" + std::string(lumaro::toRaw(*variables.remoteModel)));
    settings.profiles().updateRemoteProfileModel(profile, *variables.remoteModel);
    settings.profiles().selectRemoteProfile(profile);
  }
  if (variables.gestureTiming) {
    if (const std::optional<Uuid> selected = settings.profiles().selectedRemoteProfileID.get()) {
      settings.profiles().updateRemoteProfileModel(*selected, XiaomiRemoteModel::rc003);
    }
  }
  if (variables.applicationsFixture) {
    const bool english = settings.preferences().applicationLanguage.get() == AppLanguage::english;
    settings.profiles().addCustomApplicationProfile(
        applicationProfile(random, english ? "Notes" : "备忘录", "com.apple.Notes", ""));
    settings.profiles().addCustomApplicationProfile(applicationProfile(
        random, "Safari", "com.apple.Safari", "/Applications/Does Not Exist.app"));
    settings.profiles().addCustomApplicationProfile(applicationProfile(
        random, "Finder", "com.apple.finder", "/Applications/Does Not Exist.app"));
  }
  if (variables.missingRoutine) {
    settings.profiles().setBaseBinding(missingCombination(), RemoteButton::up,
                                       ButtonTrigger::singleClick,
                                       settings.profiles().selectedRemoteProfileID.get());
  }
  if (variables.missingMacroOnOk) {
    settings.profiles().setBaseBinding(missingCombination(), RemoteButton::ok,
                                       ButtonTrigger::singleClick,
                                       settings.profiles().selectedRemoteProfileID.get());
  }
  if (variables.appIcon) {
    settings.preferences().appIconIdentifier = AppIconIdentifier{*variables.appIcon};
  }
  std::optional<RemoteCardFixture> cards;
  if (variables.remoteCards) {
    cards = registerRemoteCards(settings);
  }
  if (variables.chromecast) {
    settings.profiles().selectRemoteProfile(settings.profiles().registerChromecastRemote());
  }
  if (variables.openShortcutEditor) {
    settings.preferences().customMappingEnabled = true;
    settings.profiles().setAction(ButtonAction::customShortcut, RemoteButton::ok,
                                  ButtonTrigger::singleClick);
    settings.profiles().setShortcut(shortcut(KeyboardShortcutPreset::spotlight), RemoteButton::ok,
                                    ButtonTrigger::singleClick);
  }
  if (variables.voiceKeyMode) {
    settings.voiceAudio().voiceKeyMode = *variables.voiceKeyMode;
  }
  return cards;
}

void writeHoldFixtures(AppSettings& settings, const FixtureVariables& variables) {
  const RemoteButton button = variables.holdButton;
  const bool repeatLong = variables.holdMode
                              ? *variables.holdMode == RemoteButtonHoldMode::repeatLong
                              : variables.openHoldEditor;
  if (repeatLong) {
    settings.profiles().setAction(ButtonAction::returnKey, button, ButtonTrigger::longPress);
    settings.interaction().setHoldMode(RemoteButtonHoldMode::repeatLong, button);
  } else if (variables.holdMode) {
    settings.interaction().setHoldMode(*variables.holdMode, button);
  }
  if (variables.holdAction) {
    settings.profiles().setAction(*variables.holdAction, button, ButtonTrigger::longPress);
  }
  if (variables.holdSingleAction) {
    settings.profiles().setAction(*variables.holdSingleAction, button, ButtonTrigger::singleClick);
  }
}

Calendar statisticsCalendar(const Calendar& current) {
  if (auto shanghai = Calendar::gregorian("Asia/Shanghai")) {
    return std::move(*shanghai);
  }
  if (auto local = Calendar::gregorian(current.timeZoneIdentifier())) {
    return std::move(*local);
  }
  return current;
}

void seedStatisticsForScreenshot(AppSettings& settings, Date now, const Calendar& calendar) {
  const std::optional<Date> today = calendar.startOfDay(now);
  if (!today) {
    return;
  }
  for (int n = 0; n < kStatisticsDays; ++n) {
    const std::optional<Date> day = calendar.addingDays(*today, -n);
    if (!day) {
      continue;
    }
    const int presses = n % 17 == 0 ? 9 : n % 5 == 0 ? 4 : n % 3 == 0 ? 1 : 0;
    for (int k = 0; k < presses; ++k) {
      const RemoteButton button = kStatisticsControls[static_cast<std::size_t>(n + k) % 17];
      settings.usage().recordButtonPress(ButtonUsageControl{button},
                                         UsageEventSource::bluetoothRemote,
                                         day->addingSeconds(11.0 * k), calendar);
    }
    if (n % 11 == 0) {
      const double duration = (13 * n) % 95 + 18;
      const auto application = kPeriodicSessionApplications[static_cast<std::size_t>(n / 11) % 5];
      settings.usage().recordVoiceDuration(
          duration, day->addingSeconds(3600), UsageEventSource::bluetoothRemote,
          std::string(application), day->addingSeconds(3660), calendar);
    }
  }
  for (std::size_t k = 0; k < kRecentSessions.size(); ++k) {
    const RecentSession& session = kRecentSessions[k];
    const Date endedAt = today->addingSeconds(-(2000.0 + 86'400.0 * static_cast<double>(k)));
    settings.usage().recordVoiceDuration(session.seconds, endedAt.addingSeconds(-session.seconds),
                                         UsageEventSource::bluetoothRemote,
                                         std::string(session.application), endedAt, calendar);
  }
}

lumaro::Expected<void, HistoryError> seedMixedHistory(TranscriptArchiveStore& transcriptStore,
                                                      RecordingAssetStore& recordingStore,
                                                      const HistoryServices& services,
                                                      bool olderHistory) {
  auto freshSession = [&services] { return lumaro::platform::randomUuid(services.random); };
  for (int d = 0; d <= 3; ++d) {
    const std::optional<Date> day = services.calendar.addingDays(services.now, -d);
    if (!day) {
      continue;
    }
    const Uuid session = freshSession();
    std::vector<Uuid> recordedSessions;
    if (d != 2) {
      auto appended =
          append(transcriptStore, notesTranscript(services, session, day->addingSeconds(-120),
                                                  day->addingSeconds(-60), kDayOrderText));
      if (!appended) {
        return appended;
      }
      recordedSessions = {session, freshSession()};
    } else {
      recordedSessions = {session};
    }
    for (const Uuid& recorded : recordedSessions) {
      if (auto written = writeRecording(recordingStore, services, recorded, *day); !written) {
        return written;
      }
    }
  }
  if (olderHistory) {
    const std::optional<Date> day = services.calendar.addingDays(services.now, -8);
    if (!day) {
      return {};
    }
    return append(transcriptStore,
                  notesTranscript(services, freshSession(), day->addingSeconds(-60), *day,
                                  kOlderHistoryText));
  }
  return {};
}

lumaro::Expected<void, HistoryError> writeHistoryFixtures(TranscriptArchiveStore& transcriptStore,
                                                          RecordingAssetStore& recordingStore,
                                                          const HistoryServices& services,
                                                          const FixtureVariables& variables) {
  if (variables.mixedHistory) {
    if (auto seeded =
            seedMixedHistory(transcriptStore, recordingStore, services, variables.olderHistory);
        !seeded) {
      return seeded;
    }
  }
  if (variables.interactive && variables.section == "transcripts") {
    const Uuid session = lumaro::platform::randomUuid(services.random);
    return append(
        transcriptStore,
        TranscriptRecord::make(session, services.now.addingSeconds(-2), services.now,
                               std::string(kReviewApplication),
                               std::string(kReviewBundleIdentifier), UsageEventSource::unknown,
                               std::string(kReviewText), services.calendar, services.random));
  }
  return {};
}

void writeCoordinatorFixtures(BridgeAppModel& model, const FixtureVariables& variables,
                              const std::optional<RemoteCardFixture>& cards) {
  AppSettings& settings = model.settings();
  if (variables.remoteModel) {
    const Uuid profile =
        settings.profiles().registerHIDRemote("settings-screenshot-selected-remote");
    settings.profiles().updateRemoteProfileModel(profile, *variables.remoteModel);
    model.selectRemoteProfile(profile);
  }
  if (variables.macMicrophone) {
    model.configureMacMicrophoneForSettingsScreenshot(*variables.macMicrophone);
  }
  if (variables.voiceOutput) {
    model.configureVoiceOutputForSettingsScreenshot(*variables.voiceOutput);
  }
  if (cards) {
    model.configureRemoteCardsForSettingsScreenshot(cards->profileIDs, cards->names,
                                                    cards->batteryLevels, cards->powerStates);
  }
  if (variables.remoteRecovery) {
    model.configureRemoteRecoveryForSettingsScreenshot(*variables.remoteRecovery);
  }
  if (variables.cardScenario) {
    model.configureUnifiedRemoteCardsForSettingsScreenshot(*variables.cardScenario);
  }
  if (variables.appleRemoteComponent) {
    model.configureAppleRemoteComponentEntryForSettingsScreenshot(*variables.appleRemoteComponent);
  }
}

void showNoticeFixtureIfNeeded(const std::optional<std::string>& notice,
                               const SettingsSection& section, const TextLookup& localization,
                               NoticeCenter& notices, lumaro::platform::RandomSource& random) {
  if (!notice || section != SettingsSection::mapping()) {
    return;
  }
  NoticeTier tier;
  std::string_view titleKey;
  std::string_view textKey;
  if (*notice == "profile-created") {
    tier = NoticeTier::tip;
    titleKey = "button_mapping.profile.created";
    textKey = "button_mapping.profile.created.detail";
  } else if (*notice == "button-action-failed") {
    tier = NoticeTier::warning;
    titleKey = "button_mapping.action_failed.title";
    textKey = "button_mapping.action_failed.detail";
  } else {
    return;
  }
  Notice shown;
  shown.id = lumaro::platform::randomUuid(random);
  shown.tier = tier;
  shown.title = localization.text(titleKey);
  shown.text = localization.text(textKey);
  shown.dismissal = Notice::Manual{};
  shown.position = NoticePosition::bottom;
  shown.dismissible = false;
  notices.show(std::move(shown));
}

}  // namespace kestrune::SettingsScreenshotRenderer
