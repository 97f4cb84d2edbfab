#include "Kestrune/keyboard_output/KeyboardInjector.h"

#include <thread>

#include "Foundation/Log.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/KeyboardActionTables.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Kestrune/keyboard_output/ShortcutEventSequence.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;
using lumaro::platform::InputEvent;

const char* injectorBool(bool value) {
  return value ? "true" : "false";
}

// Takes the fallback when the member is empty.
template <typename Member>
void injectorFillDefault(Member& member, Member& fallback) {
  if (!member) {
    member = std::move(fallback);
  }
}

}  // namespace

KeyboardInjector::KeyboardInjector(Dependencies dependencies)
    : keyboard_(dependencies.keyboard),
      opening_(dependencies.opening),
      composerFocus_(dependencies.composerFocus),
      scrollRegions_(dependencies.scrollRegions),
      scrollTargets_(dependencies.scrollTargets),
      accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      windowList_(dependencies.windowList),
      ownBundleURL_(std::move(dependencies.ownBundleURL)),
      logger_(std::move(dependencies.logger)),
      sleep_(std::move(dependencies.sleep)) {
  if (!logger_) {
    logger_ = [](std::string line) { lumaro::writeLog(std::move(line)); };
  }
  if (!sleep_) {
    sleep_ = [](lumaro::Duration duration) { std::this_thread::sleep_for(duration); };
  }
}

KeyboardInjector::SendFunctions KeyboardInjector::defaultFunctions() {
  auto presets = opening_.presetRoutes();
  auto customs = opening_.customRoutes();
  auto& events = keyboard_.events();
  SendFunctions functions;
  functions.applicationURL = [this, url = std::move(presets.applicationURL)](
                                 std::string_view bundle) -> std::optional<URL> {
    if (bundle == bundleIdentifier(PresetApplication::kestrune) && ownBundleURL_) {
      return ownBundleURL_;
    }
    return url(bundle);
  };
  functions.applicationOpener = std::move(presets.applicationOpener);
  functions.applicationFocuser = std::move(presets.applicationFocuser);
  functions.frontmostApplication = std::move(presets.frontmostApplication);
  functions.customApplicationURL = std::move(customs.applicationURL);
  functions.customApplicationOpener = std::move(customs.applicationOpener);
  functions.customApplicationFocuser = std::move(customs.applicationFocuser);
  functions.frontmostComposerFocuser = [this](std::function<void(bool)> completion) {
    auto& gate = keyboard_.frontmostFocusRequests();
    return composerFocus_.focusFrontmostComposer(gate, gate.nextRequestID(), {}, {},
                                                 std::move(completion));
  };
  functions.accessibilityTrusted = [this] { return accessibility_.isProcessTrusted(); };
  functions.keyPoster = [this](std::uint16_t keyCode, std::uint64_t flags) {
    return keyboard_.postKeyPress(keyCode, flags);
  };
  functions.keyStatePoster = [&events](std::uint16_t keyCode, bool keyDown, std::uint64_t flags) {
    return postKeyState(events, keyCode, keyDown, flags);
  };
  functions.scrollPoster = [this](std::int32_t lines) { postLineScroll(lines); };
  functions.scrollPagePoster = [this](ScrollPageDirection direction) {
    return scrollRegions_
        .scrollPage(direction, scrollTargets_.target(frontmostBundleIdentifier()), false)
        .outcome;
  };
  functions.scrollEdgePoster = [this](ScrollEdge edge) {
    return scrollRegions_.scrollToEdge(edge, scrollTargets_.target(frontmostBundleIdentifier()))
        .outcome;
  };
  functions.systemKeyPoster = [this, &events](std::int32_t keyType) {
    return submitSystemKey(
        keyType,
        [&events](const InputEvent& event) { return events.post(EventTapLocation::hid, event); },
        logger_);
  };
  functions.shortcutEventPoster = [&events](const InputEvent& event) {
    return events.post(EventTapLocation::hid, event);
  };
  functions.shortcutHardwareFlags = [&events] {
    return events.flagsState(EventSourceState::hidSystemState);
  };
  functions.logger = logger_;
  functions.sleep = sleep_;
  return functions;
}

