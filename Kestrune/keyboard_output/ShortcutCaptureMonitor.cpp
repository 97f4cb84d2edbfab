#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"

#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

using lumaro::platform::EventField;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

struct ShortcutCaptureMonitor::Core {
  Core(lumaro::platform::InputSession& session, lumaro::MainQueue& queue,
       std::function<void(CustomKeyboardShortcut)> capture, MakeShortcut make,
       DispatchCallback dispatch)
      : events(session),
        mainQueue(queue),
        onCapture(std::move(capture)),
        makeShortcut(std::move(make)),
        dispatchCallback(std::move(dispatch)) {}

  lumaro::platform::InputSession& events;
  lumaro::MainQueue& mainQueue;
  const std::function<void(CustomKeyboardShortcut)> onCapture;
  const MakeShortcut makeShortcut;
  const DispatchCallback dispatchCallback;

  std::mutex lock;
  std::unique_ptr<lumaro::platform::EventTap> eventTap;
  std::unique_ptr<lumaro::platform::EventTapLoopSource> runLoopSource;
  bool didCapture = false;
  std::set<std::uint16_t> pressedModifierKeyCodes;
  std::optional<StandaloneKeyboardModifier> standaloneModifierCandidate;
  bool modifierChordDetected = false;

  bool handle(std::uint32_t type, const InputEvent& event);
  bool handleKeyDown(const InputEvent& event);
  bool handleModifierFlagsChanged(const InputEvent& event);
  void resetRun() {
    didCapture = false;
    pressedModifierKeyCodes.clear();
    standaloneModifierCandidate.reset();
    modifierChordDetected = false;
  }
};

bool ShortcutCaptureMonitor::Core::handle(std::uint32_t type, const InputEvent& event) {
  if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
    std::lock_guard guard(lock);
    if (eventTap) {
      eventTap->enable(true);
    }
    return false;
  }
  if (type != EventType::keyDown && type != EventType::flagsChanged) {
    return false;
  }
  if (isApplicationEvent(event)) {
    return false;
  }
  if (type == EventType::flagsChanged) {
    return handleModifierFlagsChanged(event);
  }
  return handleKeyDown(event);
}

bool ShortcutCaptureMonitor::Core::handleKeyDown(const InputEvent& event) {
  std::optional<InputEvent> copy;
  {
    std::lock_guard guard(lock);
    if (didCapture || event.integerValue(EventField::keyboardAutorepeat) != 0) {
      return true;
    }
    copy = events.copyEvent(event);
    if (!copy) {
      return false;
    }
    resetRun();
    didCapture = true;
  }
  dispatchCallback([copy = std::move(*copy), make = makeShortcut, deliver = onCapture,
                    &session = events, &queue = mainQueue] {
    const auto reading = session.readKeyEvent(copy);
    if (!reading) {
      lumaro::writeLog("SHORTCUT CAPTURE phase=failed reason=event_conversion_failed");
      return;
    }
    const KeyEvent keyEvent{reading->keyCode, reading->charactersIgnoringModifiers,
                            ModifierFlags{reading->modifierFlags}};
    CustomKeyboardShortcut shortcut = make(keyEvent);
    lumaro::writeLog(std::string("SHORTCUT CAPTURE phase=resolved result=captured main_thread=") +
                     (queue.isCurrent() ? "true" : "false"));
    deliver(std::move(shortcut));
  });
  return true;
}

