#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"

#include <mutex>

#include "Foundation/Log.h"

namespace kestrune {

namespace detail_keyboard_hold_execution {

struct HoldSession {
  lumaro::Uuid id;
  KeyboardHoldExecution::Target target;
  lumaro::Date startedAt;
  int repeats = 0;
};

}  // namespace detail_keyboard_hold_execution

using detail_keyboard_hold_execution::HoldSession;

// Shared with the timer's ticks, which hold it weakly.
struct KeyboardHoldExecution::Core {
  explicit Core(Configuration configuration) : configuration(std::move(configuration)) {}

  Configuration configuration;
  std::mutex mutex;
  lumaro::WorkItem timer;
  std::optional<HoldSession> session;

  std::int64_t elapsedMilliseconds(const HoldSession& held) const {
    const double seconds = configuration.clock.now().secondsSince(held.startedAt);
    return static_cast<std::int64_t>(seconds * 1000.0);
  }

  // Ends the session; the mutex is held.
  void releaseLocked(const HoldSession& held, std::string_view reason) {
    timer.cancel();
    timer = lumaro::WorkItem();
    session.reset();
    const bool released =
        configuration.poster(held.target.keyCode, false, held.target.flags, false);
    lumaro::writeLog(
        "BUTTON HOLD operation_id=" + held.id.uuidString() +
        " phase=hold_ended reason=" + std::string(reason) +
        " key=" + std::to_string(held.target.keyCode) + " repeats=" + std::to_string(held.repeats) +
        " elapsed_ms=" + std::to_string(elapsedMilliseconds(held)) +
        " release_submitted=" + (released ? "true" : "false") + " user_visible_result=unknown");
  }

  void repeatTick(const lumaro::Uuid& id) {
    std::lock_guard lock(mutex);
    if (!session || session->id != id) {
      return;
    }
    if (elapsedMilliseconds(*session) >= kMaximumDurationMilliseconds) {
      releaseLocked(HoldSession(*session), "maximum_duration");
      return;
    }
    if (!configuration.poster(session->target.keyCode, true, session->target.flags, true)) {
      releaseLocked(HoldSession(*session), "repeat_not_submitted");
      return;
    }
    ++session->repeats;
  }
};

KeyboardHoldExecution::KeyboardHoldExecution(Configuration configuration)
    : core_(std::make_shared<Core>(std::move(configuration))) {}

KeyboardHoldExecution::~KeyboardHoldExecution() {
  std::lock_guard lock(core_->mutex);
  core_->timer.cancel();
}

bool KeyboardHoldExecution::begin(Target target) {
  auto& core = *core_;
  std::lock_guard lock(core.mutex);
  if (core.session) {
    core.releaseLocked(HoldSession(*core.session), "replaced");
  }
  const lumaro::Uuid id = core.configuration.newIdentifier();
  const lumaro::Date startedAt = core.configuration.clock.now();
  if (!core.configuration.poster(target.keyCode, true, target.flags, false)) {
    lumaro::writeLog(
        "BUTTON HOLD operation_id=" + id.uuidString() +
        " phase=hold_failed reason=press_not_submitted key=" + std::to_string(target.keyCode));
    return false;
  }
  core.session = HoldSession{id, target, startedAt, 0};
  std::weak_ptr<Core> weakCore = core_;
  core.timer = core.configuration.queue.scheduleRepeating(
      lumaro::fromMilliseconds(core.configuration.initialRepeatDelayMilliseconds),
      lumaro::fromMilliseconds(core.configuration.repeatIntervalMilliseconds), [weakCore, id] {
        if (auto strong = weakCore.lock()) {
          strong->repeatTick(id);
        }
      });
  lumaro::writeLog(
      "BUTTON HOLD operation_id=" + id.uuidString() +
      " phase=hold_started key=" + std::to_string(target.keyCode) +
      " repeat_after_ms=" + std::to_string(core.configuration.initialRepeatDelayMilliseconds) +
      " repeat_interval_ms=" + std::to_string(core.configuration.repeatIntervalMilliseconds));
  return true;
}

void KeyboardHoldExecution::release(std::string_view reason) {
  std::lock_guard lock(core_->mutex);
  if (core_->session) {
    core_->releaseLocked(HoldSession(*core_->session), reason);
  }
}

bool KeyboardHoldExecution::isHolding() const {
  std::lock_guard lock(core_->mutex);
  return core_->session.has_value();
}

}  // namespace kestrune
