#include "Platform/accessibility/sim/SimAccessibility.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace lumaro::platform {

namespace {

constexpr std::string_view kFocusedElement = "AXFocusedUIElement";
constexpr std::string_view kFocused = "AXFocused";
constexpr std::string_view kSelectedTextRange = "AXSelectedTextRange";
constexpr std::string_view kSelectedTextRangeChanged = "AXSelectedTextRangeChanged";

// Hashes that look like the system's: large, and unrelated to the order elements were made in.
std::uint64_t simHashOf(std::uint64_t identity) {
  return (identity * 0x9E3779B97F4A7C15ull) >> 20;
}

tl::unexpected<AccessibilityError> simFailure(std::int32_t code) {
  return tl::unexpected(AccessibilityError{code});
}

// Whether the range lies within the element's text, as a field takes it; an element without a
// text takes any range.
template <typename Node>
bool fitsText(const Node& node, text::Utf16Range range) {
  auto value = node.attributes.find("AXValue");
  if (value == node.attributes.end() || !value->second.text()) {
    return true;
  }
  const auto length = static_cast<std::int64_t>(text::utf16Length(*value->second.text()));
  return range.location >= 0 && range.length >= 0 && range.location <= length - range.length;
}

}  // namespace

class SimAccessibility::Observer final : public AccessibilityObserver {
 public:
  Observer(SimAccessibility& owner, std::int32_t processIdentifier, ObserverCallback callback)
      : owner_(owner), processIdentifier_(processIdentifier), callback_(std::move(callback)) {}

  ~Observer() override {
    std::lock_guard guard(owner_.lock_);
    owner_.observers_.erase(this);
  }

  Expected<void, AccessibilityError> addNotification(AccessibilityElement element,
                                                     std::string_view notification) override {
    std::lock_guard guard(owner_.lock_);
    if (owner_.observerRegistrationFailure_) {
      return tl::unexpected(*owner_.observerRegistrationFailure_);
    }
    const Node* found = owner_.node(element);
    if (found == nullptr || found->processIdentifier != processIdentifier_) {
      return simFailure(AccessibilityError::kInvalidElement);
    }
    registrations_.emplace(element.identity(), std::string(notification));
    return {};
  }

  Expected<void, AccessibilityError> removeNotification(AccessibilityElement element,
                                                        std::string_view notification) override {
    std::lock_guard guard(owner_.lock_);
    if (registrations_.erase({element.identity(), std::string(notification)}) == 0) {
      return simFailure(AccessibilityError::kFailure);
    }
    return {};
  }

  void scheduleOn(std::function<void(std::function<void()>)> deliver) override {
    std::lock_guard guard(owner_.lock_);
    deliver_ = std::move(deliver);
  }

  void unschedule() override {
    std::lock_guard guard(owner_.lock_);
    deliver_ = nullptr;
  }

  // Under the owner's lock.
  std::optional<std::function<void()>> delivery(AccessibilityElement element,
                                                std::string_view notification) const {
    if (!deliver_ || !registrations_.contains({element.identity(), std::string(notification)})) {
      return std::nullopt;
    }
    return [deliver = deliver_, callback = callback_, element, name = std::string(notification)] {
      deliver([callback, element, name] { callback(element, name); });
    };
  }

  bool registered(AccessibilityElement element, std::string_view notification) const {
    return registrations_.contains({element.identity(), std::string(notification)});
  }

 private:
  SimAccessibility& owner_;
  std::int32_t processIdentifier_;
  ObserverCallback callback_;
  std::function<void(std::function<void()>)> deliver_;
  std::set<std::pair<std::uint64_t, std::string>> registrations_;
};

SimAccessibility::Node SimAccessibility::simNode(std::optional<std::int32_t> processIdentifier,
                                                 Attributes attributes, std::uint64_t hash) {
  Node made;
  made.processIdentifier = processIdentifier;
  made.attributes = std::move(attributes);
  made.hash = hash;
  return made;
}

SimAccessibility::SimAccessibility() {
  systemWide_ = AccessibilityElement(nextIdentity_, simHashOf(nextIdentity_));
  ++nextIdentity_;
  nodes_.emplace(systemWide_.identity(), simNode(std::nullopt, {}, systemWide_.hash()));
}

