#include "Platform/accessibility/linux/AtspiAccessibility.h"

#include "Platform/accessibility/linux/AtspiElements.h"

#include <array>
#include <utility>

namespace lumaro::platform {

namespace {

using AtspiState = AtspiAccessibility::State;

// How often the AT-SPI thread reads whether the process is trusted.
constexpr auto kAtspiTrustReadInterval = std::chrono::seconds(1);

tl::unexpected<AccessibilityError> backendFailure(std::int32_t code) {
  return tl::unexpected(AccessibilityError{code});
}

constexpr std::array<std::string_view, 3> kAtspiNotifications = {
    "AXSelectedTextRangeChanged", "AXValueChanged", "AXFocusedUIElementChanged"};

// Runs `work` on the AT-SPI thread with the state, once connected: without an accessibility bus
// the answer is kNotTrusted, and work that does not end within the bound kCannotComplete.
template <typename T>
Expected<T, AccessibilityError> onAtspiThread(
    AtspiBus& bus, const std::shared_ptr<AtspiState>& state,
    std::function<Expected<T, AccessibilityError>(AtspiState&)> work) {
  auto answer = std::make_shared<Expected<T, AccessibilityError>>(
      backendFailure(AccessibilityError::kCannotComplete));
  const bool ran = bus.perform(bus.waitBound(), [state, answer, work = std::move(work)] {
    if (!state->bus.isConnected()) {
      *answer = backendFailure(AccessibilityError::kNotTrusted);
      return;
    }
    state->follow();
    state->startWork();
    *answer = work(*state);
  });
  if (!ran) {
    return backendFailure(AccessibilityError::kCannotComplete);
  }
  return *answer;
}

// Follows the notifications of elements of one process; registrations are checked against the
// tree on the AT-SPI thread, deliveries come from it.
class AtspiObserver final : public AccessibilityObserver {
 public:
  AtspiObserver(AtspiBus& bus, std::shared_ptr<AtspiState> state,
                std::shared_ptr<AtspiObserverState> observer)
      : bus_(bus), state_(std::move(state)), observer_(std::move(observer)) {}

  ~AtspiObserver() override {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(observer_);
  }

  Expected<void, AccessibilityError> addNotification(AccessibilityElement element,
                                                     std::string_view notification) override {
    if (std::ranges::find(kAtspiNotifications, notification) == kAtspiNotifications.end()) {
      return backendFailure(AccessibilityError::kNotificationUnsupported);
    }
    const std::int32_t process = observer_->processIdentifier;
    const auto owner = onAtspiThread<std::int32_t>(
        bus_, state_, [element](AtspiState& state) -> Expected<std::int32_t, AccessibilityError> {
          const auto target = state.resolve(element);
          if (!target) {
            return tl::unexpected(target.error());
          }
          if (target->kind == AtspiState::Target::Kind::application) {
            return target->processIdentifier;
          }
          if (target->kind == AtspiState::Target::Kind::systemWide) {
            return backendFailure(AccessibilityError::kInvalidElement);
          }
          const auto states = state.liveStates(target->object);
          if (!states) {
            return tl::unexpected(states.error());
          }
          return state.processOf(target->object);
        });
    if (!owner) {
      return tl::unexpected(owner.error());
    }
    if (*owner != process) {
      return backendFailure(AccessibilityError::kInvalidElement);
    }
    std::lock_guard lock(state_->mutex);
    observer_->registrations.emplace(element.identity(), std::string(notification));
    return {};
  }

  Expected<void, AccessibilityError> removeNotification(AccessibilityElement element,
                                                        std::string_view notification) override {
    std::lock_guard lock(state_->mutex);
    if (observer_->registrations.erase({element.identity(), std::string(notification)}) == 0) {
      return backendFailure(AccessibilityError::kFailure);
    }
    return {};
  }

  void scheduleOn(std::function<void(std::function<void()>)> deliver) override {
    std::lock_guard lock(state_->mutex);
    observer_->deliver = std::move(deliver);
  }

  void unschedule() override {
    std::lock_guard lock(state_->mutex);
    observer_->deliver = nullptr;
  }

 private:
  AtspiBus& bus_;
  std::shared_ptr<AtspiState> state_;
  std::shared_ptr<AtspiObserverState> observer_;
};

}  // namespace

AtspiAccessibility::AtspiAccessibility(AtspiBus& bus)
    : bus_(bus), state_(std::make_shared<State>(bus)) {
  bus_.repeat(kAtspiTrustReadInterval, [weak = std::weak_ptr<State>(state_)] {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->closed) {
      return false;
    }
    state->readTrust();
    return true;
  });
}

AtspiAccessibility::~AtspiAccessibility() {
  state_->closed = true;
  // libatspi's objects are let go on its thread; late work keeps the state it needs.
  bus_.perform(
      bus_.waitBound(),
      [state = state_] {
        if (state->listener) {
          state->bus.removeListener(*state->listener);
          state->listener.reset();
        }
        state->lastFocused.reset();
        state->identities.clear();
        state->nodes.clear();
      },
      false);
}

bool AtspiAccessibility::isProcessTrusted() const {
  return state_->trusted;
}

bool AtspiAccessibility::isProcessTrustedWithPrompt() {
  if (isProcessTrusted()) {
    return true;
  }
  // Toolkits expose their widgets once accessibility is on; the answer this time stays no, and
  // the next read finds what the prompt did.
  bus_.post([state = state_] {
    state->bus.enableAccessibility();
    state->readTrust();
  });
  return false;
}

