// The onboarding's first-use events: a bounded list kept in storage, read whole at each use.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Foundation/Log.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

constexpr std::size_t kMaximumFirstUseEvents = 100;

}  // namespace

std::vector<FirstUseEvent> OnboardingSettingsStore::firstUseEvents() const {
  auto& defaults = services_.defaults;
  auto data = defaults.data(key::onboardingDiagnosticsEvents);
  if (!data) {
    return {};
  }
  auto events = decodedFirstUseEvents(lumaro::stringOf(*data));
  if (events) {
    return std::move(*events);
  }
  // Kept under the key until the next recorded event replaces it, so every read repeats this.
  defaults.set(std::string(key::onboardingDiagnosticsEvents) + std::string(key::corruptCopySuffix),
               *data);
  lumaro::writeLog("SETTINGS decode_failed key=" + std::string(key::onboardingDiagnosticsEvents) +
                   " bytes=" + std::to_string(data->size()) +
                   " error=" + events.error().description());
  return {};
}

void OnboardingSettingsStore::recordFirstUseEvent(
    FirstUseEventKind kind, OnboardingStep step, std::optional<FirstUseFailureReason> failureReason,
    std::optional<std::int64_t> voiceAttemptID,
    std::optional<FirstUseVoiceAttemptResult> voiceResult, lumaro::Date date) {
  auto& defaults = services_.defaults;
  const lumaro::Date stepStart =
      defaults.date(key::onboardingDiagnosticsStepStartedAt).value_or(date);
  // Toward zero, never negative; a span beyond the integer range saturates.
  const double milliseconds = std::max(0.0, std::trunc(date.secondsSince(stepStart) * 1000));
  const FirstUseEvent event{
      .timestamp = date,
      .kind = kind,
      .step = step,
      .elapsedMilliseconds = milliseconds < 9.2e18 ? static_cast<std::int64_t>(milliseconds)
                                                   : std::numeric_limits<std::int64_t>::max(),
      .failureReason = failureReason,
      .voiceAttemptID = voiceAttemptID,
      .voiceResult = voiceResult,
  };
  const std::string signature = event.deduplicationSignature();
  if (kind == FirstUseEventKind::blocked &&
      defaults.string(key::onboardingDiagnosticsLastSignature) == signature) {
    return;
  }
  auto events = firstUseEvents();
  events.push_back(event);
  if (events.size() > kMaximumFirstUseEvents) {
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(
                                                      events.size() - kMaximumFirstUseEvents));
  }
  if (auto json = encodedJson(events)) {
    defaults.set(key::onboardingDiagnosticsEvents, lumaro::bytesOf(*json));
  }
  defaults.set(key::onboardingDiagnosticsLastSignature, signature);
  if (kind == FirstUseEventKind::entered) {
    defaults.set(key::onboardingDiagnosticsStepStartedAt, date);
  }
  lumaro::writeLog(event.runtimeLogMessage());
}

bool OnboardingSettingsStore::hasHistoricalAudioConfiguration() const {
  if (onboardingCompletedVersion.get() >= 1) {
    return true;
  }
  const auto events = firstUseEvents();
  return std::ranges::any_of(events, [](const FirstUseEvent& event) {
    return (event.kind == FirstUseEventKind::passed && event.step == OnboardingStep::audio) ||
           event.kind == FirstUseEventKind::completed;
  });
}

}  // namespace kestrune