bool ShortcutCaptureMonitor::Core::handleModifierFlagsChanged(const InputEvent& event) {
  const auto keyCode = static_cast<std::uint16_t>(event.keyCode());
  std::optional<StandaloneKeyboardModifier> modifier;
  for (StandaloneKeyboardModifier candidate : lumaro::allCases<StandaloneKeyboardModifier>()) {
    if (kestrune::keyCode(candidate) == keyCode) {
      modifier = candidate;
      break;
    }
  }
  if (!modifier) {
    return false;
  }
  std::unique_lock guard(lock);
  if (didCapture) {
    return true;
  }
  // Press and release are told apart by whether the key counts as held, never by the flags.
  if (pressedModifierKeyCodes.erase(keyCode) > 0) {
    if (!pressedModifierKeyCodes.empty()) {
      return true;
    }
    const auto candidate = standaloneModifierCandidate;
    const bool chord = modifierChordDetected;
    standaloneModifierCandidate.reset();
    modifierChordDetected = false;
    if (chord || !candidate || *candidate != *modifier) {
      return true;
    }
    didCapture = true;
    guard.unlock();
    dispatchCallback([deliver = onCapture, captured = shortcut(*modifier)] { deliver(captured); });
    return true;
  }
  pressedModifierKeyCodes.insert(keyCode);
  if (pressedModifierKeyCodes.size() > 1 || modifierChordDetected) {
    standaloneModifierCandidate.reset();
    modifierChordDetected = true;
  } else {
    standaloneModifierCandidate = modifier;
  }
  return true;
}

ShortcutCaptureMonitor::ShortcutCaptureMonitor(
    Dependencies dependencies, std::function<void(CustomKeyboardShortcut)> onCapture,
    Options options)
    : events_(dependencies.events), eventTapRunLoop_(dependencies.eventTapRunLoop) {
  if (!options.makeShortcut) {
    options.makeShortcut = [](const KeyEvent& event) {
      return CustomKeyboardShortcut::withModifierFlags(event.keyCode, event.modifierFlags,
                                                       CustomKeyboardShortcut::keyLabelFor(event));
    };
  }
  if (!options.accessibilityTrusted) {
    options.accessibilityTrusted = [&accessibility = dependencies.accessibility] {
      return accessibility.isProcessTrusted();
    };
  }
  if (!options.dispatchCallback) {
    options.dispatchCallback = [&queue = dependencies.mainQueue](std::function<void()> work) {
      queue.post(std::move(work));
    };
  }
  accessibilityTrusted_ = std::move(options.accessibilityTrusted);
  core_ =
      std::make_shared<Core>(events_, dependencies.mainQueue, std::move(onCapture),
                             std::move(options.makeShortcut), std::move(options.dispatchCallback));
}

ShortcutCaptureMonitor::~ShortcutCaptureMonitor() {
  stop();
}

lumaro::Expected<void, ShortcutCaptureStartFailure> ShortcutCaptureMonitor::start() {
  {
    std::lock_guard guard(core_->lock);
    if (core_->eventTap) {
      return {};
    }
  }
  if (!accessibilityTrusted_()) {
    return lumaro::unexpected(ShortcutCaptureStartFailure::accessibilityPermissionRequired);
  }
  {
    std::lock_guard guard(core_->lock);
    core_->resetRun();
  }
  auto tap = events_.createTap(lumaro::platform::EventTapLocation::session,
                               lumaro::platform::EventTapOptions::active, kCaptureEventMask,
                               EventTapPort::callbackFor(core_));
  if (!tap) {
    return lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable);
  }
  auto source = tap->createLoopSource();
  if (!source) {
    EventTapPort::release(eventTapRunLoop_, tap.get(), nullptr);
    return lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable);
  }
  if (!EventTapPort::activate(eventTapRunLoop_, *tap, *source)) {
    return lumaro::unexpected(ShortcutCaptureStartFailure::eventTapUnavailable);
  }
  std::lock_guard guard(core_->lock);
  core_->eventTap = std::move(tap);
  core_->runLoopSource = std::move(source);
  return {};
}

void ShortcutCaptureMonitor::stop() {
  std::unique_ptr<lumaro::platform::EventTap> tap;
  std::unique_ptr<lumaro::platform::EventTapLoopSource> source;
  {
    std::lock_guard guard(core_->lock);
    tap = std::move(core_->eventTap);
    source = std::move(core_->runLoopSource);
  }
  if (tap || source) {
    EventTapPort::release(eventTapRunLoop_, tap.get(), source.get());
  }
}

bool ShortcutCaptureMonitor::isRunning() const {
  std::lock_guard guard(core_->lock);
  return core_->eventTap != nullptr;
}

bool ShortcutCaptureMonitor::handle(std::uint32_t type, const InputEvent& event) {
  return core_->handle(type, event);
}

}  // namespace kestrune
