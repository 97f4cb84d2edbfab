#include "Kestrune/keyboard_output/AccessibilityFocusing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/RecordedAccessibilityTarget.h"
#include "Platform/events/InputSession.h"
#include "Platform/text/TextServices.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityError;
using lumaro::platform::AccessibilityValue;
using lumaro::platform::text::Utf16Range;

constexpr std::uint16_t kCommandKeyCode = 55;
constexpr std::uint16_t kDownArrowKeyCode = 125;
constexpr std::size_t kCaptureAncestorLimit = 8;

// Another application's identifier or role as a log field: a stable token, so no value can
// forge fields or lines; an empty value stays empty.
std::string focusingLogField(std::string_view value) {
  return value.empty() ? std::string() : logtext::stableToken(value);
}

std::int32_t errorCode(const lumaro::Expected<void, AccessibilityError>& result) {
  return result ? 0 : result.error().code;
}

}  // namespace

std::string manualAccessibilityResultName(std::int32_t error) {
  switch (error) {
    case 0:
      return "success";
    case -25211:
      return "api_disabled";
    case -25208:
      return "not_implemented";
    case -25205:
      return "attribute_unsupported";
    case -25204:
      return "cannot_complete";
    case -25202:
      return "invalid_element";
    default:
      return "error_" + std::to_string(error);
  }
}

std::string manualAccessibilityResultToken(std::int32_t primary,
                                           std::optional<std::int32_t> fallback) {
  if (!fallback) {
    return manualAccessibilityResultName(primary);
  }
  return "fallback_enhanced_" + manualAccessibilityResultName(*fallback);
}

void postEndKeySequence(lumaro::platform::InputSession& events) {
  using lumaro::platform::EventSourceState;
  using lumaro::platform::EventTapLocation;
  const auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return;
  }
  struct Step {
    std::uint16_t keyCode;
    bool keyDown;
    std::optional<ModifierFlags> flags;  // none: left as the event was made
  };
  // Posted exactly so: a command key-up first, then the arrow with command released last.
  const Step steps[] = {{kCommandKeyCode, false, ModifierFlags::command},
                        {kDownArrowKeyCode, true, std::nullopt},
                        {kDownArrowKeyCode, false, ModifierFlags::command},
                        {kCommandKeyCode, false, ModifierFlags{}}};
  for (const Step& step : steps) {
    auto event = events.createKeyboardEvent(&*source, step.keyCode, step.keyDown);
    if (!event) {
      continue;
    }
    if (step.flags) {
      event->flags = step.flags->rawValue;
    }
    markAsApplicationEvent(*event);
    events.post(EventTapLocation::hid, *event);
  }
}

AccessibilityFocusing::AccessibilityFocusing(Dependencies dependencies)
    : accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      events_(dependencies.events),
      caretObserver_({dependencies.accessibility, caretStore_, dependencies.runLoop}) {}

AccessibilityFocusing::~AccessibilityFocusing() = default;

bool AccessibilityFocusing::focusRecordedAccessibilityTarget(const AccessibilityFocusTarget& target,
                                                             std::int32_t processIdentifier) {
  const AccessibilityElement application = accessibility_.applicationElement(processIdentifier);
  std::vector<std::pair<AccessibilityElement, int>> scored;
  for (AccessibilityElement window : applicationWindows(accessibility_, application)) {
    const std::optional<AccessibilityRect> windowFrame = axFrame(accessibility_, window);
    const std::string windowTitle = axString(accessibility_, window, "AXTitle");
    for (const auto& match : accessibilityTextCandidates(accessibility_, window)) {
      if (auto score = recordedAccessibilityCandidateScore(match.snapshot, target, windowTitle,
                                                           windowFrame)) {
        scored.emplace_back(match.element, *score);
      }
    }
  }
  std::ranges::stable_sort(scored, std::ranges::greater{},
                           &std::pair<AccessibilityElement, int>::second);
  if (scored.empty()) {
    return false;
  }
  if (scored.size() >= 2 && scored[0].second - scored[1].second < kRecordedMinimumLead) {
    return false;
  }
  return focusAccessibilityElement(scored[0].first, application, true, true);
}

