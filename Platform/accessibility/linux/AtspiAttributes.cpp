// The attribute table of the AT-SPI backend (AtspiAccessibility.h): what each attribute of an
// element, an application and the system-wide element reads as, what a write does, and the
// press. AT-SPI thread only.

#include "Platform/accessibility/linux/AtspiElements.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumaro::platform {

namespace {

using AttributeTarget = AtspiAccessibility::State::Target;
template <typename T>
using AttributeResult = AtspiAccessibility::State::Result<T>;
using OptionalValue = std::optional<AccessibilityValue>;

// An element holds at most this many children as "AXChildren"; a walk up to the window at most
// this many ancestors.
constexpr std::size_t kAtspiChildrenLimit = 2000;
constexpr int kAtspiAncestorLimit = 64;
constexpr int kAtspiHitTestDepthLimit = 64;

tl::unexpected<AccessibilityError> attributeFailure(std::int32_t code) {
  return tl::unexpected(AccessibilityError{code});
}

// A GError of libatspi, dropped when it goes.
class AtspiError {
 public:
  AtspiError() = default;
  ~AtspiError() { g_clear_error(&error_); }
  AtspiError(const AtspiError&) = delete;
  AtspiError& operator=(const AtspiError&) = delete;
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  // An application that went away is gone; anything else failed.
  AccessibilityError code() const {
    const bool gone = error_ != nullptr && error_->code == 0 &&
                      std::string_view(g_quark_to_string(error_->domain)) == "atspi_error";
    return {gone ? AccessibilityError::kInvalidElement : AccessibilityError::kFailure};
  }

