#include "Kestrune/keyboard_output/KeyboardContext.h"

#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

KeyboardContext::KeyboardContext(Dependencies dependencies)
    : events_(dependencies.events),
      clock_(dependencies.clock),
      newOperationID_(std::move(dependencies.newOperationID)),
      hardwareModifierState_(dependencies.clock),
      observation_(dependencies.clock),
      focusQueue_(dependencies.focusQueue),
      pageScrollQueue_(dependencies.pageScrollQueue) {
  auto& events = events_;
  holdExecution_ = std::make_unique<KeyboardHoldExecution>(KeyboardHoldExecution::Configuration{
      [&events](std::uint16_t keyCode, bool keyDown, std::uint64_t flags, bool autorepeat) {
        return postHeldKeyState(events, keyCode, keyDown, flags, autorepeat);
      },
      clock_, dependencies.holdQueue, newOperationID_});
  eventTapRunLoop_ = std::make_unique<EventTapRunLoop>(dependencies.eventTapStartTimeout);
}

KeyboardContext::~KeyboardContext() {
  // The hold's repeats stop while the queue they run on is still there.
  holdExecution_.reset();
  // Page-scroll runs already queued use the context's generation: they finish first.
  if (!pageScrollQueue_.isCurrent()) {
    pageScrollQueue_.sync([] {});
  }
}

ShortcutSequenceServices KeyboardContext::shortcutServices() {
  auto& events = events_;
  return ShortcutSequenceServices{
      events_,
      [&events] { return events.flagsState(lumaro::platform::EventSourceState::hidSystemState); },
      hardwareModifierState_,
      observation_,
      [&events](const lumaro::platform::InputEvent& event) {
        return events.post(lumaro::platform::EventTapLocation::hid, event);
      },
      sequenceLock_,
      clock_,
      newOperationID_};
}

bool KeyboardContext::sendShortcut(std::uint16_t keyCode, ModifierFlags modifiers) {
  return ShortcutEventSequence::send(keyCode, modifiers, shortcutServices());
}

bool KeyboardContext::postKeyPress(std::uint16_t keyCode, std::uint64_t flags) {
  return kestrune::postKeyPress(events_, keyCode, flags);
}

}  // namespace kestrune
