#include "Kestrune/app/KeyboardActionOutput.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/keyboard_output/ComposerFocusAccess.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/KeyEventPoster.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/keyboard_output/KeyboardScroller.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

KeyboardActionOutput::KeyboardActionOutput(Dependencies dependencies) {
  KeyboardContext& keyboard = dependencies.keyboard;
  focusing_ = std::make_unique<AccessibilityFocusing>(
      AccessibilityFocusing::Dependencies{dependencies.accessibility, dependencies.workspace,
                                          dependencies.events, keyboard.eventTapRunLoop()});
  composerFocus_ = ComposerFocusRequests::create({
      .accessibility = dependencies.accessibility,
      .workspace = dependencies.workspace,
      .events = dependencies.events,
      .focusing = *focusing_,
      .processes = dependencies.processes,
      .focusQueue = keyboard.focusQueue(),
      .mainQueue = dependencies.mainQueue,
      .environment = dependencies.process.variables,
      .ownProcessIdentifier = dependencies.ownProcessIdentifier,
      .keyPoster = {},
  });
  opening_ = ApplicationOpening::create({
      .accessibility = dependencies.accessibility,
      .workspace = dependencies.workspace,
      .focusRequests = keyboard.focusRequests(),
      .focusing = *focusing_,
      .composerFocus = *composerFocus_,
      .focusQueue = keyboard.focusQueue(),
      .mainQueue = dependencies.mainQueue,
      .keyPoster = [&keyboard](std::uint16_t keyCode,
                               std::uint64_t flags) { keyboard.postKeyPress(keyCode, flags); },
  });
  scrollRegions_ = std::make_unique<ScrollRegionInjector>(ScrollRegionInjector::Dependencies{
      .accessibility = dependencies.accessibility,
      .workspace = dependencies.workspace,
      .events = dependencies.events,
      .clock = dependencies.mainQueue.clock(),
      .pageScrollQueue = keyboard.pageScrollQueue(),
      .pageGeneration = keyboard.pageScrollGeneration(),
      .pause = dependencies.pause,
      .ownProcessIdentifier = dependencies.ownProcessIdentifier,
      .waitForRun = {},
      .ownWindowHeight = {},
  });
  launcher_ = std::make_unique<WorkspaceApplicationLauncher>(dependencies.workspace, *opening_,
                                                             dependencies.ownBundleURL);
  composerFocusAccess_ = std::make_unique<FrontmostComposerFocusAccess>(keyboard, *composerFocus_,
                                                                        dependencies.accessibility);
  keys_ = std::make_unique<SessionKeyEventPoster>(keyboard);
  scroller_ = std::make_unique<FrontmostWindowScroller>(FrontmostWindowScroller::Dependencies{
      .events = dependencies.events,
      .scrollRegions = *scrollRegions_,
      .scrollTargets = dependencies.scrollTargets,
      .accessibility = dependencies.accessibility,
      .workspace = dependencies.workspace,
      .windowList = dependencies.windowList,
  });
  injector_ = std::make_unique<KeyboardInjector>(KeyboardInjector::Dependencies{
      .keyboard = keyboard,
      .opening = *opening_,
      .launcher = *launcher_,
      .focuser = *opening_,
      .composerFocus = *composerFocusAccess_,
      .keys = *keys_,
      .scroller = *scroller_,
      .pause = dependencies.pause,
  });
}

KeyboardActionOutput::~KeyboardActionOutput() = default;

}  // namespace kestrune
