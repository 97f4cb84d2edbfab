#include "Platform/accessibility/sim/SimAccessibility.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

TEST(SimAccessibility, WritesMoveTheFocusUnlessOnlyAPressDoes) {
  SimAccessibility accessibility;
  const AccessibilityElement application = accessibility.applicationElement(300);
  EXPECT_EQ(accessibility.applicationElement(300), application);
  EXPECT_EQ(accessibility.processIdentifier(application), 300);
  const AccessibilityElement first = accessibility.addElement(300);
  const AccessibilityElement second = accessibility.addElement(300);

  ASSERT_TRUE(accessibility.setAttributeValue(first, "AXFocused", {true}));
  EXPECT_EQ(accessibility.attributeValue(application, "AXFocusedUIElement").value(),
            Value(AccessibilityValue{first}));
  ASSERT_TRUE(accessibility.setAttributeValue(application, "AXFocusedUIElement", {second}));
  EXPECT_EQ(accessibility.attributeValue(first, "AXFocused").value(),
            Value(AccessibilityValue{false}));
  EXPECT_EQ(
      accessibility.attributeValue(accessibility.systemWideElement(), "AXFocusedUIElement").value(),
      Value(AccessibilityValue{second}));

  const AccessibilityElement pressOnly = accessibility.addElement(300);
  accessibility.focusOnlyOnPress(pressOnly);
  ASSERT_TRUE(accessibility.setAttributeValue(pressOnly, "AXFocused", {true}));
  EXPECT_EQ(accessibility.attributeValue(application, "AXFocusedUIElement").value(),
            Value(AccessibilityValue{second}));
  EXPECT_EQ(accessibility.actionNames(pressOnly).value(), std::vector<std::string>{"AXPress"});
  ASSERT_TRUE(accessibility.performAction(pressOnly, "AXPress"));
  EXPECT_EQ(accessibility.attributeValue(application, "AXFocusedUIElement").value(),
            Value(AccessibilityValue{pressOnly}));
  EXPECT_EQ(accessibility.performAction(first, "AXPress").error(),
            AccessibilityError{SimAccessibility::kActionUnsupported});
  EXPECT_EQ(accessibility.actionCount(first, "AXPress"), 1);

  accessibility.failWrite(application, "AXManualAccessibility",
                          {AccessibilityError::kAttributeUnsupported});
  EXPECT_EQ(accessibility.setAttributeValue(application, "AXManualAccessibility", {true}).error(),
            AccessibilityError{AccessibilityError::kAttributeUnsupported});
  EXPECT_EQ(accessibility.writeCount(application, "AXManualAccessibility"), 1);
  ASSERT_TRUE(accessibility.setAttributeValue(first, "AXValue", {text("hello")}));
  EXPECT_EQ(accessibility.attributeValue(first, "AXValue").value(), Value(text("hello")));
  accessibility.setTrusted(false);
  EXPECT_FALSE(accessibility.setAttributeValue(first, "AXValue", {text("x")}));
  EXPECT_FALSE(accessibility.performAction(pressOnly, "AXPress"));
}

TEST(SimAccessibility, FindsTheSmallestElementAtAPositionAndLetsHashesCollide) {
  SimAccessibility accessibility;
  const AccessibilityElement application = accessibility.applicationElement(300);
  const AccessibilityElement window = accessibility.addElement(
      300, {{"AXPosition", {AccessibilityPoint{0, 0}}}, {"AXSize", {AccessibilitySize{800, 600}}}});
  const AccessibilityElement button = accessibility.addElement(
      300, {{"AXPosition", {AccessibilityPoint{10, 10}}}, {"AXSize", {AccessibilitySize{50, 20}}}});
  accessibility.addElement(
      301, {{"AXPosition", {AccessibilityPoint{0, 0}}}, {"AXSize", {AccessibilitySize{5, 5}}}});
  EXPECT_EQ(accessibility.elementAtPosition(application, {20, 15}).value(), button);
  EXPECT_EQ(accessibility.elementAtPosition(application, {2, 2}).value(), window);
  EXPECT_FALSE(accessibility.elementAtPosition(application, {900, 2}).has_value());
  // The system-wide element finds whichever process is there.
  const AccessibilityElement systemWide = accessibility.systemWideElement();
  EXPECT_EQ(
      accessibility.processIdentifier(accessibility.elementAtPosition(systemWide, {2, 2}).value()),
      301);
  EXPECT_EQ(accessibility.elementAtPosition(systemWide, {20, 15}).value(), button);
  // Content that scrolls moves on the screen.
  accessibility.moveElements({button}, 0, 100);
  EXPECT_EQ(accessibility.elementAtPosition(application, {20, 15}).value(), window);
  EXPECT_EQ(accessibility.elementAtPosition(application, {20, 115}).value(), button);

  const AccessibilityElement twin = accessibility.addElementHashedLike(button, 300);
  EXPECT_EQ(twin.hash(), button.hash());
  EXPECT_NE(twin, button);
}