bool KeyboardInjector::send(ButtonAction action,
                            const std::optional<CustomKeyboardShortcut>& shortcut,
                            const std::optional<CustomApplicationProfile>& applicationProfile,
                            bool focusCustomApplication, SendFunctions functions) {
  {
    auto defaults = defaultFunctions();
    injectorFillDefault(functions.applicationURL, defaults.applicationURL);
    injectorFillDefault(functions.applicationOpener, defaults.applicationOpener);
    injectorFillDefault(functions.applicationFocuser, defaults.applicationFocuser);
    injectorFillDefault(functions.frontmostApplication, defaults.frontmostApplication);
    injectorFillDefault(functions.customApplicationURL, defaults.customApplicationURL);
    injectorFillDefault(functions.customApplicationOpener, defaults.customApplicationOpener);
    injectorFillDefault(functions.customApplicationFocuser, defaults.customApplicationFocuser);
    injectorFillDefault(functions.frontmostComposerFocuser, defaults.frontmostComposerFocuser);
    injectorFillDefault(functions.accessibilityTrusted, defaults.accessibilityTrusted);
    injectorFillDefault(functions.keyPoster, defaults.keyPoster);
    injectorFillDefault(functions.keyStatePoster, defaults.keyStatePoster);
    injectorFillDefault(functions.scrollPoster, defaults.scrollPoster);
    injectorFillDefault(functions.scrollPagePoster, defaults.scrollPagePoster);
    injectorFillDefault(functions.scrollEdgePoster, defaults.scrollEdgePoster);
    injectorFillDefault(functions.systemKeyPoster, defaults.systemKeyPoster);
    injectorFillDefault(functions.shortcutEventPoster, defaults.shortcutEventPoster);
    injectorFillDefault(functions.shortcutHardwareFlags, defaults.shortcutHardwareFlags);
    injectorFillDefault(functions.logger, defaults.logger);
    injectorFillDefault(functions.sleep, defaults.sleep);
  }

  switch (action) {
    case ButtonAction::disabled:
      return true;
    case ButtonAction::toggleLongRecording:
    case ButtonAction::openCommonPhrases:
      // The coordinator performs these itself.
      functions.logger("INTERNAL ACTION ignored_by_keyboard action=" +
                       std::string(lumaro::toRaw(action)));
      return true;
    case ButtonAction::openCustomApplication: {
      if (!applicationProfile) {
        functions.logger("APP ACTION custom unavailable reason=profile_missing");
        return true;
      }
      const auto requestID = keyboard_.focusRequests().nextRequestID();
      opening_.open(*applicationProfile, requestID,
                    {functions.customApplicationURL, functions.customApplicationOpener,
                     functions.customApplicationFocuser, functions.frontmostApplication},
                    focusCustomApplication);
      return true;
    }
    case ButtonAction::focusInput:
      if (!functions.accessibilityTrusted()) {
        return false;
      }
      return functions.frontmostComposerFocuser([](bool) {});
    default:
      break;
  }
  if (auto application = presetApplication(action)) {
    const auto requestID = keyboard_.focusRequests().nextRequestID();
    opening_.open(*application, requestID,
                  {functions.applicationURL, functions.applicationOpener,
                   functions.applicationFocuser, functions.frontmostApplication});
    return true;
  }
  if (action == ButtonAction::customShortcut) {
    if (!shortcut) {
      functions.logger("SHORTCUT ACTION ignored reason=not_configured");
      return true;
    }
    if (auto standalone = matching(*shortcut)) {
      return pressStandaloneModifier(
          *shortcut, deviceBit(*standalone).value_or(ModifierFlags{}).rawValue, functions);
    }
  }

  if (!functions.accessibilityTrusted()) {
    return false;
  }
  if (auto row = keyActionRow(action)) {
    return functions.keyPoster(row->keyCode, row->flags.rawValue);
  }
  if (auto row = chordRow(action)) {
    return postChord(*row, functions);
  }
  if (auto row = mediaKeyRow(action)) {
    return functions.systemKeyPoster(row->keyType);
  }
  switch (action) {
    case ButtonAction::scrollUp:
      functions.scrollPoster(kScrollLines);
      return true;
    case ButtonAction::scrollDown:
      functions.scrollPoster(-kScrollLines);
      return true;
    case ButtonAction::pageUp:
      return wasHandled(functions.scrollPagePoster(ScrollPageDirection::up));
    case ButtonAction::pageDown:
      return wasHandled(functions.scrollPagePoster(ScrollPageDirection::down));
    case ButtonAction::scrollToTop:
      return wasHandled(functions.scrollEdgePoster(ScrollEdge::top));
    case ButtonAction::scrollToBottom:
      return wasHandled(functions.scrollEdgePoster(ScrollEdge::bottom));
    case ButtonAction::customShortcut:
      return sendCustomShortcut(*shortcut, functions);
    default:
      // A combination action is a macro of the coordinator's; nothing is posted for it.
      return false;
  }
}