SimAccessibility::~SimAccessibility() = default;

bool SimAccessibility::isProcessTrusted() const {
  return trusted_;
}

bool SimAccessibility::isProcessTrustedWithPrompt() {
  if (trusted_) {
    return true;
  }
  ++trustPrompts_;
  return false;
}

int SimAccessibility::trustPromptCount() const {
  return trustPrompts_;
}

AccessibilityElement SimAccessibility::systemWideElement() const {
  return systemWide_;
}

Expected<std::int32_t, AccessibilityError> SimAccessibility::processIdentifier(
    AccessibilityElement element) const {
  std::lock_guard guard(lock_);
  const Node* found = node(element);
  if (found == nullptr) {
    return simFailure(AccessibilityError::kInvalidElement);
  }
  if (found->processIdentifierFailure) {
    return tl::unexpected(*found->processIdentifierFailure);
  }
  if (!found->processIdentifier) {
    return simFailure(AccessibilityError::kFailure);
  }
  return *found->processIdentifier;
}

Expected<std::optional<AccessibilityValue>, AccessibilityError> SimAccessibility::attributeValue(
    AccessibilityElement element, std::string_view attribute) const {
  if (!trusted_) {
    return simFailure(AccessibilityError::kNotTrusted);
  }
  std::lock_guard guard(lock_);
  auto entry = nodes_.find(element.identity());
  Node* found = entry == nodes_.end() ? nullptr : &entry->second;
  if (found == nullptr) {
    return simFailure(AccessibilityError::kInvalidElement);
  }
  if (auto count = found->reads.find(attribute); count != found->reads.end()) {
    ++count->second;
  } else {
    found->reads.emplace(std::string(attribute), 1);
  }
  if (auto failure = found->failures.find(attribute); failure != found->failures.end()) {
    return tl::unexpected(failure->second);
  }
  std::optional<AccessibilityValue> answer;
  if (auto value = found->attributes.find(attribute); value != found->attributes.end()) {
    answer = value->second;
  }
  if (auto change = found->pendingChanges.find(attribute);
      change != found->pendingChanges.end() && --change->second.first <= 0) {
    found->attributes.insert_or_assign(change->first, std::move(change->second.second));
    found->pendingChanges.erase(change);
  }
  return answer;
}

AccessibilityElement SimAccessibility::applicationElement(std::int32_t processIdentifier) const {
  std::lock_guard guard(lock_);
  return applicationElementLocked(processIdentifier);
}

AccessibilityElement SimAccessibility::applicationElementLocked(
    std::int32_t processIdentifier) const {
  if (auto found = applications_.find(processIdentifier); found != applications_.end()) {
    return found->second;
  }
  const AccessibilityElement element(nextIdentity_, simHashOf(nextIdentity_));
  ++nextIdentity_;
  nodes_.emplace(
      element.identity(),
      simNode(processIdentifier, {{"AXRole", AccessibilityValue{std::string("AXApplication")}}},
              element.hash()));
  applications_.emplace(processIdentifier, element);
  return element;
}

Expected<void, AccessibilityError> SimAccessibility::setAttributeValue(AccessibilityElement element,
                                                                       std::string_view attribute,
                                                                       AccessibilityValue value) {
  if (!trusted_) {
    return simFailure(AccessibilityError::kNotTrusted);
  }
  std::vector<std::function<void()>> deliveries;
  {
    std::lock_guard guard(lock_);
    Node* found = node(element);
    if (found == nullptr) {
      return simFailure(AccessibilityError::kInvalidElement);
    }
    found->writes[std::string(attribute)].push_back(value);
    if (auto failure = found->writeFailures.find(attribute);
        failure != found->writeFailures.end()) {
      return tl::unexpected(failure->second);
    }
    if (attribute == kFocused && value.boolean()) {
      if (*value.boolean() && !found->focusOnlyOnPress) {
        focusLocked(element);
      }
      return {};
    }
    if (attribute == kFocusedElement && value.element()) {
      const Node* target = node(*value.element());
      if (target != nullptr && !target->focusOnlyOnPress) {
        focusLocked(*value.element());
      }
      return {};
    }
    if (attribute == kSelectedTextRange && value.range() && !fitsText(*found, *value.range())) {
      return simFailure(AccessibilityError::kIllegalArgument);
    }
    found->attributes.insert_or_assign(std::string(attribute), value);
    if (attribute == kSelectedTextRange) {
      deliveries = notificationsLocked(element, kSelectedTextRangeChanged);
    }
  }
  for (auto& deliver : deliveries) {
    deliver();
  }
  return {};
}