bool AccessibilityFocusing::focusAccessibilityElement(AccessibilityElement element,
                                                      AccessibilityElement applicationElement,
                                                      bool requiresApplicationFocusedElement,
                                                      bool restoresComposerCaret) {
  auto focused = [&] {
    return accessibilityElementIsFocused(accessibility_, element, applicationElement,
                                         requiresApplicationFocusedElement);
  };
  const std::string key = caretKey(element);
  if (focused()) {
    if (!restoresComposerCaret) {
      return true;
    }
    rememberComposerCaret(element, key);
  } else {
    const std::optional<Utf16Range> stored =
        restoresComposerCaret ? caretStore_.range(key) : std::nullopt;
    if (stored) {
      (void)accessibility_.setAttributeValue(element, "AXSelectedTextRange",
                                             AccessibilityValue{*stored});
      logComposerCaret("restored", key, element);
    }
    (void)accessibility_.setAttributeValue(element, "AXFocused", AccessibilityValue{true});
    (void)accessibility_.setAttributeValue(applicationElement, "AXFocusedUIElement",
                                           AccessibilityValue{element});
    if (restoresComposerCaret && !stored) {
      postEndKeySequence(events_);
      logComposerCaret("end_key_sent", key, element);
    }
    if (!focused()) {
      (void)accessibility_.performAction(element, "AXPress");
      if (!focused()) {
        return false;
      }
    }
    if (!restoresComposerCaret) {
      return true;
    }
    restoreOrSendToEnd(element, key);
  }
  const auto processIdentifier = accessibility_.processIdentifier(element);
  caretObserver_.beginObserving(element, processIdentifier ? *processIdentifier : 0, key);
  return true;
}

void AccessibilityFocusing::restoreOrSendToEnd(AccessibilityElement element,
                                               const std::string& key) {
  if (const std::optional<Utf16Range> stored = caretStore_.range(key)) {
    (void)accessibility_.setAttributeValue(element, "AXSelectedTextRange",
                                           AccessibilityValue{*stored});
    logComposerCaret("restored", key, element);
  } else {
    postEndKeySequence(events_);
    logComposerCaret("end_key_sent", key, element);
  }
}

std::optional<AccessibilityFocusTarget> AccessibilityFocusing::captureFocusedAccessibilityTarget(
    std::string_view bundleIdentifier) {
  if (!accessibility_.isProcessTrusted()) {
    return std::nullopt;
  }
  const auto element =
      axElement(accessibility_, accessibility_.systemWideElement(), "AXFocusedUIElement");
  if (!element) {
    return std::nullopt;
  }
  const auto processIdentifier = accessibility_.processIdentifier(*element);
  if (!processIdentifier) {
    return std::nullopt;
  }
  const auto running = workspace_.runningApplication(*processIdentifier);
  if (!running || !running->bundleIdentifier || *running->bundleIdentifier != bundleIdentifier) {
    return std::nullopt;
  }
  const std::string role = axString(accessibility_, *element, "AXRole");
  if ((role != "AXTextArea" && role != "AXTextField") ||
      axBool(accessibility_, *element, "AXEnabled") == false) {
    return std::nullopt;
  }
  const auto parent = axElement(accessibility_, *element, "AXParent");
  const auto window = axElement(accessibility_, *element, "AXWindow");

  std::vector<std::string> ancestorParts;
  std::optional<AccessibilityElement> windowSource = window;
  std::optional<AccessibilityElement> ancestor = parent;
  for (std::size_t walked = 0; ancestor && walked < kCaptureAncestorLimit; ++walked) {
    if (std::string text = axSemanticText(accessibility_, *ancestor); !text.empty()) {
      ancestorParts.push_back(std::move(text));
    }
    if (axString(accessibility_, *ancestor, "AXRole") == "AXWindow") {
      windowSource = window ? window : ancestor;
      break;
    }
    ancestor = axElement(accessibility_, *ancestor, "AXParent");
  }
  const std::string windowText =
      windowSource ? axSemanticText(accessibility_, *windowSource) : std::string();

  AccessibilityFocusTarget target;
  target.role = role;
  target.context = recordedAccessibilityContext(ancestorParts, windowText);
  target.identifier = axString(accessibility_, *element, "AXIdentifier");
  target.title = axString(accessibility_, *element, "AXTitle");
  target.description = axString(accessibility_, *element, "AXDescription");
  target.help = axString(accessibility_, *element, "AXHelp");
  target.placeholder = axString(accessibility_, *element, "AXPlaceholderValue");
  std::optional<AccessibilityRect> windowFrame;
  if (window) {
    target.windowTitle = axString(accessibility_, *window, "AXTitle");
    windowFrame = axFrame(accessibility_, *window);
  }
  target.normalizedFrame =
      normalizedAccessibilityFrame(axFrame(accessibility_, *element), windowFrame);

  const std::string joined = target.identifier + " " + target.title + " " + target.description +
                             " " + target.help + " " + target.placeholder + " " + target.context;
  if (containsSensitiveAccessibilityTerms(joined) ||
      lumaro::platform::text::trimmingWhitespaceAndNewlines(joined).empty()) {
    return std::nullopt;
  }
  return target;
}