bool KeyboardInjector::postChord(const ChordRow& row, const SendFunctions& functions) {
  bool allPosted = true;
  std::uint64_t held = 0;
  for (const auto& modifier : row.modifiers) {
    held |= modifier.flag.rawValue;
    allPosted = functions.keyStatePoster(modifier.keyCode, true, held) && allPosted;
  }
  functions.sleep(kChordPause);
  allPosted = functions.keyStatePoster(row.keyCode, true, row.keyFlags.rawValue) && allPosted;
  allPosted = functions.keyStatePoster(row.keyCode, false, row.keyFlags.rawValue) && allPosted;
  functions.sleep(kChordPause);
  // Every release runs, posted or not, so that no modifier is left held.
  for (auto modifier = row.modifiers.rbegin(); modifier != row.modifiers.rend(); ++modifier) {
    held &= ~modifier->flag.rawValue;
    allPosted = functions.keyStatePoster(modifier->keyCode, false, held) && allPosted;
  }
  return allPosted;
}

bool KeyboardInjector::pressStandaloneModifier(const CustomKeyboardShortcut& shortcut,
                                               std::uint64_t deviceBit,
                                               const SendFunctions& functions) {
  const auto services = keyboard_.shortcutServices();
  const std::string operationID = services.newOperationID().uuidString();
  const auto start = services.clock.uptime();
  const std::string prefix = "SHORTCUT ACTION operation_id=" + operationID;
  const auto elapsedMs = [&] {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.uptime() - start)
            .count());
  };
  functions.logger(prefix + " phase=requested standalone=true");
  if (!functions.accessibilityTrusted()) {
    functions.logger(prefix +
                     " phase=completed result=rejected reason=accessibility_denied "
                     "standalone=true elapsed_ms=" +
                     elapsedMs() + " user_visible_result=unknown");
    return false;
  }
  auto& events = keyboard_.events();
  // An edge counts as submitted only when it was made and the system took it.
  const auto postEdge = [&](bool keyDown, std::uint64_t flags) {
    const auto source = events.createSource(EventSourceState::hidSystemState);
    if (!source) {
      return false;
    }
    auto event = events.createKeyboardEvent(&*source, shortcut.keyCode, keyDown);
    if (!event) {
      return false;
    }
    event->flags = flags;
    markAsApplicationEvent(*event);
    return events.post(EventTapLocation::hid, *event);
  };
  const bool pressSubmitted = postEdge(true, shortcut.cgEventFlags() | deviceBit);
  const bool releaseSubmitted = postEdge(false, 0);
  const char* result = pressSubmitted && releaseSubmitted ? "submitted" : "failed";
  const char* reason = !pressSubmitted     ? "press_not_submitted"
                       : !releaseSubmitted ? "release_not_submitted"
                                           : "none";
  functions.logger(prefix + " phase=completed result=" + result + " reason=" + reason +
                   " standalone=true press_submitted=" + injectorBool(pressSubmitted) +
                   " release_submitted=" + injectorBool(releaseSubmitted) +
                   " elapsed_ms=" + elapsedMs() + " user_visible_result=unknown");
  return pressSubmitted && releaseSubmitted;
}

bool KeyboardInjector::sendCustomShortcut(const CustomKeyboardShortcut& shortcut,
                                          const SendFunctions& functions) {
  const auto defaults = keyboard_.shortcutServices();
  const ShortcutSequenceServices services{defaults.events,
                                          functions.shortcutHardwareFlags,
                                          defaults.modifierState,
                                          defaults.observation,
                                          functions.shortcutEventPoster,
                                          functions.logger,
                                          defaults.lock,
                                          defaults.clock,
                                          defaults.newOperationID};
  return ShortcutEventSequence::send(shortcut.keyCode, ModifierFlags{shortcut.cgEventFlags()},
                                     services);
}