Expected<std::vector<std::string>, AccessibilityError> SimAccessibility::actionNames(
    AccessibilityElement element) const {
  if (!trusted_) {
    return simFailure(AccessibilityError::kNotTrusted);
  }
  std::lock_guard guard(lock_);
  const Node* found = node(element);
  if (found == nullptr) {
    return simFailure(AccessibilityError::kInvalidElement);
  }
  return found->actions;
}

Expected<void, AccessibilityError> SimAccessibility::performAction(AccessibilityElement element,
                                                                   std::string_view action) {
  if (!trusted_) {
    return simFailure(AccessibilityError::kNotTrusted);
  }
  std::function<void()> reaction;
  {
    std::lock_guard guard(lock_);
    Node* found = node(element);
    if (found == nullptr) {
      return simFailure(AccessibilityError::kInvalidElement);
    }
    ++found->performed[std::string(action)];
    if (std::ranges::find(found->actions, action) == found->actions.end()) {
      return simFailure(kActionUnsupported);
    }
    if (action == "AXPress" && found->focusOnlyOnPress) {
      focusLocked(element);
    }
    if (auto reacting = found->reactions.find(action); reacting != found->reactions.end()) {
      reaction = reacting->second;
    }
  }
  if (reaction) {
    reaction();
  }
  return {};
}

Expected<AccessibilityElement, AccessibilityError> SimAccessibility::elementAtPosition(
    AccessibilityElement application, AccessibilityPoint position) const {
  if (!trusted_) {
    return simFailure(AccessibilityError::kNotTrusted);
  }
  std::lock_guard guard(lock_);
  const Node* app = node(application);
  const bool anyProcess = application == systemWide_;
  if (app == nullptr || (!app->processIdentifier && !anyProcess)) {
    return simFailure(AccessibilityError::kInvalidElement);
  }
  // The smallest element of the process that holds the point stands for the deepest one.
  std::optional<AccessibilityElement> best;
  double bestArea = std::numeric_limits<double>::infinity();
  for (const auto& [identity, candidate] : nodes_) {
    if (anyProcess ? !candidate.processIdentifier
                   : candidate.processIdentifier != app->processIdentifier) {
      continue;
    }
    auto origin = candidate.attributes.find("AXPosition");
    auto size = candidate.attributes.find("AXSize");
    if (origin == candidate.attributes.end() || size == candidate.attributes.end() ||
        !origin->second.point() || !size->second.size()) {
      continue;
    }
    const AccessibilityPoint o = *origin->second.point();
    const AccessibilitySize s = *size->second.size();
    if (position.x >= o.x && position.x < o.x + s.width && position.y >= o.y &&
        position.y < o.y + s.height && s.width * s.height < bestArea) {
      bestArea = s.width * s.height;
      best = AccessibilityElement(identity, candidate.hash);
    }
  }
  if (!best) {
    return simFailure(AccessibilityError::kNoValue);
  }
  return *best;
}

Expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError>
SimAccessibility::createObserver(std::int32_t processIdentifier, ObserverCallback callback) {
  std::lock_guard guard(lock_);
  if (observerCreationFailure_) {
    return tl::unexpected(*observerCreationFailure_);
  }
  auto observer = std::make_unique<Observer>(*this, processIdentifier, std::move(callback));
  observers_.insert(observer.get());
  return std::unique_ptr<AccessibilityObserver>(std::move(observer));
}

void SimAccessibility::setTrusted(bool trusted) {
  trusted_ = trusted;
}