 private:
  GError* error_ = nullptr;
};

// What a request that the application answered with `done` came to: the error of a failed
// message, `refused` when the application said no.
AttributeResult<void> answered(const AtspiError& error, gboolean done,
                               std::int32_t refused = AccessibilityError::kCannotComplete) {
  if (error) {
    return tl::unexpected(error.code());
  }
  return done != 0 ? AttributeResult<void>() : attributeFailure(refused);
}

// One of libatspi's interfaces of an element, dropped when it goes; null when it has none.
template <typename Interface>
struct AtspiInterface {
  explicit AtspiInterface(Interface* interface) : value(interface) {}
  ~AtspiInterface() {
    if (value != nullptr) {
      g_object_unref(value);
    }
  }
  AtspiInterface(const AtspiInterface&) = delete;
  AtspiInterface& operator=(const AtspiInterface&) = delete;
  Interface* value;
};

// A text libatspi handed over: none when empty.
OptionalValue ownedText(gchar* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  std::string value(text);
  g_free(text);
  if (value.empty()) {
    return std::nullopt;
  }
  return AccessibilityValue{std::move(value)};
}

AtspiRole atspiRoleOf(AtspiAccessible* object) {
  AtspiError error;
  return atspi_accessible_get_role(object, error.out());
}

bool isWindow(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

bool isTop(AtspiRole role) {
  return role == ATSPI_ROLE_APPLICATION || role == ATSPI_ROLE_DESKTOP_FRAME;
}

AccessibilityValue elementList(AtspiAccessibility::State& state,
                               const std::vector<AtspiRef>& objects) {
  std::vector<AccessibilityValue> elements(objects.size());
  for (std::size_t index = 0; index < objects.size(); ++index) {
    elements[index].value = state.intern(objects[index].get());
  }
  return AccessibilityValue{std::move(elements)};
}

// The field's whole text, and whether its toolkit counts UTF-16 units.
AttributeResult<std::string> fieldText(AtspiText* text) {
  AtspiError error;
  gchar* contents = atspi_text_get_text(text, 0, -1, error.out());
  if (error) {
    return tl::unexpected(error.code());
  }
  std::string value = contents != nullptr ? contents : "";
  g_free(contents);
  return value;
}

AttributeResult<OptionalValue> selectedRange(AtspiAccessibility::State& state,
                                             AtspiAccessible* object, AtspiText* text) {
  const auto contents = fieldText(text);
  if (!contents) {
    return tl::unexpected(contents.error());
  }
  AtspiError error;
  gint start = atspi_text_get_caret_offset(text, error.out());
  gint end = start;
  const gint selections = error ? 0 : atspi_text_get_n_selections(text, error.out());
  if (!error && selections > 0) {
    if (AtspiRange* range = atspi_text_get_selection(text, 0, error.out())) {
      start = std::min(range->start_offset, range->end_offset);
      end = std::max(range->start_offset, range->end_offset);
      g_free(range);
    }
  }
  if (error) {
    return tl::unexpected(error.code());
  }
  const bool utf16 = state.countsUtf16(object);
  const auto location = atspi::utf16Offset(*contents, start, utf16);
  const auto stop = atspi::utf16Offset(*contents, end, utf16);
  if (!location || !stop) {
    return attributeFailure(AccessibilityError::kFailure);
  }
  return OptionalValue(AccessibilityValue{text::Utf16Range{*location, *stop - *location}});
}

AttributeResult<OptionalValue> extents(AtspiAccessible* object, bool position) {
  AtspiInterface component(atspi_accessible_get_component_iface(object));
  if (component.value == nullptr) {
    return attributeFailure(AccessibilityError::kAttributeUnsupported);
  }
  AtspiError error;
  AtspiRect* rect =
      atspi_component_get_extents(component.value, ATSPI_COORD_TYPE_SCREEN, error.out());
  if (error || rect == nullptr) {
    return tl::unexpected(error.code());
  }
  const AccessibilityValue value =
      position ? AccessibilityValue{AccessibilityPoint{static_cast<double>(rect->x),
                                                       static_cast<double>(rect->y)}}
               : AccessibilityValue{AccessibilitySize{static_cast<double>(rect->width),
                                                      static_cast<double>(rect->height)}};
  g_free(rect);
  return OptionalValue(value);
}

// The element's parent, none at the top of the tree.
AttributeResult<std::optional<AtspiRef>> parentOf(AtspiAccessible* object) {
  AtspiError error;
  AtspiRef parent(atspi_accessible_get_parent(object, error.out()));
  if (error) {
    return tl::unexpected(error.code());
  }
  if (!parent || atspiRoleOf(parent.get()) == ATSPI_ROLE_DESKTOP_FRAME) {
    return std::optional<AtspiRef>();
  }
  return std::optional<AtspiRef>(std::move(parent));
}

AttributeResult<OptionalValue> windowOf(AtspiAccessibility::State& state, AtspiAccessible* object) {
  AtspiRef current = retainAtspi(object);
  for (int step = 0; step < kAtspiAncestorLimit && current; ++step) {
    const AtspiRole role = atspiRoleOf(current.get());
    if (isWindow(role)) {
      return OptionalValue(AccessibilityValue{state.intern(current.get())});
    }
    if (isTop(role)) {
      break;
    }
    auto parent = parentOf(current.get());
    if (!parent) {
      return tl::unexpected(parent.error());
    }
    current = parent->has_value() ? std::move(**parent) : nullptr;
  }
  return OptionalValue();
}

AttributeResult<OptionalValue> readNode(AtspiAccessibility::State& state, AtspiAccessible* object,
                                        std::string_view attribute) {
  const auto states = state.liveStates(object);
  if (!states) {
    return tl::unexpected(states.error());
  }
  const atspi::RoleTranslation role = atspi::translateRole(atspiRoleOf(object), *states);
  const auto flag = [&states](int which) {
    return OptionalValue(AccessibilityValue{atspi::hasState(*states, which)});
  };
  AtspiError error;
  if (attribute == "AXRole") {
    return OptionalValue(AccessibilityValue{std::string(role.role)});
  }
  if (attribute == "AXSubrole") {
    return role.subrole ? OptionalValue(AccessibilityValue{std::string(*role.subrole)})
                        : OptionalValue();
  }
  if (attribute == "AXTitle" || attribute == "AXDescription" || attribute == "AXIdentifier") {
    gchar* text = attribute == "AXTitle" ? atspi_accessible_get_name(object, error.out())
                  : attribute == "AXDescription"
                      ? atspi_accessible_get_description(object, error.out())
                      : atspi_accessible_get_accessible_id(object, error.out());
    if (error) {
      g_free(text);
      return tl::unexpected(error.code());
    }
    return ownedText(text);
  }
  if (attribute == "AXEnabled") {
    return flag(ATSPI_STATE_ENABLED);
  }
  if (attribute == "AXFocused") {
    return flag(ATSPI_STATE_FOCUSED);
  }
  if (attribute == "AXEditable") {
    return flag(ATSPI_STATE_EDITABLE);
  }
  if (attribute == "AXSelected") {
    return flag(ATSPI_STATE_SELECTED);
  }
  if (attribute == "AXMinimized") {
    return flag(ATSPI_STATE_ICONIFIED);
  }
  if (attribute == "AXProtectedContent") {
    return OptionalValue(AccessibilityValue{role.protectedContent});
  }
  if (attribute == "AXValue" || attribute == "AXSelectedTextRange") {
    AtspiInterface text(atspi_accessible_get_text_iface(object));
    // A password field's text is never read.
    if (text.value == nullptr || role.protectedContent) {
      return attributeFailure(AccessibilityError::kAttributeUnsupported);
    }
    if (attribute == "AXSelectedTextRange") {
      return selectedRange(state, object, text.value);
    }
    auto contents = fieldText(text.value);
    if (!contents) {
      return tl::unexpected(contents.error());
    }
    return OptionalValue(AccessibilityValue{std::move(*contents)});
  }
  if (attribute == "AXPosition" || attribute == "AXSize") {
    return extents(object, attribute == "AXPosition");
  }
  if (attribute == "AXParent") {
    auto parent = parentOf(object);
    if (!parent) {
      return tl::unexpected(parent.error());
    }
    return *parent ? OptionalValue(AccessibilityValue{state.intern((*parent)->get())})
                   : OptionalValue();
  }
  if (attribute == "AXChildren") {
    return OptionalValue(elementList(state, state.children(object, kAtspiChildrenLimit)));
  }
  if (attribute == "AXWindow") {
    return windowOf(state, object);
  }
  return attributeFailure(AccessibilityError::kAttributeUnsupported);
}

AttributeResult<OptionalValue> focusedValue(AtspiAccessibility::State& state,
                                            std::optional<std::int32_t> processIdentifier) {
  auto focused = state.focusedElement(processIdentifier);
  if (!focused) {
    return tl::unexpected(focused.error());
  }
  return *focused ? OptionalValue(AccessibilityValue{state.intern((*focused)->get())})
                  : OptionalValue();
}

AttributeResult<OptionalValue> readApplication(AtspiAccessibility::State& state,
                                               std::int32_t processIdentifier,
                                               std::string_view attribute) {
  if (attribute == "AXRole") {
    return OptionalValue(AccessibilityValue{std::string("AXApplication")});
  }
  constexpr std::array<std::string_view, 6> kApplicationAttributes = {
      "AXTitle",         "AXWindows",    "AXChildren",
      "AXFocusedWindow", "AXMainWindow", "AXFocusedUIElement"};
  if (std::ranges::find(kApplicationAttributes, attribute) == kApplicationAttributes.end()) {
    return attributeFailure(AccessibilityError::kAttributeUnsupported);
  }
  if (attribute == "AXFocusedUIElement") {
    return focusedValue(state, processIdentifier);
  }
  auto application = state.findApplication(processIdentifier);
  if (!application) {
    return tl::unexpected(application.error());
  }
  if (attribute == "AXTitle") {
    AtspiError error;
    gchar* name = atspi_accessible_get_name(application->get(), error.out());
    if (error) {
      g_free(name);
      return tl::unexpected(error.code());
    }
    return ownedText(name);
  }
  if (attribute == "AXWindows" || attribute == "AXChildren") {
    return OptionalValue(elementList(
        state, attribute == "AXWindows" ? state.windowsOf(application->get())
                                        : state.children(application->get(), kAtspiChildrenLimit)));
  }
  auto window = state.activeWindowOf(application->get());
  if (!window) {
    return tl::unexpected(window.error());
  }
  return *window ? OptionalValue(AccessibilityValue{state.intern((*window)->get())})
                 : OptionalValue();
}

AttributeResult<void> grabFocus(AtspiAccessible* object) {
  AtspiInterface component(atspi_accessible_get_component_iface(object));
  if (component.value == nullptr) {
    return attributeFailure(AccessibilityError::kAttributeUnsupported);
  }
  AtspiError error;
  const gboolean grabbed = atspi_component_grab_focus(component.value, error.out());
  return answered(error, grabbed);
}

AttributeResult<void> selectRange(AtspiAccessibility::State& state, AtspiAccessible* object,
                                  text::Utf16Range range) {
  AtspiInterface text(atspi_accessible_get_text_iface(object));
  if (text.value == nullptr) {
    return attributeFailure(AccessibilityError::kAttributeUnsupported);
  }
  const auto contents = fieldText(text.value);
  if (!contents) {
    return tl::unexpected(contents.error());
  }
  const bool utf16 = state.countsUtf16(object);
  // Toolkits ignore or clamp a range past the end; here it is refused.
  const auto start =
      range.length >= 0 ? atspi::toolkitOffset(*contents, range.location, utf16) : std::nullopt;
  const auto end =
      start ? atspi::toolkitOffset(*contents, range.location + range.length, utf16) : std::nullopt;
  if (!start || !end) {
    return attributeFailure(AccessibilityError::kIllegalArgument);
  }
  AtspiError error;
  gboolean done = FALSE;
  if (*start == *end) {
    done = atspi_text_set_caret_offset(text.value, static_cast<gint>(*start), error.out());
  } else if (atspi_text_get_n_selections(text.value, error.out()) > 0 && !error) {
    done = atspi_text_set_selection(text.value, 0, static_cast<gint>(*start),
                                    static_cast<gint>(*end), error.out());
  } else if (!error) {
    done = atspi_text_add_selection(text.value, static_cast<gint>(*start), static_cast<gint>(*end),
                                    error.out());
  }
  return answered(error, done);
}

AttributeResult<void> writeNode(AtspiAccessibility::State& state, AtspiAccessible* object,
                                std::string_view attribute, const AccessibilityValue& value) {
  const auto states = state.liveStates(object);
  if (!states) {
    return tl::unexpected(states.error());
  }
  if (attribute == "AXFocused") {
    if (value.boolean() == nullptr || !*value.boolean()) {
      return attributeFailure(AccessibilityError::kIllegalArgument);
    }
    return grabFocus(object);
  }
  if (attribute == "AXSelectedTextRange") {
    if (value.range() == nullptr) {
      return attributeFailure(AccessibilityError::kIllegalArgument);
    }
    return selectRange(state, object, *value.range());
  }
  if (attribute == "AXValue") {
    AtspiInterface editable(atspi_accessible_get_editable_text_iface(object));
    if (editable.value == nullptr) {
      return attributeFailure(AccessibilityError::kAttributeUnsupported);
    }
    if (value.text() == nullptr) {
      return attributeFailure(AccessibilityError::kIllegalArgument);
    }
    AtspiError error;
    const gboolean set =
        atspi_editable_text_set_text_contents(editable.value, value.text()->c_str(), error.out());
    return answered(error, set, AccessibilityError::kFailure);
  }
  return attributeFailure(AccessibilityError::kAttributeUnsupported);
}

// The index of the element's press, click or activate action; kNoPressAction without one.
constexpr gint kNoPressAction = -1;
AttributeResult<gint> pressIndex(AtspiAccessible* object) {
  AtspiInterface action(atspi_accessible_get_action_iface(object));
  if (action.value == nullptr) {
    return kNoPressAction;
  }
  AtspiError error;
  const gint count = atspi_action_get_n_actions(action.value, error.out());
  if (error) {
    return tl::unexpected(error.code());
  }
  for (gint index = 0; index < count; ++index) {
    gchar* name = atspi_action_get_action_name(action.value, index, error.out());
    const bool press = name != nullptr && atspi::isPressAction(name);
    g_free(name);
    if (error) {
      return tl::unexpected(error.code());
    }
    if (press) {
      return index;
    }
  }
  return kNoPressAction;
}

}  // namespace

AttributeResult<OptionalValue> AtspiAccessibility::State::read(const Target& target,
                                                               std::string_view attribute) {
  switch (target.kind) {
    case Target::Kind::systemWide:
      if (attribute == "AXFocusedUIElement") {
        return focusedValue(*this, std::nullopt);
      }
      return attributeFailure(AccessibilityError::kAttributeUnsupported);
    case Target::Kind::application:
      return readApplication(*this, target.processIdentifier, attribute);
    case Target::Kind::node:
      return readNode(*this, target.object, attribute);
  }
  return attributeFailure(AccessibilityError::kFailure);
}

AttributeResult<void> AtspiAccessibility::State::write(const Target& target,
                                                       std::string_view attribute,
                                                       const AccessibilityValue& value) {
  switch (target.kind) {
    case Target::Kind::systemWide:
      return attributeFailure(AccessibilityError::kAttributeUnsupported);
    case Target::Kind::application: {
      if (attribute != "AXFocusedUIElement") {
        return attributeFailure(AccessibilityError::kAttributeUnsupported);
      }
      if (value.element() == nullptr) {
        return attributeFailure(AccessibilityError::kIllegalArgument);
      }
      const auto focused = resolve(*value.element());
      if (!focused || focused->kind != Target::Kind::node) {
        return attributeFailure(AccessibilityError::kIllegalArgument);
      }
      const auto process = processOf(focused->object);
      if (!process || *process != target.processIdentifier) {
        return attributeFailure(AccessibilityError::kIllegalArgument);
      }
      const auto states = liveStates(focused->object);
      if (!states) {
        return tl::unexpected(states.error());
      }
      return grabFocus(focused->object);
    }
    case Target::Kind::node:
      return writeNode(*this, target.object, attribute, value);
  }
  return attributeFailure(AccessibilityError::kFailure);
}

AttributeResult<std::vector<std::string>> AtspiAccessibility::State::actions(const Target& target) {
  if (target.kind != Target::Kind::node) {
    return std::vector<std::string>();
  }
  const auto states = liveStates(target.object);
  if (!states) {
    return tl::unexpected(states.error());
  }
  const auto press = pressIndex(target.object);
  if (!press) {
    return tl::unexpected(press.error());
  }
  return *press != kNoPressAction ? std::vector<std::string>{"AXPress"}
                                  : std::vector<std::string>();
}

AttributeResult<void> AtspiAccessibility::State::perform(const Target& target,
                                                         std::string_view action) {
  if (target.kind != Target::Kind::node || action != "AXPress") {
    return attributeFailure(AccessibilityError::kActionUnsupported);
  }
  const auto states = liveStates(target.object);
  if (!states) {
    return tl::unexpected(states.error());
  }
  const auto press = pressIndex(target.object);
  if (!press) {
    return tl::unexpected(press.error());
  }
  if (*press == kNoPressAction) {
    return attributeFailure(AccessibilityError::kActionUnsupported);
  }
  AtspiInterface interface(atspi_accessible_get_action_iface(target.object));
  AtspiError error;
  const gboolean done = atspi_action_do_action(interface.value, *press, error.out());
  return answered(error, done);
}

AttributeResult<AccessibilityElement> AtspiAccessibility::State::hitTest(const Target& target,
                                                                         AccessibilityPoint point) {
  std::vector<AtspiRef> windows;
  if (target.kind == Target::Kind::application) {
    auto application = findApplication(target.processIdentifier);
    if (!application) {
      return tl::unexpected(application.error());
    }
    windows = windowsOf(application->get());
  } else if (target.kind == Target::Kind::systemWide) {
    // The active window lies above the others.
    auto active = activeWindow();
    if (!active) {
      return tl::unexpected(active.error());
    }
    if (*active) {
      windows.push_back(std::move(**active));
    }
    for (AtspiRef& application : applications()) {
      for (AtspiRef& window : windowsOf(application.get())) {
        windows.push_back(std::move(window));
      }
    }
  } else {
    return attributeFailure(AccessibilityError::kInvalidElement);
  }
  const auto x = static_cast<gint>(point.x);
  const auto y = static_cast<gint>(point.y);
  for (const AtspiRef& window : windows) {
    if (pastDeadline()) {
      return attributeFailure(AccessibilityError::kCannotComplete);
    }
    AtspiInterface component(atspi_accessible_get_component_iface(window.get()));
    AtspiError error;
    if (component.value == nullptr ||
        atspi_component_contains(component.value, x, y, ATSPI_COORD_TYPE_SCREEN, error.out()) ==
            0) {
      continue;
    }
    // The deepest element there.
    AtspiRef deepest = retainAtspi(window.get());
    for (int depth = 0; depth < kAtspiHitTestDepthLimit; ++depth) {
      AtspiInterface inner(atspi_accessible_get_component_iface(deepest.get()));
      if (inner.value == nullptr) {
        break;
      }
      AtspiError missing;
      AtspiRef child(atspi_component_get_accessible_at_point(
          inner.value, x, y, ATSPI_COORD_TYPE_SCREEN, missing.out()));
      if (!child || child.get() == deepest.get()) {
        break;
      }
      deepest = std::move(child);
    }
    return intern(deepest.get());
  }
  return attributeFailure(AccessibilityError::kNoValue);
}

}  // namespace lumaro::platform