bool KeyboardInjector::submitSystemKey(std::int32_t keyType,
                                       const std::function<bool(const InputEvent&)>& eventPoster,
                                       const std::function<void(std::string)>& logger) {
  const auto services = keyboard_.shortcutServices();
  const std::string operationID = services.newOperationID().uuidString();
  const auto name = loggedMediaKeyName(keyType);
  const std::string prefix = name ? "SYSTEM MEDIA operation_id=" + operationID +
                                        " action=" + std::string(*name) +
                                        " target=system_media_dispatch"
                                  : std::string();
  const auto log = [&](const std::string& rest) {
    if (name) {
      logger(prefix + rest);
    }
  };
  log(" phase=requested post_tap=hid user_visible_result=unknown");
  int submitted = 0;
  std::string reason = "none";
  for (int index = 1; index <= 2; ++index) {
    const bool down = index == 1;
    const std::string edge = down ? "down" : "up";
    const std::string submission =
        " phase=event_submission event_index=" + std::to_string(index) + " edge=" + edge;
    lumaro::platform::SystemDefinedData data;
    data.subtype = kMediaKeySubtype;
    data.data1 = (std::int64_t{keyType} << 16) | (down ? kMediaKeyDown : kMediaKeyUp);
    data.data2 = -1;
    auto event = keyboard_.events().createSystemDefinedEvent(0, data);
    if (!event) {
      log(submission + " result=construction_failed");
      reason = "construction_failed";
      continue;
    }
    event->location = {0, 0};
    event->timestamp =
        static_cast<std::uint64_t>(lumaro::sinceOrigin(services.clock.uptime()).count());
    markAsApplicationEvent(*event);
    if (name) {
      services.observation.registerEvent(*event, operationID, index,
                                         "system_" + std::string(*name));
    }
    std::string result = "submitted";
    if (eventPoster(*event)) {
      ++submitted;
    } else {
      if (name) {
        services.observation.discard(operationID, index);
      }
      result = "failed";
      reason = "post_failed";
    }
    log(submission + " event_timestamp_ns=" + std::to_string(event->timestamp) +
        " result=" + result);
  }
  log(" phase=completed result=" + std::string(submitted == 2 ? "submitted" : "failed") +
      " reason=" + reason + " submitted_events=" + std::to_string(submitted) +
      " user_visible_result=unknown");
  return submitted == 2;
}

void KeyboardInjector::postLineScroll(std::int32_t lines) {
  auto& events = keyboard_.events();
  const auto source = events.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return;
  }
  auto event =
      events.createScrollWheelEvent(&*source, lumaro::platform::ScrollUnit::line, lines, 0);
  if (!event) {
    return;
  }
  const auto frame = frontmostWindowFrame();
  if (frame && frame->width > 0 && frame->height > 0) {
    event->location = {frame->midX(), frame->midY()};
  } else {
    event->location = events.pointerLocation();
  }
  markAsApplicationEvent(*event);
  events.post(EventTapLocation::hid, *event);
}

std::optional<AccessibilityRect> KeyboardInjector::frontmostWindowFrame() const {
  const auto frontmost = workspace_.frontmostApplication();
  if (!frontmost) {
    return std::nullopt;
  }
  const auto application = accessibility_.applicationElement(frontmost->processIdentifier);
  if (auto window = axElement(accessibility_, application, "AXFocusedWindow")) {
    if (auto frame = axFrame(accessibility_, *window);
        frame && frame->width > 0 && frame->height > 0) {
      return frame;
    }
  }
  const auto windows =
      windowList_.copyWindowInfo({.onScreenOnly = true, .excludeDesktopElements = true});
  if (!windows) {
    return std::nullopt;
  }
  return frontmostWindowFrame(*windows, frontmost->processIdentifier);
}

std::optional<AccessibilityRect> KeyboardInjector::frontmostWindowFrame(
    const std::vector<lumaro::platform::WindowInfo>& windowInfo, std::int32_t processIdentifier) {
  std::optional<AccessibilityRect> largest;
  for (const auto& entry : windowInfo) {
    const auto rect = ordinaryWindowBounds(entry, processIdentifier);
    if (!rect) {
      continue;
    }
    // Strictly larger only: the earliest of equal windows stays.
    if (!largest || rect->width * rect->height > largest->width * largest->height) {
      largest = rect;
    }
  }
  return largest;
}

std::string KeyboardInjector::frontmostBundleIdentifier() const {
  const auto frontmost = workspace_.frontmostApplication();
  return frontmost ? frontmost->bundleIdentifier.value_or("") : "";
}

}  // namespace kestrune
