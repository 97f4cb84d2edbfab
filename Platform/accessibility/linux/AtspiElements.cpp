#include "Platform/accessibility/linux/AtspiElements.h"

#include <algorithm>
#include <string_view>

namespace lumaro::platform {

namespace {

using AtspiTarget = AtspiAccessibility::State::Target;

// The table keeps at most this many elements; past it the half used longest ago is forgotten.
constexpr std::size_t kAtspiNodeLimit = 20000;
// The walk for the focused element visits at most this many elements of a window.
constexpr std::size_t kAtspiFocusWalkLimit = 2000;
constexpr std::size_t kAtspiWalkChildLimit = 500;
constexpr std::string_view kAtspiRootPath = "/org/a11y/atspi/accessible/root";

tl::unexpected<AccessibilityError> atspiFailure(std::int32_t code) {
  return tl::unexpected(AccessibilityError{code});
}

bool isWindowRole(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

AtspiRole roleOf(AtspiAccessible* object) {
  GError* error = nullptr;
  const AtspiRole role = atspi_accessible_get_role(object, &error);
  g_clear_error(&error);
  return role;
}

std::string_view busNameOf(AtspiAccessible* object) {
  const AtspiObject& base = object->parent;
  return base.app != nullptr && base.app->bus_name != nullptr ? base.app->bus_name : "";
}

std::string_view pathOf(AtspiAccessible* object) {
  return object->parent.path != nullptr ? object->parent.path : "";
}

}  // namespace

AtspiRef retainAtspi(AtspiAccessible* object) {
  return AtspiRef(object != nullptr ? static_cast<AtspiAccessible*>(g_object_ref(object))
                                    : nullptr);
}

AtspiAccessibility::State::~State() = default;

AccessibilityElement AtspiAccessibility::State::element(std::uint64_t identity) {
  // Hashes that look like the system's: large, and unrelated to the order elements were met in.
  return AccessibilityElement(identity, (identity * 0x9E3779B97F4A7C15ULL) >> 20);
}

AccessibilityElement AtspiAccessibility::State::applicationElement(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex);
  auto [entry, added] = applicationIdentities.try_emplace(processIdentifier, nextIdentity);
  if (added) {
    applicationProcesses.emplace(nextIdentity, processIdentifier);
    ++nextIdentity;
  }
  return element(entry->second);
}

std::optional<std::int32_t> AtspiAccessibility::State::applicationProcess(std::uint64_t identity) {
  std::lock_guard lock(mutex);
  auto found = applicationProcesses.find(identity);
  return found == applicationProcesses.end() ? std::nullopt
                                             : std::optional<std::int32_t>(found->second);
}

AtspiAccessibility::State::Result<AtspiTarget> AtspiAccessibility::State::resolve(
    AccessibilityElement element) {
  if (element.identity() == kSystemWide) {
    return Target{.kind = Target::Kind::systemWide};
  }
  if (auto node = nodes.find(element.identity()); node != nodes.end()) {
    node->second.lastUse = ++uses;
    return Target{.kind = Target::Kind::node, .object = node->second.object.get()};
  }
  if (auto process = applicationProcess(element.identity())) {
    return Target{.kind = Target::Kind::application, .processIdentifier = *process};
  }
  return atspiFailure(AccessibilityError::kInvalidElement);
}

std::optional<std::uint64_t> AtspiAccessibility::State::knownIdentity(
    AtspiAccessible* object) const {
  auto found = identities.find({std::string(busNameOf(object)), std::string(pathOf(object))});
  return found == identities.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
}

AccessibilityElement AtspiAccessibility::State::intern(AtspiAccessible* object) {
  if (pathOf(object) == kAtspiRootPath) {
    if (auto process = processOf(object)) {
      return applicationElement(*process);
    }
  }
  const std::pair<std::string, std::string> key{busNameOf(object), pathOf(object)};
  if (auto found = identities.find(key); found != identities.end()) {
    nodes.at(found->second).lastUse = ++uses;
    return element(found->second);
  }
  std::uint64_t identity = 0;
  {
    std::lock_guard lock(mutex);
    identity = nextIdentity++;
  }
  identities.emplace(key, identity);
  nodes.emplace(identity, Node{retainAtspi(object), ++uses});
  trim();
  return element(identity);
}

void AtspiAccessibility::State::trim() {
  if (nodes.size() <= kAtspiNodeLimit) {
    return;
  }
  std::vector<std::uint64_t> byUse;
  byUse.reserve(nodes.size());
  for (const auto& [identity, node] : nodes) {
    byUse.push_back(node.lastUse);
  }
  std::nth_element(byUse.begin(), byUse.begin() + static_cast<std::ptrdiff_t>(byUse.size() / 2),
                   byUse.end());
  const std::uint64_t keepFrom = byUse[byUse.size() / 2];
  for (auto entry = identities.begin(); entry != identities.end();) {
    if (nodes.at(entry->second).lastUse < keepFrom) {
      nodes.erase(entry->second);
      entry = identities.erase(entry);
    } else {
      ++entry;
    }
  }
}

AtspiAccessibility::State::Result<atspi::StateBits> AtspiAccessibility::State::liveStates(
    AtspiAccessible* object) {
  if (pastDeadline()) {
    return atspiFailure(AccessibilityError::kCannotComplete);
  }
  const auto states = bus.readStates(object);
  if (!states) {
    return atspiFailure(states.error());
  }
  if (atspi::hasState(*states, ATSPI_STATE_DEFUNCT)) {
    return atspiFailure(AccessibilityError::kInvalidElement);
  }
  return *states;
}

AtspiAccessibility::State::Result<std::int32_t> AtspiAccessibility::State::processOf(
    AtspiAccessible* object) {
  const std::string_view busName = busNameOf(object);
  auto peer = peers.find(busName);
  if (peer == peers.end()) {
    peer = peers.emplace(std::string(busName), Peer{}).first;
  }
  if (!peer->second.processIdentifier) {
    peer->second.processIdentifier = bus.processOf(object);
  }
  if (!peer->second.processIdentifier) {
    peers.erase(peer);
    return atspiFailure(AccessibilityError::kInvalidElement);
  }
  return *peer->second.processIdentifier;
}

bool AtspiAccessibility::State::countsUtf16(AtspiAccessible* object) {
  auto peer = peers.find(busNameOf(object));
  if (peer == peers.end()) {
    peer = peers.emplace(std::string(busNameOf(object)), Peer{}).first;
  }
  if (!peer->second.countsUtf16) {
    // The toolkit is a property of the application's root, not of its other elements.
    GError* error = nullptr;
    AtspiRef application(atspi_accessible_get_application(object, &error));
    gchar* toolkit = application && error == nullptr
                         ? atspi_accessible_get_toolkit_name(application.get(), &error)
                         : nullptr;
    if (error != nullptr) {
      g_error_free(error);
      g_free(toolkit);
      return false;
    }
    peer->second.countsUtf16 = atspi::countsUtf16Units(toolkit != nullptr ? toolkit : "");
    g_free(toolkit);
  }
  return *peer->second.countsUtf16;
}

std::vector<AtspiRef> AtspiAccessibility::State::children(AtspiAccessible* object,
                                                          std::size_t limit) {
  std::vector<AtspiRef> found;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(object, &error);
  if (error != nullptr) {
    g_error_free(error);
    return found;
  }
  for (gint index = 0; index < count && found.size() < limit && !pastDeadline(); ++index) {
    AtspiRef child(atspi_accessible_get_child_at_index(object, index, &error));
    g_clear_error(&error);
    if (child) {
      found.push_back(std::move(child));
    }
  }
  return found;
}

std::vector<AtspiRef> AtspiAccessibility::State::applications() {
  if (bus.desktop() == nullptr) {
    return {};
  }
  return children(bus.desktop(), kAtspiWalkChildLimit);
}

AtspiAccessibility::State::Result<AtspiRef> AtspiAccessibility::State::findApplication(
    std::int32_t processIdentifier) {
  for (AtspiRef& application : applications()) {
    if (auto process = processOf(application.get()); process && *process == processIdentifier) {
      return std::move(application);
    }
  }
  // Not on the bus (yet, or any more), or it did not answer in time.
  return atspiFailure(AccessibilityError::kCannotComplete);
}

std::vector<AtspiRef> AtspiAccessibility::State::windowsOf(AtspiAccessible* application) {
  std::vector<AtspiRef> windows;
  for (AtspiRef& child : children(application, kAtspiWalkChildLimit)) {
    if (isWindowRole(roleOf(child.get()))) {
      windows.push_back(std::move(child));
    }
  }
  return windows;
}

AtspiAccessibility::State::Result<std::optional<AtspiRef>>
AtspiAccessibility::State::activeWindowOf(AtspiAccessible* application) {
  for (AtspiRef& window : windowsOf(application)) {
    const auto states = liveStates(window.get());
    if (!states) {
      if (states.error().code == AccessibilityError::kCannotComplete) {
        return tl::unexpected(states.error());
      }
      continue;
    }
    if (atspi::hasState(*states, ATSPI_STATE_ACTIVE)) {
      return std::optional<AtspiRef>(std::move(window));
    }
  }
  return std::optional<AtspiRef>();
}

AtspiAccessibility::State::Result<std::optional<AtspiRef>>
AtspiAccessibility::State::activeWindow() {
  for (AtspiRef& application : applications()) {
    auto window = activeWindowOf(application.get());
    // A frozen application may hold the active window: nothing can be said.
    if (!window || *window) {
      return window;
    }
  }
  return std::optional<AtspiRef>();
}

AtspiAccessibility::State::Result<std::optional<AtspiRef>>
AtspiAccessibility::State::focusedElement(std::optional<std::int32_t> processIdentifier) {
  if (lastFocused) {
    const auto states = liveStates(lastFocused.get());
    if (!states && states.error().code == AccessibilityError::kCannotComplete) {
      return tl::unexpected(states.error());
    }
    const auto process = states ? processOf(lastFocused.get()) : Result<std::int32_t>();
    if (states && atspi::hasState(*states, ATSPI_STATE_FOCUSED) &&
        (!processIdentifier || (process && *process == *processIdentifier))) {
      return std::optional<AtspiRef>(retainAtspi(lastFocused.get()));
    }
    if (!states) {
      lastFocused.reset();
    }
  }
  Result<std::optional<AtspiRef>> window = std::optional<AtspiRef>();
  if (processIdentifier) {
    auto application = findApplication(*processIdentifier);
    if (!application) {
      return tl::unexpected(application.error());
    }
    window = activeWindowOf(application->get());
  } else {
    window = activeWindow();
  }
  if (!window || !*window) {
    return window;
  }
  // Depth first, children in order, within the bound.
  std::vector<AtspiRef> stack;
  stack.push_back(std::move(**window));
  for (std::size_t visited = 0; !stack.empty() && visited < kAtspiFocusWalkLimit; ++visited) {
    AtspiRef current = std::move(stack.back());
    stack.pop_back();
    const auto states = liveStates(current.get());
    if (!states) {
      if (states.error().code == AccessibilityError::kCannotComplete) {
        return tl::unexpected(states.error());
      }
      continue;
    }
    if (atspi::hasState(*states, ATSPI_STATE_FOCUSED)) {
      return std::optional<AtspiRef>(std::move(current));
    }
    if (!atspi::hasState(*states, ATSPI_STATE_SHOWING) && visited > 0) {
      continue;
    }
    std::vector<AtspiRef> below = children(current.get(), kAtspiWalkChildLimit);
    for (auto child = below.rbegin(); child != below.rend(); ++child) {
      stack.push_back(std::move(*child));
    }
  }
  return std::optional<AtspiRef>();
}

void AtspiAccessibility::State::follow() {
  if (listener || !bus.isConnected()) {
    return;
  }
  listener = bus.addListener([weak = weak_from_this()](const AtspiBus::Event& event) {
    if (auto alive = weak.lock()) {
      alive->hear(event);
    }
  });
}

void AtspiAccessibility::State::readTrust() {
  follow();
  trusted =
      bus.isConnected() && bus.accessibilityBusAnswers() && bus.accessibilityEnabled() == true;
}

void AtspiAccessibility::State::hear(const AtspiBus::Event& event) {
  using Kind = AtspiBus::Event::Kind;
  if (event.kind == Kind::focusChanged && event.gained) {
    lastFocused = retainAtspi(event.source);
  }
  std::string_view notification;
  switch (event.kind) {
    case Kind::focusChanged:
      if (!event.gained) {
        return;
      }
      notification = "AXFocusedUIElementChanged";
      break;
    case Kind::caretMoved:
    case Kind::selectionChanged:
      notification = "AXSelectedTextRangeChanged";
      break;
    case Kind::textChanged:
      notification = "AXValueChanged";
      break;
  }
  // Notifications of an element are registered on it, the focus's on its application.
  std::optional<std::uint64_t> registeredOn;
  if (event.kind == Kind::focusChanged) {
    const auto process = processOf(event.source);
    if (!process) {
      return;
    }
    registeredOn = applicationElement(*process).identity();
  } else {
    registeredOn = knownIdentity(event.source);
  }
  if (!registeredOn) {
    return;
  }
  std::vector<std::shared_ptr<AtspiObserverState>> listening;
  {
    std::lock_guard lock(mutex);
    for (const auto& observer : observers) {
      if (observer->deliver &&
          observer->registrations.contains({*registeredOn, std::string(notification)})) {
        listening.push_back(observer);
      }
    }
  }
  if (listening.empty()) {
    return;
  }
  const AccessibilityElement changed = intern(event.source);
  for (const auto& observer : listening) {
    std::function<void(std::function<void()>)> deliver;
    {
      std::lock_guard lock(mutex);
      deliver = observer->deliver;
    }
    if (deliver) {
      deliver([callback = observer->callback, changed, name = std::string(notification)] {
        callback(changed, name);
      });
    }
  }
}

}  // namespace lumaro::platform
