#include "Platform/accessibility/sim/SimAccessibility.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro::platform {
namespace {

using Value = std::optional<AccessibilityValue>;

AccessibilityValue text(std::string value) {
  return {std::move(value)};
}

TEST(SimAccessibility, ReadsTypedAttributesOfScriptedElementsByName) {
  SimAccessibility accessibility;
  const AccessibilityElement field = accessibility.addElement(
      200, {{"AXRole", text("AXTextField")}, {"AXSelectedTextRange", {text::Utf16Range{2, 3}}}});
  const AccessibilityElement window = accessibility.addElement(200);
  accessibility.setAttribute(window, "AXChildren", {std::vector{AccessibilityValue{field}}});
  accessibility.setAttribute(window, "AXMain", {true});
  accessibility.setAttribute(window, "AXValue", {0.5});

  EXPECT_EQ(accessibility.attributeValue(field, "AXRole").value(), Value(text("AXTextField")));
  EXPECT_EQ(*accessibility.attributeValue(field, "AXSelectedTextRange").value()->range(),
            (text::Utf16Range{2, 3}));
  EXPECT_EQ(accessibility.attributeValue(window, "AXChildren").value(),
            Value(AccessibilityValue{std::vector{AccessibilityValue{field}}}));
  EXPECT_EQ(accessibility.attributeValue(window, "AXMain").value(),
            Value(AccessibilityValue{true}));
  EXPECT_EQ(accessibility.attributeValue(window, "AXValue").value(),
            Value(AccessibilityValue{0.5}));
  EXPECT_EQ(accessibility.attributeValue(field, "AXTitle").value(), Value());  // absent
  EXPECT_EQ(accessibility.processIdentifier(field), 200);

  accessibility.removeAttribute(field, "AXRole");
  EXPECT_EQ(accessibility.attributeValue(field, "AXRole").value(), Value());
}

TEST(SimAccessibility, HandlesAreEqualForOneElementAndHashedApart) {
  SimAccessibility accessibility;
  const AccessibilityElement first = accessibility.addElement(200);
  const AccessibilityElement second = accessibility.addElement(200);
  const AccessibilityElement copy = first;
  EXPECT_EQ(copy, first);
  EXPECT_EQ(copy.hash(), first.hash());
  EXPECT_NE(first, second);
  EXPECT_NE(first.hash(), second.hash());
  EXPECT_NE(first, accessibility.systemWideElement());
}

TEST(SimAccessibility, TheSystemWideElementNamesTheFocusedElement) {
  SimAccessibility accessibility;
  const AccessibilityElement systemWide = accessibility.systemWideElement();
  EXPECT_EQ(accessibility.attributeValue(systemWide, "AXFocusedUIElement").value(), Value());
  const AccessibilityElement field = accessibility.addElement(200);
  accessibility.focus(field);
  EXPECT_EQ(accessibility.attributeValue(systemWide, "AXFocusedUIElement").value(),
            Value(AccessibilityValue{field}));
  accessibility.clearFocus();
  EXPECT_EQ(accessibility.attributeValue(systemWide, "AXFocusedUIElement").value(), Value());
  EXPECT_FALSE(accessibility.processIdentifier(systemWide).has_value());
}

TEST(SimAccessibility, FailsReadsWhenUntrustedScriptedOrOfAGoneElement) {
  SimAccessibility accessibility;
  const AccessibilityElement field = accessibility.addElement(200, {{"AXRole", text("AXButton")}});
  EXPECT_TRUE(accessibility.isProcessTrusted());

  accessibility.setTrusted(false);
  EXPECT_FALSE(accessibility.isProcessTrusted());
  EXPECT_EQ(accessibility.attributeValue(field, "AXRole").error(),
            AccessibilityError{AccessibilityError::kNotTrusted});
  EXPECT_EQ(
      accessibility.attributeValue(accessibility.systemWideElement(), "AXFocusedUIElement").error(),
      AccessibilityError{AccessibilityError::kNotTrusted});
  accessibility.setTrusted(true);

  accessibility.failAttribute(field, "AXRole");
  EXPECT_EQ(accessibility.attributeValue(field, "AXRole").error(),
            AccessibilityError{AccessibilityError::kCannotComplete});
  EXPECT_TRUE(accessibility.attributeValue(field, "AXTitle").has_value());
  accessibility.failProcessIdentifier(field, {-25201});
  EXPECT_EQ(accessibility.processIdentifier(field).error(), AccessibilityError{-25201});

  accessibility.removeElement(field);
  EXPECT_EQ(accessibility.attributeValue(field, "AXTitle").error(),
            AccessibilityError{AccessibilityError::kInvalidElement});
  EXPECT_EQ(accessibility.processIdentifier(field).error(),
            AccessibilityError{AccessibilityError::kInvalidElement});
}

}  // namespace
}  // namespace lumaro::platform