AccessibilityElement AtspiAccessibility::systemWideElement() const {
  return State::element(State::kSystemWide);
}

Expected<std::int32_t, AccessibilityError> AtspiAccessibility::processIdentifier(
    AccessibilityElement element) const {
  if (auto process = state_->applicationProcess(element.identity())) {
    return *process;
  }
  return onAtspiThread<std::int32_t>(
      bus_, state_, [element](State& state) -> Expected<std::int32_t, AccessibilityError> {
        const auto target = state.resolve(element);
        if (!target) {
          return tl::unexpected(target.error());
        }
        if (target->kind != State::Target::Kind::node) {
          return backendFailure(AccessibilityError::kFailure);
        }
        const auto states = state.liveStates(target->object);
        if (!states) {
          return tl::unexpected(states.error());
        }
        return state.processOf(target->object);
      });
}

Expected<std::optional<AccessibilityValue>, AccessibilityError> AtspiAccessibility::attributeValue(
    AccessibilityElement element, std::string_view attribute) const {
  return onAtspiThread<std::optional<AccessibilityValue>>(
      bus_, state_,
      [element, name = std::string(attribute)](
          State& state) -> Expected<std::optional<AccessibilityValue>, AccessibilityError> {
        const auto target = state.resolve(element);
        if (!target) {
          return tl::unexpected(target.error());
        }
        return state.read(*target, name);
      });
}

AccessibilityElement AtspiAccessibility::applicationElement(std::int32_t processIdentifier) const {
  return state_->applicationElement(processIdentifier);
}

Expected<void, AccessibilityError> AtspiAccessibility::setAttributeValue(
    AccessibilityElement element, std::string_view attribute, AccessibilityValue value) {
  // An answer with no payload travels as a bool.
  const auto done =
      onAtspiThread<bool>(bus_, state_,
                          [element, name = std::string(attribute), value = std::move(value)](
                              State& state) -> Expected<bool, AccessibilityError> {
                            const auto target = state.resolve(element);
                            if (!target) {
                              return tl::unexpected(target.error());
                            }
                            const auto written = state.write(*target, name, value);
                            if (!written) {
                              return tl::unexpected(written.error());
                            }
                            return true;
                          });
  if (!done) {
    return tl::unexpected(done.error());
  }
  return {};
}

Expected<std::vector<std::string>, AccessibilityError> AtspiAccessibility::actionNames(
    AccessibilityElement element) const {
  return onAtspiThread<std::vector<std::string>>(
      bus_, state_,
      [element](State& state) -> Expected<std::vector<std::string>, AccessibilityError> {
        const auto target = state.resolve(element);
        if (!target) {
          return tl::unexpected(target.error());
        }
        return state.actions(*target);
      });
}

Expected<void, AccessibilityError> AtspiAccessibility::performAction(AccessibilityElement element,
                                                                     std::string_view action) {
  const auto done = onAtspiThread<bool>(
      bus_, state_,
      [element, name = std::string(action)](State& state) -> Expected<bool, AccessibilityError> {
        const auto target = state.resolve(element);
        if (!target) {
          return tl::unexpected(target.error());
        }
        const auto performed = state.perform(*target, name);
        if (!performed) {
          return tl::unexpected(performed.error());
        }
        return true;
      });
  if (!done) {
    return tl::unexpected(done.error());
  }
  return {};
}

Expected<AccessibilityElement, AccessibilityError> AtspiAccessibility::elementAtPosition(
    AccessibilityElement application, AccessibilityPoint position) const {
  return onAtspiThread<AccessibilityElement>(
      bus_, state_,
      [application, position](State& state) -> Expected<AccessibilityElement, AccessibilityError> {
        const auto target = state.resolve(application);
        if (!target) {
          return tl::unexpected(target.error());
        }
        return state.hitTest(*target, position);
      });
}

Expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError>
AtspiAccessibility::createObserver(std::int32_t processIdentifier, ObserverCallback callback) {
  auto observer = std::make_shared<AtspiObserverState>();
  observer->processIdentifier = processIdentifier;
  observer->callback = std::move(callback);
  {
    std::lock_guard lock(state_->mutex);
    state_->observers.insert(observer);
  }
  return std::unique_ptr<AccessibilityObserver>(
      std::make_unique<AtspiObserver>(bus_, state_, std::move(observer)));
}

Expected<std::vector<AtspiAccessibility::WindowedApplication>, AccessibilityError>
AtspiAccessibility::windowedApplications() const {
  return onAtspiThread<std::vector<WindowedApplication>>(
      bus_, state_,
      [](State& state) -> Expected<std::vector<WindowedApplication>, AccessibilityError> {
        std::vector<WindowedApplication> found;
        for (AtspiRef& application : state.applications()) {
          if (state.pastDeadline()) {
            break;
          }
          const auto process = state.processOf(application.get());
          auto active = state.activeWindowOf(application.get());
          if (!process || !active || (!*active && state.windowsOf(application.get()).empty())) {
            continue;
          }
          GError* error = nullptr;
          gchar* name = atspi_accessible_get_name(application.get(), &error);
          g_clear_error(&error);
          WindowedApplication windowed{*process, name != nullptr ? name : "", active->has_value()};
          g_free(name);
          if (windowed.active) {
            found.insert(found.begin(), std::move(windowed));
          } else {
            found.push_back(std::move(windowed));
          }
        }
        return found;
      });
}

}  // namespace lumaro::platform