bool AccessibilityFocusing::announceManualAccessibility(std::int32_t processIdentifier,
                                                        std::string_view bundleIdentifier,
                                                        int attempt) {
  const AccessibilityElement application = accessibility_.applicationElement(processIdentifier);
  const std::int32_t primary = errorCode(accessibility_.setAttributeValue(
      application, "AXManualAccessibility", AccessibilityValue{true}));
  std::optional<std::int32_t> fallback;
  if (primary == AccessibilityError::kAttributeUnsupported) {
    fallback = errorCode(accessibility_.setAttributeValue(application, "AXEnhancedUserInterface",
                                                          AccessibilityValue{true}));
  }
  const bool success = primary == 0 || fallback == 0;

  bool write = false;
  {
    std::lock_guard guard(manualAccessibilityLock_);
    const bool alreadyLogged = manualAccessibilityLoggedProcesses_.contains(processIdentifier);
    auto record = [this, processIdentifier] {
      if (manualAccessibilityLoggedProcesses_.size() >= kManualAccessibilityMemory) {
        manualAccessibilityLoggedProcesses_.clear();
      }
      manualAccessibilityLoggedProcesses_.insert(processIdentifier);
    };
    if (attempt == 0) {
      if (success) {
        record();
      }
      write = true;
    } else if (success) {
      record();
      write = !alreadyLogged;
    }
  }
  if (write) {
    lumaro::writeLog("APP FOCUS manual_accessibility bundle=" + focusingLogField(bundleIdentifier) +
                     " attempt=" + std::to_string(attempt) +
                     " result=" + manualAccessibilityResultToken(primary, fallback));
  }
  return success;
}

void AccessibilityFocusing::rememberComposerCaret(AccessibilityElement element,
                                                  std::string_view bundleIdentifier) {
  const std::optional<Utf16Range> range = readSelectedTextRange(accessibility_, element);
  if (!range) {
    logComposerCaret("remember_failed", bundleIdentifier, element);
    return;
  }
  caretStore_.remember(*range, bundleIdentifier);
  logComposerCaret("remembered", bundleIdentifier, element);
}

void AccessibilityFocusing::logComposerCaret(std::string_view result,
                                             std::string_view bundleIdentifier,
                                             AccessibilityElement element) {
  lumaro::writeLog("APP FOCUS caret bundle=" + focusingLogField(bundleIdentifier) +
                   " role=" + focusingLogField(axString(accessibility_, element, "AXRole")) +
                   " result=" + std::string(result));
}

std::string AccessibilityFocusing::caretKey(AccessibilityElement element) const {
  const auto processIdentifier = accessibility_.processIdentifier(element);
  if (!processIdentifier) {
    return "unknown";
  }
  const auto running = workspace_.runningApplication(*processIdentifier);
  if (!running || !running->bundleIdentifier) {
    return "unknown";
  }
  return *running->bundleIdentifier;
}

}  // namespace kestrune
