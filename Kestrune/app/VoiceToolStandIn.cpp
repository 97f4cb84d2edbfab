#include "Kestrune/app/VoiceToolStandIn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/InputEvent.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/text/Utf16.h"

namespace kestrune {

namespace platform = lumaro::platform;
namespace text = lumaro::platform::text;

// Shared with the session's reaction, which may run on whichever thread posts.
struct VoiceToolStandIn::State {
  State(lumaro::MainQueue& queue, platform::SimAccessibility& ax,
        platform::AccessibilityElement element, Setup setupOfTool)
      : mainQueue(queue), accessibility(ax), field(element), setup(std::move(setupOfTool)) {}
  lumaro::MainQueue& mainQueue;
  platform::SimAccessibility& accessibility;
  platform::AccessibilityElement field;
  Setup setup;
  std::atomic<std::size_t> keyUps{0};
  std::size_t typed = 0;
  std::atomic<std::size_t> notHeard{0};
  // How much the device had played when the key went down.
  std::atomic<std::size_t> playedAtKeyDown{0};
  std::atomic<bool> listening{true};
  lumaro::TimerSlot typing;
  std::function<void()> keyUpObserver;
};

namespace {

// Inserts the phrase at the field's caret (replacing its selection) and puts the caret behind it.
void typeAtCaret(platform::SimAccessibility& accessibility, platform::AccessibilityElement field,
                 const std::string& phrase) {
  const auto value = accessibility.attributeValue(field, "AXValue");
  const auto selection = accessibility.attributeValue(field, "AXSelectedTextRange");
  const std::string current = value && *value && (*value)->text() ? *(*value)->text() : "";
  text::Utf16Range range{static_cast<std::int64_t>(text::utf16Length(current)), 0};
  if (selection && *selection && (*selection)->range()) {
    range = *(*selection)->range();
  }
  std::u16string units = text::utf16Units(current);
  const std::u16string inserted = text::utf16Units(phrase);
  units.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length),
                inserted);
  accessibility.setAttribute(field, "AXValue",
                             platform::AccessibilityValue{text::utf8FromUtf16(units)});
  accessibility.moveCaret(field, {range.location + static_cast<std::int64_t>(inserted.size()), 0});
}

}  // namespace

lumaro::Duration VoiceToolStandIn::trimmedLength(std::span<const float> samples) {
  const auto loud = [](float sample) { return std::abs(sample) > kSilence; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) {
    return lumaro::Duration::zero();
  }
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  return lumaro::fromSeconds(static_cast<double>(last - first) / 16000.0);
}

VoiceToolStandIn::VoiceToolStandIn(lumaro::MainQueue& mainQueue, platform::SimInputSession& session,
                                   platform::SimAccessibility& accessibility,
                                   platform::AccessibilityElement field, Setup setup)
    : state_(std::make_shared<State>(mainQueue, accessibility, field, std::move(setup))) {
  session.whenPosted([state = state_](const platform::InputEvent& event) {
    if (event.type != platform::EventType::flagsChanged ||
        event.keyCode() != state->setup.keyCode || !state->listening) {
      return;
    }
    const bool keyUp = (event.flags & state->setup.keyFlag) == 0;
    const bool listensToAudio = state->setup.played && state->setup.voiceLength;
    if (!keyUp) {
      if (listensToAudio) {
        state->playedAtKeyDown = state->setup.played().size();
      }
      return;
    }
    ++state->keyUps;
    if (listensToAudio) {
      const std::vector<float> played = state->setup.played();
      const std::size_t from = std::min<std::size_t>(state->playedAtKeyDown, played.size());
      const auto heard = trimmedLength(std::span(played).subspan(from));
      const auto difference = heard > *state->setup.voiceLength ? heard - *state->setup.voiceLength
                                                                : *state->setup.voiceLength - heard;
      if (difference > kLengthTolerance) {
        ++state->notHeard;
        return;
      }
    }
    if (state->keyUpObserver) {
      state->keyUpObserver();
    }
    state->mainQueue.post([state] {
      if (!state->listening) {
        return;
      }
      state->typing.replace(state->mainQueue.postAfter(state->setup.transcriptionDelay, [state] {
        typeAtCaret(state->accessibility, state->field, state->setup.phrase);
        ++state->typed;
      }));
    });
  });
}

VoiceToolStandIn::~VoiceToolStandIn() {
  state_->listening = false;
  state_->typing.cancel();
}

void VoiceToolStandIn::whenKeyUp(std::function<void()> observer) {
  state_->keyUpObserver = std::move(observer);
}

std::size_t VoiceToolStandIn::keyUps() const {
  return state_->keyUps;
}

std::size_t VoiceToolStandIn::phrasesTyped() const {
  return state_->typed;
}

std::size_t VoiceToolStandIn::keyUpsNotHeard() const {
  return state_->notHeard;
}

}  // namespace kestrune
