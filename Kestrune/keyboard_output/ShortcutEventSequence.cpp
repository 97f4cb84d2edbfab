#include "Kestrune/keyboard_output/ShortcutEventSequence.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

using lumaro::platform::InputEvent;

struct SequenceModifierKey {
  ModifierFlags flag;
  std::uint16_t leftKey;
  ModifierFlags leftBit;
  std::optional<std::uint16_t> rightKey;
  ModifierFlags rightBit;
};

// In press order.
constexpr std::array<SequenceModifierKey, 5> kSequenceModifierKeys{{
    {ModifierFlags::control, 59, ModifierFlags::leftControl, 62, ModifierFlags::rightControl},
    {ModifierFlags::option, 58, ModifierFlags::leftOption, 61, ModifierFlags::rightOption},
    {ModifierFlags::shift, 56, ModifierFlags::leftShift, 60, ModifierFlags::rightShift},
    {ModifierFlags::command, 55, ModifierFlags::leftCommand, 54, ModifierFlags::rightCommand},
    {ModifierFlags::function, 63, ModifierFlags{}, std::nullopt, ModifierFlags{}},
}};

const char* sequenceBool(bool value) {
  return value ? "true" : "false";
}

std::string sequenceFlags(std::uint64_t flags) {
  return std::to_string(flags & kDiagnosticFlagMask);
}

// One run of send(): the running counts and the posting of single events.
class SequenceRun {
 public:
  SequenceRun(const ShortcutSequenceServices& services, const lumaro::platform::EventSource& source,
              std::string operationID, std::optional<std::string_view> kind)
      : services_(services), source_(source), operationID_(std::move(operationID)), kind_(kind) {}

  // Makes, marks, stamps and posts one event at the next index; true when it was posted.
  bool post(std::uint16_t key, bool down, bool flagsChanged, std::uint64_t flags,
            std::string_view eventKind, bool registered) {
    const int index = nextIndex_++;
    auto event = services_.events.createKeyboardEvent(&source_, key, down);
    if (!event) {
      if (kind_) {
        log(" phase=event_submission event_index=" + std::to_string(index) +
            " event_kind=" + std::string(eventKind) + " result=construction_failed");
      }
      return false;
    }
    const std::uint64_t generatedFlags = event->flags;
    if (flagsChanged) {
      event->type = lumaro::platform::EventType::flagsChanged;
    }
    event->flags = flags;
    markAsApplicationEvent(*event);
    if (kind_ && event->timestamp == 0) {
      event->timestamp =
          static_cast<std::uint64_t>(lumaro::sinceOrigin(services_.clock.uptime()).count());
    }
    if (kind_ && registered) {
      services_.observation.registerEvent(*event, operationID_, index, std::string(*kind_));
    }
    const bool posted = services_.eventPoster(*event);
    if (posted) {
      ++submittedEvents_;
    }
    if (kind_) {
      const std::uint64_t function = ModifierFlags::function.rawValue;
      const std::uint64_t numericPad = ModifierFlags::numericPad.rawValue;
      log(" phase=event_submission event_index=" + std::to_string(index) + " event_timestamp_ns=" +
          std::to_string(event->timestamp) + " event_kind=" + std::string(eventKind) +
          " generated_function=" + sequenceBool(generatedFlags & function) +
          " generated_numeric_pad=" + sequenceBool(generatedFlags & numericPad) + " event_flags=" +
          sequenceFlags(event->flags) + " event_function=" + sequenceBool(event->flags & function) +
          " event_numeric_pad=" + sequenceBool(event->flags & numericPad) +
          " result=" + (posted ? "submitted" : "failed"));
      if (!posted) {
        services_.observation.discard(operationID_, index);
      }
    }
    return posted;
  }

  void log(const std::string& rest) const {
    lumaro::writeLog("SHORTCUT SEQUENCE operation_id=" + operationID_ + rest);
  }

  int submittedEvents() const { return submittedEvents_; }

 private:
  const ShortcutSequenceServices& services_;
  const lumaro::platform::EventSource& source_;
  std::string operationID_;
  std::optional<std::string_view> kind_;
  int nextIndex_ = 1;
  int submittedEvents_ = 0;
};

}  // namespace

std::vector<SelectedModifier> ShortcutEventSequence::selectedModifiers(ModifierFlags modifiers) {
  std::vector<SelectedModifier> selected;
  for (const auto& row : kSequenceModifierKeys) {
    if (!modifiers.contains(row.flag)) {
      continue;
    }
    const bool right = row.rightKey && modifiers.contains(row.rightBit);
    SelectedModifier modifier;
    modifier.flag = row.flag;
    modifier.key = right ? *row.rightKey : row.leftKey;
    modifier.deviceBit = right ? row.rightBit : row.leftBit;
    modifier.sideSpecific = right || (!row.leftBit.isEmpty() && modifiers.contains(row.leftBit));
    selected.push_back(modifier);
  }
  return selected;
}