AccessibilityElement SimAccessibility::addElement(std::int32_t processIdentifier,
                                                  Attributes attributes) {
  std::lock_guard guard(lock_);
  return makeElementLocked(processIdentifier, simHashOf(nextIdentity_), std::move(attributes));
}

AccessibilityElement SimAccessibility::addElementHashedLike(AccessibilityElement other,
                                                            std::int32_t processIdentifier,
                                                            Attributes attributes) {
  std::lock_guard guard(lock_);
  return makeElementLocked(processIdentifier, other.hash(), std::move(attributes));
}

AccessibilityElement SimAccessibility::makeElementLocked(std::int32_t processIdentifier,
                                                         std::uint64_t hash,
                                                         Attributes attributes) {
  const AccessibilityElement element(nextIdentity_, hash);
  ++nextIdentity_;
  nodes_.emplace(element.identity(), simNode(processIdentifier, std::move(attributes), hash));
  return element;
}

void SimAccessibility::removeElement(AccessibilityElement element) {
  std::lock_guard guard(lock_);
  if (element != systemWide_) {
    nodes_.erase(element.identity());
  }
}

void SimAccessibility::setAttribute(AccessibilityElement element, std::string name,
                                    AccessibilityValue value) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->attributes.insert_or_assign(std::move(name), std::move(value));
  }
}

void SimAccessibility::removeAttribute(AccessibilityElement element, std::string_view name) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    if (auto value = found->attributes.find(name); value != found->attributes.end()) {
      found->attributes.erase(value);
    }
  }
}

void SimAccessibility::changeAttributeAfterReads(AccessibilityElement element, std::string name,
                                                 AccessibilityValue value, int reads) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    if (reads <= 0) {
      found->attributes.insert_or_assign(std::move(name), std::move(value));
      return;
    }
    found->pendingChanges.insert_or_assign(std::move(name), std::pair(reads, std::move(value)));
  }
}

void SimAccessibility::setActions(AccessibilityElement element, std::vector<std::string> actions) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->actions = std::move(actions);
  }
}

void SimAccessibility::whenPerformed(AccessibilityElement element, std::string action,
                                     std::function<void()> reaction) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->reactions.insert_or_assign(std::move(action), std::move(reaction));
  }
}

void SimAccessibility::moveElements(const std::vector<AccessibilityElement>& elements, double dx,
                                    double dy) {
  std::lock_guard guard(lock_);
  for (AccessibilityElement element : elements) {
    Node* found = node(element);
    if (found == nullptr) {
      continue;
    }
    if (auto position = found->attributes.find("AXPosition");
        position != found->attributes.end() && position->second.point()) {
      const AccessibilityPoint moved{position->second.point()->x + dx,
                                     position->second.point()->y + dy};
      position->second = AccessibilityValue{moved};
    }
  }
}

void SimAccessibility::focusOnlyOnPress(AccessibilityElement element) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->focusOnlyOnPress = true;
    if (std::ranges::find(found->actions, "AXPress") == found->actions.end()) {
      found->actions.emplace_back("AXPress");
    }
  }
}

void SimAccessibility::focus(AccessibilityElement element) {
  std::lock_guard guard(lock_);
  focusLocked(element);
}

void SimAccessibility::focusLocked(AccessibilityElement element) {
  Node* target = node(element);
  if (target == nullptr || !target->processIdentifier) {
    return;
  }
  const AccessibilityElement application = applicationElementLocked(*target->processIdentifier);
  Node& app = nodes_.at(application.identity());
  if (auto previous = app.attributes.find(kFocusedElement); previous != app.attributes.end()) {
    if (const AccessibilityElement* was = previous->second.element()) {
      if (Node* old = node(*was); old != nullptr && old->attributes.contains(kFocused)) {
        old->attributes.insert_or_assign(std::string(kFocused), AccessibilityValue{false});
      }
    }
  }
  app.attributes.insert_or_assign(std::string(kFocusedElement), AccessibilityValue{element});
  target->attributes.insert_or_assign(std::string(kFocused), AccessibilityValue{true});
  nodes_.at(systemWide_.identity())
      .attributes.insert_or_assign(std::string(kFocusedElement), AccessibilityValue{element});
}

