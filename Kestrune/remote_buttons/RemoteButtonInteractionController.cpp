#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kGuardMilliseconds = 100;
// The earliest first repeat after a single click that fired at the press.
constexpr std::int64_t kImmediateRepeatMilliseconds = 350;

}  // namespace

struct RemoteButtonInteractionController::Interaction {
  Interaction(lumaro::Uuid identifier, RemoteButton pressed,
              RemoteButtonInteractionSnapshot captured)
      : id(identifier),
        button(pressed),
        kept(std::make_unique<const RemoteButtonInteractionSnapshot>(std::move(captured))),
        snapshot(*kept) {}

  lumaro::Uuid id;
  RemoteButton button;
  // Allocated on its own: with the snapshot inside, an interaction is past the size (about
  // 1 KiB) that the C library's allocator serves from its per-thread cache, and each allocation
  // of that size first sweeps the allocator's small free lists, which cost more than the rest
  // of the allocation.
  std::unique_ptr<const RemoteButtonInteractionSnapshot> kept;
  const RemoteButtonInteractionSnapshot& snapshot;  // captured at the first press, never refreshed
  ValidityCheck valid;
  ActionPerformer perform;
  HoldStarter beginHold;
  HoldEnder endHold;
  bool pressed = true;
  bool second = false;     // the current press is the second of a double click
  bool waiting = false;    // released after a first press; a second press makes a double click
  bool consumed = false;   // something ran or the press was refused; a release only closes
  bool holding = false;    // a held key is down and endHold is owed
  std::int64_t count = 0;  // actions performed plus holds started
  Task timer;              // hold wait, repeat wait, double-click window or next repeat
  Task longTimer;          // the long press
  Task guardTimer;         // the repeating validity guard

  RemoteButtonHoldMode mode() const { return snapshot.mode.value_or(RemoteButtonHoldMode::once); }
  bool isValid() const { return valid && valid(); }
  std::int64_t doubleMilliseconds() const { return snapshot.settings.doubleClickMilliseconds; }
  std::int64_t longMilliseconds() const { return snapshot.settings.longPressMilliseconds; }
  // A negative repeat start means as little as no start at all.
  std::int64_t start() const {
    return std::max<std::int64_t>(snapshot.repeatSingleStartMilliseconds.value_or(0), 0);
  }
  std::int64_t waitAfterDouble() const { return std::max(start(), doubleMilliseconds()); }
  bool doubleBound() const {
    return snapshot.opaqueDouble || snapshot.doubleClick.action != ButtonAction::disabled;
  }
  bool longBound() const {
    return snapshot.opaqueLong || snapshot.longPress.action != ButtonAction::disabled;
  }
  bool mayRepeat() const { return snapshot.repeatAllowed && !isHoldDown(mode()); }
  std::string logPrefix() const { return "BUTTON HOLD operation_id=" + id.uuidString(); }
};

RemoteButtonInteractionController::RemoteButtonInteractionController(lumaro::MainQueue& mainQueue,
                                                                     IdentifierSource newIdentifier)
    : newIdentifier_(std::move(newIdentifier)), queued_(mainQueue) {}

RemoteButtonInteractionController::~RemoteButtonInteractionController() {
  cancelAll("disposed");
}

void RemoteButtonInteractionController::handle(RemoteButtonPhase phase, RemoteButton button,
                                               const SnapshotSource& snapshot, ValidityCheck valid,
                                               ActionPerformer perform, HoldStarter beginHold,
                                               HoldEnder endHold) {
  if (phase == RemoteButtonPhase::release) {
    release(button);
    return;
  }
  press(button, snapshot, std::move(valid), std::move(perform), std::move(beginHold),
        std::move(endHold));
}

void RemoteButtonInteractionController::cancel(RemoteButton button, std::string_view reason) {
  if (auto found = interactions_.find(button); found != interactions_.end()) {
    InteractionPtr interaction = found->second;
    finish(interaction, reason);
  }
}

void RemoteButtonInteractionController::cancelAll(std::string_view reason) {
  for (RemoteButton button : buttonsWithInteraction()) {
    cancel(button, reason);
  }
}

std::vector<RemoteButton> RemoteButtonInteractionController::buttonsWithInteraction() const {
  std::vector<RemoteButton> buttons;
  buttons.reserve(interactions_.size());
  for (const auto& entry : interactions_) {
    buttons.push_back(entry.first);
  }
  return buttons;
}

bool RemoteButtonInteractionController::hasInteraction(RemoteButton button) const {
  return interactions_.contains(button);
}

