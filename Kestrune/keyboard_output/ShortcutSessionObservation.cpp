#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"

#include <algorithm>
#include <optional>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"

namespace kestrune {

namespace {

// The media-key subtype of a system-defined event.
constexpr std::int16_t kObservationMediaKeySubtype = 8;

std::string observedKindWord(std::uint32_t type, std::int64_t code) {
  if (type == lumaro::platform::EventType::systemDefined) {
    return ((code >> 8) & 0xFF) == 0x0A ? "system_key_down" : "system_key_up";
  }
  return type == lumaro::platform::EventType::keyDown ? "key_down" : "key_up";
}

}  // namespace

ShortcutSessionObservation::EventKey ShortcutSessionObservation::keyOf(
    const lumaro::platform::InputEvent& event) {
  EventKey key{event.timestamp, event.type, event.keyCode()};
  if (event.type == lumaro::platform::EventType::systemDefined) {
    key.code = event.systemDefined && event.systemDefined->subtype == kObservationMediaKeySubtype
                   ? event.systemDefined->data1
                   : -1;
  }
  return key;
}

void ShortcutSessionObservation::registerEvent(const lumaro::platform::InputEvent& event,
                                               const std::string& operationID, int eventIndex,
                                               const std::string& primaryKind) {
  if (event.timestamp == 0) {
    return;
  }
  const auto now = clock_.uptime();
  std::lock_guard lock(mutex_);
  std::erase_if(pending_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
  if (pending_.size() >= kMaximumRegistrations) {
    auto earliest = std::min_element(
        pending_.begin(), pending_.end(),
        [](const auto& a, const auto& b) { return a.second.expiresAt < b.second.expiresAt; });
    pending_.erase(earliest);
  }
  const EventKey key = keyOf(event);
  Pending registration{operationID,
                       eventIndex,
                       primaryKind,
                       event.flags & kDiagnosticFlagMask,
                       now + kRegistrationLifetime,
                       pending_.contains(key)};
  pending_.insert_or_assign(key, std::move(registration));
}

void ShortcutSessionObservation::discard(const std::string& operationID, int eventIndex) {
  std::lock_guard lock(mutex_);
  std::erase_if(pending_, [&](const auto& entry) {
    return entry.second.operationID == operationID && entry.second.eventIndex == eventIndex;
  });
}

void ShortcutSessionObservation::observe(const lumaro::platform::InputEvent& event) {
  if (!isApplicationEvent(event)) {
    return;
  }
  const auto now = clock_.uptime();
  const EventKey key = keyOf(event);
  std::optional<Pending> taken;
  {
    std::lock_guard lock(mutex_);
    if (auto found = pending_.find(key); found != pending_.end()) {
      taken = std::move(found->second);
      pending_.erase(found);
    }
  }
  const std::uint64_t eventFlags = event.flags & kDiagnosticFlagMask;
  const std::string kindWord = observedKindWord(event.type, key.code);
  const std::string timestamp = std::to_string(event.timestamp);
  if (taken && now < taken->expiresAt && !taken->ambiguous) {
    lumaro::writeLog("SHORTCUT OBSERVATION operation_id=" + taken->operationID +
                     " phase=observed correlation=matched event_index=" +
                     std::to_string(taken->eventIndex) + " event_timestamp_ns=" + timestamp +
                     " event_kind=" + kindWord + " primary_kind=" + taken->primaryKind +
                     " source=session_event_tap expected_flags=" + std::to_string(taken->flags) +
                     " event_flags=" + std::to_string(eventFlags) +
                     " flags_match=" + (taken->flags == eventFlags ? "true" : "false") +
                     " result=passed_through user_visible_result=unknown");
    return;
  }
  if (event.type != lumaro::platform::EventType::keyDown &&
      event.type != lumaro::platform::EventType::keyUp) {
    return;
  }
  if (key.code < 0 || key.code > 0xFFFF) {
    return;
  }
  auto kind = ShortcutEventSequence::diagnosticKind(static_cast<std::uint16_t>(key.code),
                                                    ModifierFlags{event.flags});
  if (!kind) {
    return;
  }
  lumaro::writeLog(
      "SHORTCUT OBSERVATION operation_id=unknown phase=observed correlation=unavailable "
      "event_index=unknown event_timestamp_ns=" +
      timestamp + " event_kind=" + kindWord + " primary_kind=" + std::string(*kind) +
      " source=session_event_tap event_flags=" + std::to_string(eventFlags) +
      " expected_flags=unknown flags_match=unknown result=passed_through "
      "user_visible_result=unknown");
}

std::size_t ShortcutSessionObservation::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace kestrune