void SimAccessibility::clearFocus() {
  std::lock_guard guard(lock_);
  Node& systemWide = nodes_.at(systemWide_.identity());
  if (auto value = systemWide.attributes.find(kFocusedElement);
      value != systemWide.attributes.end()) {
    systemWide.attributes.erase(value);
  }
}

void SimAccessibility::moveCaret(AccessibilityElement element, text::Utf16Range range) {
  std::vector<std::function<void()>> deliveries;
  {
    std::lock_guard guard(lock_);
    Node* found = node(element);
    if (found == nullptr) {
      return;
    }
    found->attributes.insert_or_assign(std::string(kSelectedTextRange), AccessibilityValue{range});
    deliveries = notificationsLocked(element, kSelectedTextRangeChanged);
  }
  for (auto& deliver : deliveries) {
    deliver();
  }
}

std::vector<std::function<void()>> SimAccessibility::notificationsLocked(
    AccessibilityElement element, std::string_view notification) {
  std::vector<std::function<void()>> deliveries;
  for (const Observer* observer : observers_) {
    if (auto delivery = observer->delivery(element, notification)) {
      deliveries.push_back(std::move(*delivery));
    }
  }
  return deliveries;
}

void SimAccessibility::failProcessIdentifier(AccessibilityElement element,
                                             AccessibilityError error) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->processIdentifierFailure = error;
  }
}

void SimAccessibility::failAttribute(AccessibilityElement element, std::string name,
                                     AccessibilityError error) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->failures.insert_or_assign(std::move(name), error);
  }
}

void SimAccessibility::failWrite(AccessibilityElement element, std::string name,
                                 AccessibilityError error) {
  std::lock_guard guard(lock_);
  if (Node* found = node(element)) {
    found->writeFailures.insert_or_assign(std::move(name), error);
  }
}

void SimAccessibility::failObserverCreation(std::optional<AccessibilityError> error) {
  std::lock_guard guard(lock_);
  observerCreationFailure_ = error;
}

void SimAccessibility::failObserverRegistration(std::optional<AccessibilityError> error) {
  std::lock_guard guard(lock_);
  observerRegistrationFailure_ = error;
}

int SimAccessibility::readCount(AccessibilityElement element, std::string_view attribute) const {
  std::lock_guard guard(lock_);
  const Node* found = node(element);
  if (found == nullptr) {
    return 0;
  }
  auto count = found->reads.find(attribute);
  return count == found->reads.end() ? 0 : count->second;
}

int SimAccessibility::writeCount(AccessibilityElement element, std::string_view attribute) const {
  return static_cast<int>(writes(element, attribute).size());
}

int SimAccessibility::actionCount(AccessibilityElement element, std::string_view action) const {
  std::lock_guard guard(lock_);
  const Node* found = node(element);
  if (found == nullptr) {
    return 0;
  }
  auto count = found->performed.find(action);
  return count == found->performed.end() ? 0 : count->second;
}

std::vector<AccessibilityValue> SimAccessibility::writes(AccessibilityElement element,
                                                         std::string_view attribute) const {
  std::lock_guard guard(lock_);
  const Node* found = node(element);
  if (found == nullptr) {
    return {};
  }
  auto values = found->writes.find(attribute);
  return values == found->writes.end() ? std::vector<AccessibilityValue>{} : values->second;
}

int SimAccessibility::liveObserverCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(observers_.size());
}

int SimAccessibility::observersOf(AccessibilityElement element,
                                  std::string_view notification) const {
  std::lock_guard guard(lock_);
  return static_cast<int>(std::ranges::count_if(observers_, [&](const Observer* observer) {
    return observer->registered(element, notification);
  }));
}

SimAccessibility::Node* SimAccessibility::node(AccessibilityElement element) {
  auto found = nodes_.find(element.identity());
  return found == nodes_.end() ? nullptr : &found->second;
}

const SimAccessibility::Node* SimAccessibility::node(AccessibilityElement element) const {
  auto found = nodes_.find(element.identity());
  return found == nodes_.end() ? nullptr : &found->second;
}

}  // namespace lumaro::platform
