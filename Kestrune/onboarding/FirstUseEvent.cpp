#include "Kestrune/onboarding/FirstUseEvent.h"

namespace kestrune {

namespace {

template <class E>
std::string_view rawOrNone(const std::optional<E>& value) {
  return value ? lumaro::toRaw(*value) : std::string_view("none");
}

}  // namespace

std::string FirstUseEvent::deduplicationSignature() const {
  std::string signature(lumaro::toRaw(kind));
  signature.append("|").append(lumaro::toRaw(step));
  signature.append("|").append(rawOrNone(failureReason));
  signature.append("|").append(voiceAttemptID ? std::to_string(*voiceAttemptID) : "none");
  signature.append("|").append(rawOrNone(voiceResult));
  return signature;
}

std::string FirstUseEvent::runtimeLogMessage() const {
  std::string line;
  if (kind == FirstUseEventKind::entered) {
    line.append("ONBOARDING STEP entered=").append(lumaro::toRaw(step));
  } else {
    line.append("ONBOARDING EVENT kind=")
        .append(lumaro::toRaw(kind))
        .append(" step=")
        .append(lumaro::toRaw(step));
  }
  line.append(" elapsed_ms=").append(std::to_string(elapsedMilliseconds));
  line.append(" failure=").append(rawOrNone(failureReason));
  if (voiceAttemptID) {
    line.append(" attempt=").append(std::to_string(*voiceAttemptID));
  }
  if (voiceResult) {
    line.append(" voice_result=").append(lumaro::toRaw(*voiceResult));
  }
  return line;
}

}  // namespace kestrune