std::optional<std::string_view> ShortcutEventSequence::diagnosticKind(std::uint16_t keyCode,
                                                                      ModifierFlags modifiers) {
  if (modifiers.contains(ModifierFlags::control)) {
    switch (keyCode) {
      case 123:
        return "arrow_left";
      case 124:
        return "arrow_right";
      case 125:
        return "arrow_down";
      case 126:
        return "arrow_up";
      default:
        break;
    }
  }
  if (modifiers.contains(ModifierFlags::command)) {
    return "command_shortcut";
  }
  switch (keyCode) {
    case 114:
      return "help";
    case 115:
      return "home";
    case 116:
    case 121:
      return "page_navigation";
    case 117:
      return "forward_delete";
    case 119:
      return "end";
    default:
      return std::nullopt;
  }
}

bool ShortcutEventSequence::send(std::uint16_t keyCode, ModifierFlags modifiers,
                                 const ShortcutSequenceServices& services) {
  std::lock_guard sequenceLock(services.lock);
  const std::string operationID = services.newOperationID().uuidString();
  const auto started = services.clock.uptime();

  const auto selected = selectedModifiers(modifiers);
  const std::uint64_t hardwareFlags = services.hardwareFlags();
  const auto snapshot = services.modifierState.snapshot(hardwareFlags);

  const std::uint64_t function = ModifierFlags::function.rawValue;
  std::uint64_t physical = snapshot.flags & kPreservedModifierMask;
  const bool clearFunction =
      !modifiers.contains(ModifierFlags::function) && snapshot.functionFlagUnverified;
  const bool functionFiltered =
      snapshot.removedFunctionFlag || (clearFunction && (physical & function) != 0);
  if (clearFunction) {
    physical &= ~function;
  }
  const auto kind = diagnosticKind(keyCode, modifiers);

  const std::string head = "SHORTCUT SEQUENCE operation_id=" + operationID;
  const bool sideSpecific = std::any_of(selected.begin(), selected.end(),
                                        [](const auto& modifier) { return modifier.sideSpecific; });
  std::string requested = head +
                          " phase=requested modifier_count=" + std::to_string(selected.size()) +
                          " side_specific=" + sequenceBool(sideSpecific) +
                          " hardware_function_state=" + std::string(snapshot.functionState) +
                          " hardware_function_filtered=" + sequenceBool(functionFiltered);
  if (kind) {
    requested += " primary_kind=" + std::string(*kind) +
                 " requested_flags=" + sequenceFlags(modifiers.rawValue) +
                 " physical_flags=" + sequenceFlags(physical) +
                 " hardware_flags=" + sequenceFlags(hardwareFlags) +
                 " source_state=hid_system post_tap=hid";
  }
  lumaro::writeLog(std::move(requested));

  auto completed = [&](bool submitted, std::string_view reason, int submittedEvents,
                       bool cleanupFailed) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.uptime() - started);
    lumaro::writeLog(
        head + " phase=completed result=" + (submitted ? "submitted" : "failed") +
        " reason=" + std::string(reason) + " submitted_events=" + std::to_string(submittedEvents) +
        " cleanup_failed=" + sequenceBool(cleanupFailed) +
        " elapsed_ms=" + std::to_string(elapsed.count()) + " user_visible_result=unknown");
  };

  const auto source =
      services.events.createSource(lumaro::platform::EventSourceState::hidSystemState);
  if (!source) {
    completed(false, "source_unavailable", 0, false);
    return false;
  }

  std::vector<SelectedModifier> toPress;
  for (const auto& modifier : selected) {
    const ModifierFlags held{physical};
    const bool alreadyHeld =
        modifier.sideSpecific ? held.contains(modifier.deviceBit) : held.contains(modifier.flag);
    if (!alreadyHeld) {
      toPress.push_back(modifier);
    }
  }

  SequenceRun run(services, *source, operationID, kind);
  bool submitted = true;
  std::string_view reason = "none";
  bool cleanupFailed = false;
  std::uint64_t accumulated = 0;
  std::vector<SelectedModifier> held;

  bool pressed = true;
  for (const auto& modifier : toPress) {
    held.push_back(modifier);
    accumulated |= modifier.flag.rawValue | modifier.deviceBit.rawValue;
    if (!run.post(modifier.key, true, true, physical | accumulated, "modifier_down", false)) {
      submitted = false;
      reason = "modifier_down_failed";
      pressed = false;
      break;
    }
  }

  if (pressed) {
    std::uint64_t keyFlags = physical | accumulated;
    if (isArrowKey(keyCode)) {
      keyFlags |= kArrowKeyFlags.rawValue;
    }
    if (!run.post(keyCode, true, false, keyFlags, "key_down", true)) {
      submitted = false;
      reason = "key_down_failed";
    }
    if (!run.post(keyCode, false, false, keyFlags, "key_up", true)) {
      submitted = false;
      reason = "key_up_failed";
      cleanupFailed = !run.post(keyCode, false, false, keyFlags, "key_up", true);
    }
  }

  for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
    accumulated &= ~(modifier->flag.rawValue | modifier->deviceBit.rawValue);
    const std::uint64_t flags = physical | accumulated;
    if (!run.post(modifier->key, false, true, flags, "modifier_up", false)) {
      submitted = false;
      reason = "modifier_up_failed";
      if (!run.post(modifier->key, false, true, flags, "modifier_up", false)) {
        cleanupFailed = true;
      }
    }
  }

  completed(submitted, reason, run.submittedEvents(), cleanupFailed);
  return submitted;
}

}  // namespace kestrune
