#include "Kestrune/keyboard_output/AccessibilityReaders.h"

#include <algorithm>

#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityValue;

std::optional<AccessibilityValue> readerValue(const Accessibility& ax, AccessibilityElement element,
                                              std::string_view attribute) {
  auto value = ax.attributeValue(element, attribute);
  return value ? *value : std::nullopt;
}

constexpr std::array<std::string_view, 5> kReaderSemanticAttributes = {
    "AXIdentifier", "AXTitle", "AXDescription", "AXHelp", "AXPlaceholderValue"};

}  // namespace

std::string axString(const Accessibility& ax, AccessibilityElement element,
                     std::string_view attribute) {
  auto value = readerValue(ax, element, attribute);
  return value && value->text() ? *value->text() : std::string();
}

std::optional<bool> axBool(const Accessibility& ax, AccessibilityElement element,
                           std::string_view attribute) {
  auto value = readerValue(ax, element, attribute);
  if (value && value->boolean()) {
    return *value->boolean();
  }
  return std::nullopt;
}

std::optional<AccessibilityElement> axElement(const Accessibility& ax, AccessibilityElement element,
                                              std::string_view attribute) {
  auto value = readerValue(ax, element, attribute);
  if (value && value->element()) {
    return *value->element();
  }
  return std::nullopt;
}

std::vector<AccessibilityElement> axElements(const Accessibility& ax, AccessibilityElement element,
                                             std::string_view attribute) {
  std::vector<AccessibilityElement> elements;
  auto value = readerValue(ax, element, attribute);
  if (value && value->array()) {
    for (const AccessibilityValue& item : *value->array()) {
      if (item.element()) {
        elements.push_back(*item.element());
      }
    }
  }
  return elements;
}

std::optional<AccessibilityRect> axFrame(const Accessibility& ax, AccessibilityElement element) {
  auto position = readerValue(ax, element, "AXPosition");
  auto size = readerValue(ax, element, "AXSize");
  if (!position || !size || !position->point() || !size->size()) {
    return std::nullopt;
  }
  return AccessibilityRect{position->point()->x, position->point()->y, size->size()->width,
                           size->size()->height};
}

std::vector<AccessibilityElement> applicationWindows(const Accessibility& ax,
                                                     AccessibilityElement application) {
  std::vector<AccessibilityElement> windows;
  auto add = [&windows](AccessibilityElement window) {
    if (std::ranges::find(windows, window) == windows.end()) {
      windows.push_back(window);
    }
  };
  if (auto focused = axElement(ax, application, "AXFocusedWindow")) {
    add(*focused);
  }
  if (auto main = axElement(ax, application, "AXMainWindow")) {
    add(*main);
  }
  for (AccessibilityElement window : axElements(ax, application, "AXWindows")) {
    add(window);
  }
  return windows;
}

std::string axSemanticText(const Accessibility& ax, AccessibilityElement element) {
  std::string joined;
  for (std::string_view attribute : kReaderSemanticAttributes) {
    const std::string value = axString(ax, element, attribute);
    if (!value.empty()) {
      if (!joined.empty()) {
        joined += ' ';
      }
      joined += value;
    }
  }
  return joined;
}

bool containsSensitiveAccessibilityTerms(std::string_view text) {
  const std::string lowered = lumaro::platform::text::lowercased(text);
  return std::ranges::any_of(kSensitiveAccessibilityTerms, [&lowered](std::string_view term) {
    return lowered.find(term) != std::string::npos;
  });
}

std::string lastCharacters(std::string_view text, std::size_t count) {
  const auto characters = lumaro::platform::text::characters(text);
  if (characters.size() <= count) {
    return std::string(text);
  }
  const char* start = characters[characters.size() - count].data();
  return std::string(start, text.data() + text.size());
}

}  // namespace kestrune