void RemoteButtonInteractionController::press(RemoteButton button, const SnapshotSource& snapshot,
                                              ValidityCheck valid, ActionPerformer perform,
                                              HoldStarter beginHold, HoldEnder endHold) {
  if (auto found = interactions_.find(button); found != interactions_.end()) {
    InteractionPtr interaction = found->second;
    if (!interaction->waiting) {
      return;  // already down, or refused
    }
    interaction->timer.cancel();
    interaction->pressed = true;
    interaction->second = true;
    interaction->waiting = false;
    scheduleLong(interaction);
    return;
  }

  const lumaro::Uuid id = newIdentifier_();
  auto interaction = std::make_shared<Interaction>(id, button, snapshot());
  interaction->valid = std::move(valid);
  interaction->perform = std::move(perform);
  interaction->beginHold = std::move(beginHold);
  interaction->endHold = std::move(endHold);
  interactions_[button] = interaction;

  if (interaction->snapshot.unavailableReason() || !interaction->isValid()) {
    interaction->consumed = true;
    lumaro::writeLog(interaction->logPrefix() + " phase=blocked result=unsupported button=" +
                     std::string(lumaro::toRaw(button)));
    return;
  }
  interaction->guardTimer =
      schedule(interaction, kGuardMilliseconds, kGuardMilliseconds,
               [](RemoteButtonInteractionController& self, const InteractionPtr& current) {
                 if (!current->isValid()) {
                   self.finish(current, "context_changed");
                 }
               });
  startMode(interaction);
}

void RemoteButtonInteractionController::startMode(const InteractionPtr& interaction) {
  switch (interaction->mode()) {
    case RemoteButtonHoldMode::once:
    case RemoteButtonHoldMode::repeatLong:
      if (!interaction->doubleBound() && !interaction->longBound()) {
        fire(interaction, ButtonTrigger::singleClick);
      } else {
        scheduleLong(interaction);
      }
      return;
    case RemoteButtonHoldMode::repeatSingle: {
      if (!interaction->doubleBound()) {
        fire(interaction, ButtonTrigger::singleClick);
        if (isCurrent(*interaction) && interaction->mayRepeat()) {
          scheduleRepeat(interaction, ButtonTrigger::singleClick,
                         static_cast<std::uint64_t>(
                             std::max(interaction->start(), kImmediateRepeatMilliseconds)));
        }
        return;
      }
      const std::int64_t wait = interaction->waitAfterDouble();
      lumaro::writeLog(interaction->logPrefix() +
                       " phase=waiting repeat_start_ms=" + std::to_string(wait) +
                       " double_ms=" + std::to_string(interaction->doubleMilliseconds()));
      interaction->timer =
          schedule(interaction, static_cast<std::uint64_t>(wait), std::nullopt,
                   [](RemoteButtonInteractionController& self, const InteractionPtr& current) {
                     if (!current->pressed || current->second) {
                       return;
                     }
                     self.fire(current, ButtonTrigger::singleClick);
                     if (self.isCurrent(*current) && current->mayRepeat()) {
                       self.scheduleRepeat(current, ButtonTrigger::singleClick,
                                           current->snapshot.repeatInterval);
                     }
                   });
      return;
    }
    case RemoteButtonHoldMode::singleHold: {
      if (!interaction->doubleBound()) {
        startHold(interaction);
        return;
      }
      const std::int64_t wait = interaction->waitAfterDouble();
      lumaro::writeLog(interaction->logPrefix() +
                       " phase=hold_waiting start_ms=" + std::to_string(wait) +
                       " double_ms=" + std::to_string(interaction->doubleMilliseconds()));
      interaction->timer =
          schedule(interaction, static_cast<std::uint64_t>(wait), std::nullopt,
                   [](RemoteButtonInteractionController& self, const InteractionPtr& current) {
                     if (current->pressed && !current->second) {
                       self.startHold(current);
                     }
                   });
      return;
    }
    case RemoteButtonHoldMode::longHold:
      scheduleLong(interaction);
      return;
  }
}

void RemoteButtonInteractionController::release(RemoteButton button) {
  auto found = interactions_.find(button);
  if (found == interactions_.end() || !found->second->pressed) {
    return;
  }
  InteractionPtr interaction = found->second;
  interaction->pressed = false;
  interaction->timer.cancel();
  interaction->longTimer.cancel();
  if (interaction->consumed) {
    finish(interaction, "released");
  } else if (interaction->second) {
    fire(interaction, ButtonTrigger::doubleClick);
    finish(interaction, "double_completed");
  } else if (interaction->doubleBound()) {
    interaction->waiting = true;
    interaction->timer = schedule(
        interaction, static_cast<std::uint64_t>(interaction->doubleMilliseconds()), std::nullopt,
        [](RemoteButtonInteractionController& self, const InteractionPtr& current) {
          self.fire(current, ButtonTrigger::singleClick);
          self.finish(current, "single_completed");
        });
  } else {
    fire(interaction, ButtonTrigger::singleClick);
    finish(interaction, "single_completed");
  }
}