TEST(SimAccessibility, AnAttributeChangesAfterTheToldNumberOfReads) {
  SimAccessibility accessibility;
  const AccessibilityElement area =
      accessibility.addElement(300, {{"AXRole", text("AXScrollArea")}});
  accessibility.changeAttributeAfterReads(area, "AXRole", text("AXGroup"), 2);
  EXPECT_EQ(accessibility.attributeValue(area, "AXRole").value(), Value(text("AXScrollArea")));
  EXPECT_EQ(accessibility.attributeValue(area, "AXRole").value(), Value(text("AXScrollArea")));
  EXPECT_EQ(accessibility.attributeValue(area, "AXRole").value(), Value(text("AXGroup")));
  EXPECT_EQ(accessibility.attributeValue(area, "AXRole").value(), Value(text("AXGroup")));
}

TEST(SimAccessibility, ReactionsRunAfterTheActionSucceededOutsideTheLock) {
  SimAccessibility accessibility;
  const AccessibilityElement area = accessibility.addElement(300);
  int reactions = 0;
  accessibility.whenPerformed(area, "AXScrollDownByPage", [&] {
    // Calls back into the desktop, as an application that scrolls does.
    accessibility.setAttribute(area, "AXValue", AccessibilityValue{std::string("moved")});
    ++reactions;
  });
  EXPECT_FALSE(accessibility.performAction(area, "AXScrollDownByPage"));
  EXPECT_EQ(reactions, 0) << "an action the element does not offer fails without reacting";
  accessibility.setActions(area, {"AXScrollDownByPage"});
  EXPECT_TRUE(accessibility.performAction(area, "AXScrollDownByPage"));
  EXPECT_EQ(reactions, 1);
  EXPECT_EQ(accessibility.attributeValue(area, "AXValue").value(), Value(text("moved")));
}

TEST(SimAccessibility, ObserversDeliverOnlyWhenScheduledAndRegistered) {
  SimAccessibility accessibility;
  const AccessibilityElement field = accessibility.addElement(300);
  std::vector<std::string> seen;
  std::vector<std::function<void()>> loop;  // the scheduled loop, run by hand
  auto observer =
      accessibility
          .createObserver(
              300, [&seen](AccessibilityElement, const std::string& name) { seen.push_back(name); })
          .value();
  ASSERT_TRUE(observer->addNotification(field, "AXSelectedTextRangeChanged"));
  accessibility.moveCaret(field, {1, 0});  // not scheduled yet
  observer->scheduleOn([&loop](std::function<void()> work) { loop.push_back(std::move(work)); });
  accessibility.moveCaret(field, {2, 0});
  ASSERT_TRUE(
      accessibility.setAttributeValue(field, "AXSelectedTextRange", {text::Utf16Range{3, 0}}));
  EXPECT_TRUE(seen.empty());  // delivered on the loop, not in the call
  for (auto& work : loop) {
    work();
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"AXSelectedTextRangeChanged", "AXSelectedTextRangeChanged"}));
  EXPECT_EQ(accessibility.observersOf(field, "AXSelectedTextRangeChanged"), 1);
  ASSERT_TRUE(observer->removeNotification(field, "AXSelectedTextRangeChanged"));
  EXPECT_FALSE(observer->removeNotification(field, "AXSelectedTextRangeChanged"));
  EXPECT_EQ(accessibility.liveObserverCount(), 1);
  observer.reset();
  EXPECT_EQ(accessibility.liveObserverCount(), 0);

  accessibility.failObserverCreation(AccessibilityError{AccessibilityError::kCannotComplete});
  EXPECT_FALSE(accessibility.createObserver(300, {}).has_value());
  accessibility.failObserverCreation(std::nullopt);
  accessibility.failObserverRegistration(AccessibilityError{AccessibilityError::kFailure});
  EXPECT_FALSE(accessibility.createObserver(300, {}).value()->addNotification(field, "X"));
}

}  // namespace
}  // namespace lumaro::platform