void RemoteButtonInteractionController::fire(const InteractionPtr& interaction,
                                             ButtonTrigger trigger) {
  if (!isCurrent(*interaction) || !interaction->isValid()) {
    finish(interaction, "context_changed");
    return;
  }
  const auto& snapshot = interaction->snapshot;
  const ConfiguredButtonAction& action = trigger == ButtonTrigger::singleClick ? snapshot.single
                                         : trigger == ButtonTrigger::doubleClick
                                             ? snapshot.doubleClick
                                             : snapshot.longPress;
  interaction->consumed = true;
  interaction->count += 1;
  const bool performed = interaction->perform && interaction->perform(trigger, action);
  if (!performed) {
    finish(interaction, "action_failed");
  }
}

void RemoteButtonInteractionController::scheduleLong(const InteractionPtr& interaction) {
  if (!interaction->longBound()) {
    return;
  }
  if (interaction->second && interaction->mode() == RemoteButtonHoldMode::repeatSingle) {
    return;
  }
  interaction->longTimer = schedule(
      interaction, static_cast<std::uint64_t>(interaction->longMilliseconds()), std::nullopt,
      [](RemoteButtonInteractionController& self, const InteractionPtr& current) {
        self.longPressExpired(current);
      });
}

void RemoteButtonInteractionController::longPressExpired(const InteractionPtr& interaction) {
  if (!interaction->pressed) {
    return;
  }
  if (interaction->mode() == RemoteButtonHoldMode::longHold) {
    startHold(interaction);
    return;
  }
  fire(interaction, ButtonTrigger::longPress);
  if (interaction->mode() == RemoteButtonHoldMode::repeatLong && isCurrent(*interaction) &&
      interaction->mayRepeat()) {
    scheduleRepeat(interaction, ButtonTrigger::longPress, interaction->snapshot.repeatInterval);
  }
}

void RemoteButtonInteractionController::startHold(const InteractionPtr& interaction) {
  if (!isCurrent(*interaction) || !interaction->pressed || !interaction->isValid()) {
    finish(interaction, "context_changed");
    return;
  }
  std::optional<ConfiguredButtonAction> held;
  if (interaction->mode() == RemoteButtonHoldMode::singleHold) {
    held = interaction->snapshot.holdableSingle;
  } else if (interaction->mode() == RemoteButtonHoldMode::longHold) {
    held = interaction->snapshot.holdableLong;
  }
  if (!held || !interaction->beginHold) {
    finish(interaction, "hold_unavailable");
    return;
  }
  interaction->consumed = true;
  interaction->count += 1;
  interaction->holding = true;
  if (!interaction->beginHold(*held)) {
    interaction->holding = false;
    finish(interaction, "hold_failed");
  }
}

void RemoteButtonInteractionController::scheduleRepeat(const InteractionPtr& interaction,
                                                       ButtonTrigger trigger, std::uint64_t delay) {
  interaction->timer =
      schedule(interaction, delay, std::nullopt,
               [trigger](RemoteButtonInteractionController& self, const InteractionPtr& current) {
                 self.repeatStep(current, trigger);
               });
}

void RemoteButtonInteractionController::repeatStep(const InteractionPtr& interaction,
                                                   ButtonTrigger trigger) {
  if (!interaction->pressed) {
    return;
  }
  fire(interaction, trigger);
  if (isCurrent(*interaction) && interaction->mayRepeat()) {
    scheduleRepeat(interaction, trigger, interaction->snapshot.repeatInterval);
  }
}

void RemoteButtonInteractionController::finish(const InteractionPtr& interaction,
                                               std::string_view reason) {
  if (!isCurrent(*interaction)) {
    return;
  }
  interactions_.erase(interaction->button);
  interaction->timer.cancel();
  interaction->longTimer.cancel();
  interaction->guardTimer.cancel();
  if (interaction->holding) {
    interaction->holding = false;
    if (interaction->endHold) {
      interaction->endHold(std::string(reason));
    }
  }
  lumaro::writeLog(interaction->logPrefix() + " phase=completed reason=" + std::string(reason) +
                   " count=" + std::to_string(interaction->count) + " external_result=unknown");
}

RemoteButtonInteractionController::Task RemoteButtonInteractionController::schedule(
    const InteractionPtr& interaction, std::uint64_t delay, std::optional<std::uint64_t> every,
    Step step) {
  std::weak_ptr<Interaction> weakInteraction = interaction;
  auto work = [this, weakInteraction, step = std::move(step)] {
    InteractionPtr current = weakInteraction.lock();
    if (!current || !isCurrent(*current)) {
      return;
    }
    step(*this, current);
  };
  if (every) {
    return queued_.scheduleRepeating(hidDelay(delay), hidDelay(*every), std::move(work));
  }
  return queued_.postAfter(hidDelay(delay), std::move(work));
}

bool RemoteButtonInteractionController::isCurrent(const Interaction& interaction) const {
  auto found = interactions_.find(interaction.button);
  return found != interactions_.end() && found->second.get() == &interaction;
}

}  // namespace kestrune
