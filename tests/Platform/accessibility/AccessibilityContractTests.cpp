// One contract for every backend of the accessibility family, read through an editor: a window
// "Editor" holding a text area "Notes" (its caret at the end, the keyboard focus in it), a text
// field "Title", a password field and a button that counts its presses. The simulated backend
// holds a scripted copy of it; the AT-SPI backend reads the tests' Qt editor
// (tests/support/atspi/views/atspi_editor.cpp) on the run's private X server and session bus.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/accessibility/linux/AtspiAccessibility.h"
#include "Platform/accessibility/linux/AtspiBus.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/text/Utf16.h"
#include "Platform/workspace/linux/AtspiDesktopWindows.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/atspi/AtspiTestSession.h"
#include "tests/support/atspi/EditorStandIn.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;
using text::Utf16Range;

// The editor's elements as one backend names them.
struct EditorElements {
  std::int32_t process = 0;
  AccessibilityElement application;
  AccessibilityElement window;
  AccessibilityElement notes;
  AccessibilityElement title;
  AccessibilityElement password;
  AccessibilityElement button;
};

constexpr const char* kNotesText = "Shopping list: ";

// The error of a call; none when it succeeded.
template <typename T>
std::optional<AccessibilityError> failureOf(const Expected<T, AccessibilityError>& result) {
  return result ? std::nullopt : std::optional<AccessibilityError>(result.error());
}

std::optional<AccessibilityError> failure(std::int32_t code) {
  return AccessibilityError{code};
}

class SimEditorBackend {
 public:
  static constexpr std::int32_t kProcess = 4310;

  std::optional<std::string> unavailable() const { return std::nullopt; }

  std::optional<std::string> start(const std::string& notes) {
    const auto text = [](std::string value) { return AccessibilityValue{std::move(value)}; };
    const auto end = static_cast<std::int64_t>(text::utf16Length(notes));
    EditorElements& e = elements_;
    e.process = kProcess;
    e.application = sim_.applicationElement(kProcess);
    e.window = sim_.addElement(kProcess, {{"AXRole", text("AXWindow")},
                                          {"AXSubrole", text("AXStandardWindow")},
                                          {"AXTitle", text("Editor")},
                                          {"AXPosition", {AccessibilityPoint{0, 0}}},
                                          {"AXSize", {AccessibilitySize{480, 360}}}});
    const auto field = [&](const char* role, const char* title, double top,
                           SimAccessibility::Attributes more) {
      SimAccessibility::Attributes attributes{{"AXRole", text(role)},
                                              {"AXTitle", text(title)},
                                              {"AXParent", {e.window}},
                                              {"AXWindow", {e.window}},
                                              {"AXEnabled", {true}},
                                              {"AXPosition", {AccessibilityPoint{10, top}}},
                                              {"AXSize", {AccessibilitySize{460, 60}}}};
      attributes.merge(more);
      return sim_.addElement(kProcess, std::move(attributes));
    };
    e.notes = field("AXTextArea", "Notes", 10,
                    {{"AXValue", text(notes)}, {"AXSelectedTextRange", {Utf16Range{end, 0}}}});
    e.title = field("AXTextField", "Title", 80,
                    {{"AXValue", text("")}, {"AXSelectedTextRange", {Utf16Range{0, 0}}}});
    e.password = field("AXTextField", "Password", 150,
                       {{"AXSubrole", text("AXSecureTextField")}, {"AXProtectedContent", {true}}});
    e.button = field("AXButton", "Presses: 0", 220, {});
    sim_.setActions(e.button, {"AXPress"});
    sim_.whenPerformed(e.button, "AXPress", [this, presses = 0]() mutable {
      sim_.setAttribute(elements_.button, "AXTitle",
                        AccessibilityValue{"Presses: " + std::to_string(++presses)});
    });
    std::vector<AccessibilityValue> children;
    for (const auto child : {e.notes, e.title, e.password, e.button}) {
      children.push_back({child});
    }
    sim_.setAttribute(e.window, "AXChildren", {children});
    sim_.setAttribute(e.application, "AXWindows", {std::vector<AccessibilityValue>{{e.window}}});
    sim_.setAttribute(e.application, "AXFocusedWindow", {e.window});
    sim_.setAttribute(e.application, "AXMainWindow", {e.window});
    sim_.focus(e.notes);
    return std::nullopt;
  }

  Accessibility& accessibility() { return sim_; }
  const EditorElements& elements() const { return elements_; }

  // The editor ends: none of its elements is there any more.
  void quit() {
    for (const auto element : {elements_.window, elements_.notes, elements_.title,
                               elements_.password, elements_.button}) {
      sim_.removeElement(element);
    }
  }
  // The editor stops answering.
  void freeze() {
    for (const char* attribute : {"AXValue", "AXRole", "AXSelectedTextRange"}) {
      sim_.failAttribute(elements_.notes, attribute);
    }
  }
  void thaw() {}

 private:
  SimAccessibility sim_;
  EditorElements elements_;
};

class AtspiEditorBackend {
 public:
  std::optional<std::string> unavailable() const {
    return session_.available() ? std::nullopt : std::optional<std::string>(session_.skipReason());
  }

  std::optional<std::string> start(const std::string& notes) {
    bus_ =
        std::make_unique<AtspiBus>(AtspiBus::Options{.sessionBusAddress = session_.sessionBus()});
    accessibility_ = std::make_unique<AtspiAccessibility>(*bus_);
    // Toolkits expose their widgets once accessibility is on.
    accessibility_->isProcessTrustedWithPrompt();
    if (!test::eventually([this] { return accessibility_->isProcessTrusted(); }, 5s)) {
      return std::string("accessibility did not come on");
    }
    editor_ = std::make_unique<test::EditorStandIn>(
        session_.editorProgram(), test::EditorStandIn::Setup{.notes = notes, .phrase = {}});
    if (!editor_->started()) {
      return std::string("the editor did not start");
    }
    EditorElements& e = elements_;
    e.process = editor_->processIdentifier();
    e.application = accessibility_->applicationElement(e.process);
    // Its window shows on the bus once the toolkit has registered it.
    const bool shown = test::eventually(
        [&] {
          const auto windows = accessibility_->attributeValue(e.application, "AXWindows");
          if (!windows || !*windows || !(*windows)->array() || (*windows)->array()->empty()) {
            return false;
          }
          e.window = *(*windows)->array()->front().element();
          return true;
        },
        10s);
    if (!shown) {
      return std::string("the editor's window did not show on the accessibility bus");
    }
    for (auto [slot, title] :
         {std::pair{&e.notes, "Notes"}, std::pair{&e.title, "Title"},
          std::pair{&e.password, "Password"}, std::pair{&e.button, "Presses: 0"}}) {
      const auto found = test::findTitled(*accessibility_, e.window, title);
      if (!found) {
        return std::string("no element titled ") + title;
      }
      *slot = *found;
    }
    return std::nullopt;
  }

  Accessibility& accessibility() { return *accessibility_; }
  AtspiBus& bus() { return *bus_; }
  const EditorElements& elements() const { return elements_; }
  void quit() { editor_->quit(); }
  void freeze() { editor_->freeze(); }
  void thaw() { editor_->thaw(); }

  ~AtspiEditorBackend() {
    editor_.reset();
    accessibility_.reset();
    bus_.reset();
  }

 private:
  test::AtspiTestSession session_;
  std::unique_ptr<AtspiBus> bus_;
  std::unique_ptr<AtspiAccessibility> accessibility_;
  std::unique_ptr<test::EditorStandIn> editor_;
  EditorElements elements_;
};

// Notifications as an observer's loop would get them.
struct HeardNotifications {
  std::mutex mutex;
  std::vector<std::pair<AccessibilityElement, std::string>> heard;

  std::size_t count() {
    std::lock_guard lock(mutex);
    return heard.size();
  }
  std::vector<std::pair<AccessibilityElement, std::string>> snapshot() {
    std::lock_guard lock(mutex);
    return heard;
  }
};

template <typename Backend>
class AccessibilityContractTest : public testing::Test {
 protected:
  // Starts the editor with the text of its notes; false after skipping or failing the test.
  bool startEditor(const std::string& notes = kNotesText) {
    if (auto reason = backend_.unavailable()) {
      if (test::AtspiTestSession::underContinuousIntegration()) {
        ADD_FAILURE() << *reason;
      } else {
        skipped_ = *reason;
      }
      return false;
    }
    if (auto problem = backend_.start(notes)) {
      ADD_FAILURE() << *problem;
      return false;
    }
    return true;
  }

  Accessibility& ax() { return backend_.accessibility(); }
  const EditorElements& editor() const { return backend_.elements(); }

  std::optional<AccessibilityValue> read(AccessibilityElement element, const char* attribute) {
    const auto value = ax().attributeValue(element, attribute);
    return value ? *value : std::nullopt;
  }
  std::optional<std::string> text(AccessibilityElement element, const char* attribute) {
    const auto value = read(element, attribute);
    return value && value->text() ? std::optional<std::string>(*value->text()) : std::nullopt;
  }
  std::optional<AccessibilityElement> elementOf(AccessibilityElement element,
                                                const char* attribute) {
    const auto value = read(element, attribute);
    return value && value->element() ? std::optional(*value->element()) : std::nullopt;
  }
  std::optional<AccessibilityElement> focused() {
    return elementOf(ax().systemWideElement(), "AXFocusedUIElement");
  }

  Backend backend_;
  std::string skipped_;
};

#define LUMARO_START_EDITOR(...)           \
  do {                                     \
    if (!this->startEditor(__VA_ARGS__)) { \
      if (!this->skipped_.empty()) {       \
        GTEST_SKIP() << this->skipped_;    \
      }                                    \
      return;                              \
    }                                      \
  } while (false)

using AccessibilityBackends = testing::Types<SimEditorBackend, AtspiEditorBackend>;
TYPED_TEST_SUITE(AccessibilityContractTest, AccessibilityBackends);

TYPED_TEST(AccessibilityContractTest, theFocusedFieldIsTheNotesOfTheEditorsProcess) {
  LUMARO_START_EDITOR();
  const EditorElements& editor = this->editor();
  EXPECT_EQ(this->focused(), editor.notes);
  EXPECT_EQ(this->elementOf(editor.application, "AXFocusedUIElement"), editor.notes);
  EXPECT_EQ(this->ax().processIdentifier(editor.notes), editor.process);
  EXPECT_EQ(this->ax().processIdentifier(editor.application), editor.process);
  EXPECT_EQ(this->read(editor.notes, "AXFocused"), AccessibilityValue{true});
  EXPECT_EQ(this->read(editor.title, "AXFocused").value_or(AccessibilityValue{false}),
            AccessibilityValue{false});
  // The same element reads as the same handle, with the same hash, every time.
  const auto again = this->focused();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->hash(), editor.notes.hash());
}

TYPED_TEST(AccessibilityContractTest, eachElementHasItsRoleSubroleAndTitle) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  const struct {
    const char* name;
    AccessibilityElement element;
    const char* role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
  } cases[] = {
      {"application", e.application, "AXApplication", std::nullopt, std::nullopt},
      {"window", e.window, "AXWindow", "AXStandardWindow", "Editor"},
      {"notes", e.notes, "AXTextArea", std::nullopt, "Notes"},
      {"title", e.title, "AXTextField", std::nullopt, "Title"},
      {"password", e.password, "AXTextField", "AXSecureTextField", "Password"},
      {"button", e.button, "AXButton", std::nullopt, "Presses: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(this->text(c.element, "AXRole"), c.role);
    EXPECT_EQ(this->text(c.element, "AXSubrole"), c.subrole);
    if (c.title) {
      EXPECT_EQ(this->text(c.element, "AXTitle"), c.title);
    }
  }
  EXPECT_EQ(this->read(e.password, "AXProtectedContent"), AccessibilityValue{true});
  EXPECT_EQ(this->read(e.notes, "AXProtectedContent").value_or(AccessibilityValue{false}),
            AccessibilityValue{false});
  EXPECT_EQ(this->read(e.notes, "AXEnabled"), AccessibilityValue{true});
}

TYPED_TEST(AccessibilityContractTest, theNotesHoldTheirTextWithTheCaretAtTheEnd) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  EXPECT_EQ(this->text(e.notes, "AXValue"), kNotesText);
  EXPECT_EQ(this->read(e.notes, "AXSelectedTextRange"), (AccessibilityValue{Utf16Range{15, 0}}));
  // A password field's text is never read.
  EXPECT_EQ(this->text(e.password, "AXValue"), std::nullopt);
  // An attribute nothing gives.
  const auto help = this->ax().attributeValue(e.notes, "AXHelp");
  EXPECT_TRUE(!help || !*help);
}

TYPED_TEST(AccessibilityContractTest, anEmojiBeforeTheCaretCountsTwoUtf16Units) {
  const std::string notes = "Shop \xF0\x9F\x98\x80 list: ";
  LUMARO_START_EDITOR(notes);
  const EditorElements& e = this->editor();
  EXPECT_EQ(this->text(e.notes, "AXValue"), notes);
  EXPECT_EQ(this->read(e.notes, "AXSelectedTextRange"), (AccessibilityValue{Utf16Range{14, 0}}));
  // The range that covers the emoji, set and read back in UTF-16 units.
  ASSERT_TRUE(
      this->ax().setAttributeValue(e.notes, "AXSelectedTextRange", {Utf16Range{5, 2}}).has_value());
  EXPECT_EQ(this->read(e.notes, "AXSelectedTextRange"), (AccessibilityValue{Utf16Range{5, 2}}));
}

TYPED_TEST(AccessibilityContractTest, theEditorHasOneWindowThatHoldsItsFields) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  EXPECT_EQ(this->read(e.application, "AXWindows"),
            AccessibilityValue{std::vector<AccessibilityValue>{{e.window}}});
  EXPECT_EQ(this->elementOf(e.application, "AXFocusedWindow"), e.window);
  EXPECT_EQ(this->elementOf(e.application, "AXMainWindow"), e.window);
  EXPECT_EQ(this->elementOf(e.notes, "AXWindow"), e.window);
  // Up from the notes to the window, within a few parents.
  std::optional<AccessibilityElement> ancestor = e.notes;
  for (int step = 0; step < 6 && ancestor && *ancestor != e.window; ++step) {
    ancestor = this->elementOf(*ancestor, "AXParent");
  }
  EXPECT_EQ(ancestor, e.window);
  // The notes lie inside the window on the screen.
  const auto windowOrigin = this->read(e.window, "AXPosition");
  const auto windowSize = this->read(e.window, "AXSize");
  const auto origin = this->read(e.notes, "AXPosition");
  const auto size = this->read(e.notes, "AXSize");
  ASSERT_TRUE(windowOrigin && windowSize && origin && size);
  ASSERT_TRUE(windowOrigin->point() && windowSize->size() && origin->point() && size->size());
  EXPECT_GE(origin->point()->x, windowOrigin->point()->x);
  EXPECT_GE(origin->point()->y, windowOrigin->point()->y);
  EXPECT_GT(size->size()->width, 0);
  EXPECT_LE(origin->point()->x + size->size()->width,
            windowOrigin->point()->x + windowSize->size()->width);
}

TYPED_TEST(AccessibilityContractTest, aRangeIsSetAndReadBackAndOnePastTheEndIsRefused) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  for (const Utf16Range range : {Utf16Range{0, 8}, Utf16Range{3, 0}, Utf16Range{15, 0}}) {
    SCOPED_TRACE(range.location);
    ASSERT_TRUE(this->ax().setAttributeValue(e.notes, "AXSelectedTextRange", {range}).has_value());
    EXPECT_EQ(this->read(e.notes, "AXSelectedTextRange"), AccessibilityValue{range});
  }
  for (const Utf16Range range : {Utf16Range{10, 20}, Utf16Range{16, 0}, Utf16Range{-1, 2}}) {
    SCOPED_TRACE(range.location);
    EXPECT_EQ(failureOf(this->ax().setAttributeValue(e.notes, "AXSelectedTextRange", {range})),
              failure(AccessibilityError::kIllegalArgument));
  }
  EXPECT_EQ(this->read(e.notes, "AXSelectedTextRange"), (AccessibilityValue{Utf16Range{15, 0}}));
}

TYPED_TEST(AccessibilityContractTest, theFocusIsSetAndReadBack) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  ASSERT_TRUE(this->ax().setAttributeValue(e.title, "AXFocused", {true}).has_value());
  EXPECT_TRUE(test::eventually([&] { return this->focused() == e.title; }, 2s));
  EXPECT_EQ(this->read(e.notes, "AXFocused"), AccessibilityValue{false});
  ASSERT_TRUE(
      this->ax().setAttributeValue(e.application, "AXFocusedUIElement", {e.notes}).has_value());
  EXPECT_TRUE(test::eventually([&] { return this->focused() == e.notes; }, 2s));
}

TYPED_TEST(AccessibilityContractTest, aValueIsSetAndReadBack) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  ASSERT_TRUE(
      this->ax().setAttributeValue(e.title, "AXValue", {std::string("Groceries")}).has_value());
  EXPECT_EQ(this->text(e.title, "AXValue"), "Groceries");
}

TYPED_TEST(AccessibilityContractTest, theButtonIsPressed) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  const auto actions = this->ax().actionNames(e.button);
  ASSERT_TRUE(actions.has_value());
  EXPECT_EQ(*actions, std::vector<std::string>{"AXPress"});
  ASSERT_TRUE(this->ax().performAction(e.button, "AXPress").has_value());
  EXPECT_TRUE(
      test::eventually([&] { return this->text(e.button, "AXTitle") == "Presses: 1"; }, 2s));
  EXPECT_EQ(failureOf(this->ax().performAction(e.button, "AXRaise")),
            failure(AccessibilityError::kActionUnsupported));
  EXPECT_TRUE(this->ax().actionNames(e.notes).value_or(std::vector<std::string>{"?"}).empty());
}

TYPED_TEST(AccessibilityContractTest, anObserverHearsCaretMovesOfItsElementOnly) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  auto heard = std::make_shared<HeardNotifications>();
  auto created = this->ax().createObserver(
      e.process, [heard](AccessibilityElement element, const std::string& notification) {
        std::lock_guard lock(heard->mutex);
        heard->heard.emplace_back(element, notification);
      });
  ASSERT_TRUE(created.has_value());
  std::unique_ptr<AccessibilityObserver> observer = std::move(*created);
  ASSERT_TRUE(observer->addNotification(e.notes, "AXSelectedTextRangeChanged").has_value());
  observer->scheduleOn([](std::function<void()> deliver) { deliver(); });
  // An element of another process is refused.
  auto stranger =
      this->ax().createObserver(e.process + 1, [](AccessibilityElement, const std::string&) {});
  ASSERT_TRUE(stranger.has_value());
  EXPECT_EQ(failureOf((*stranger)->addNotification(e.notes, "AXSelectedTextRangeChanged")),
            failure(AccessibilityError::kInvalidElement));

  ASSERT_TRUE(
      this->ax().setAttributeValue(e.notes, "AXSelectedTextRange", {Utf16Range{2, 0}}).has_value());
  ASSERT_TRUE(test::eventually([&] { return heard->count() >= 1; }, 2s));
  for (const auto& [element, notification] : heard->snapshot()) {
    EXPECT_EQ(element, e.notes);
    EXPECT_EQ(notification, "AXSelectedTextRangeChanged");
  }
  // Once unscheduled, nothing more arrives: a second observer, still scheduled, hears the next
  // move, and by then the first would have heard it too.
  auto witnessed = std::make_shared<HeardNotifications>();
  auto witnessCreated = this->ax().createObserver(
      e.process, [witnessed](AccessibilityElement element, const std::string& notification) {
        std::lock_guard lock(witnessed->mutex);
        witnessed->heard.emplace_back(element, notification);
      });
  ASSERT_TRUE(witnessCreated.has_value());
  std::unique_ptr<AccessibilityObserver> witness = std::move(*witnessCreated);
  ASSERT_TRUE(witness->addNotification(e.notes, "AXSelectedTextRangeChanged").has_value());
  witness->scheduleOn([](std::function<void()> deliver) { deliver(); });
  observer->unschedule();
  const std::size_t before = heard->count();
  ASSERT_TRUE(
      this->ax().setAttributeValue(e.notes, "AXSelectedTextRange", {Utf16Range{4, 0}}).has_value());
  ASSERT_TRUE(test::eventually([&] { return witnessed->count() >= 1; }, 2s));
  EXPECT_EQ(heard->count(), before);
}

TYPED_TEST(AccessibilityContractTest, anElementOfAQuitEditorIsInvalid) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  this->backend_.quit();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(this->ax().attributeValue(e.notes, "AXValue")),
            failure(AccessibilityError::kInvalidElement));
  EXPECT_EQ(failureOf(this->ax().processIdentifier(e.notes)),
            failure(AccessibilityError::kInvalidElement));
  EXPECT_EQ(failureOf(this->ax().setAttributeValue(e.notes, "AXFocused", {true})),
            failure(AccessibilityError::kInvalidElement));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // A handle that names nothing.
  EXPECT_EQ(failureOf(this->ax().attributeValue(AccessibilityElement(987654321, 1), "AXRole")),
            failure(AccessibilityError::kInvalidElement));
}

TYPED_TEST(AccessibilityContractTest, aFrozenEditorAnswersCannotCompleteWithinTheBound) {
  LUMARO_START_EDITOR();
  const EditorElements& e = this->editor();
  this->backend_.freeze();
  for (const char* attribute : {"AXValue", "AXRole"}) {
    SCOPED_TRACE(attribute);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(this->ax().attributeValue(e.notes, attribute)),
              failure(AccessibilityError::kCannotComplete));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  }
  this->backend_.thaw();
}

// ---- What only the AT-SPI backend has: the accessibility bus's own answers ----

class AtspiAccessibilityTest : public AccessibilityContractTest<AtspiEditorBackend> {};

TEST_F(AtspiAccessibilityTest, accessibilityIsOnOnceAskedAndTheProcessTrusted) {
  LUMARO_START_EDITOR();
  // The editor was started after the prompt turned accessibility on.
  EXPECT_TRUE(ax().isProcessTrusted());
  EXPECT_TRUE(ax().isProcessTrustedWithPrompt());
}

// Whether the process is trusted is read on the main queue (the settings window reads it as it
// is made): it is answered at once, and right, while the AT-SPI thread waits on a frozen
// application.
TEST_F(AtspiAccessibilityTest, trustIsAnsweredAtOnceWhileTheBusWaitsOnAFrozenEditor) {
  LUMARO_START_EDITOR();
  ASSERT_TRUE(test::eventually([this] { return ax().isProcessTrusted(); }, 3s));
  const EditorElements& e = editor();
  backend_.freeze();
  std::atomic<bool> reading = true;
  std::thread reader([this, &e, &reading] {
    for (int read = 0; read < 3; ++read) {
      (void)ax().attributeValue(e.notes, "AXValue");
    }
    reading = false;
  });
  bool alwaysTrusted = true;
  auto slowest = std::chrono::steady_clock::duration::zero();
  while (reading) {
    const auto started = std::chrono::steady_clock::now();
    alwaysTrusted = ax().isProcessTrusted() && alwaysTrusted;
    slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
    std::this_thread::sleep_for(5ms);
  }
  reader.join();
  backend_.thaw();
  EXPECT_TRUE(alwaysTrusted);
  EXPECT_LT(slowest, 250ms);
}

TEST_F(AtspiAccessibilityTest, anObserverHearsTheFocusAndTextChangesOfItsProcess) {
  LUMARO_START_EDITOR();
  const EditorElements& e = editor();
  auto heard = std::make_shared<HeardNotifications>();
  auto created = ax().createObserver(
      e.process, [heard](AccessibilityElement element, const std::string& name) {
        std::lock_guard lock(heard->mutex);
        heard->heard.emplace_back(element, name);
      });
  ASSERT_TRUE(created.has_value());
  std::unique_ptr<AccessibilityObserver> observer = std::move(*created);
  ASSERT_TRUE(observer->addNotification(e.application, "AXFocusedUIElementChanged").has_value());
  ASSERT_TRUE(observer->addNotification(e.title, "AXValueChanged").has_value());
  EXPECT_EQ(failureOf(observer->addNotification(e.title, "AXMoved")),
            failure(AccessibilityError::kNotificationUnsupported));
  observer->scheduleOn([](std::function<void()> deliver) { deliver(); });
  const auto heardOf = [&heard](AccessibilityElement element, const char* name) {
    const auto all = heard->snapshot();
    return std::ranges::find(all, std::pair{element, std::string(name)}) != all.end();
  };

  ASSERT_TRUE(ax().setAttributeValue(e.title, "AXFocused", {true}).has_value());
  EXPECT_TRUE(test::eventually([&] { return heardOf(e.title, "AXFocusedUIElementChanged"); }, 2s));
  ASSERT_TRUE(ax().setAttributeValue(e.title, "AXValue", {std::string("Groceries")}).has_value());
  EXPECT_TRUE(test::eventually([&] { return heardOf(e.title, "AXValueChanged"); }, 2s));
  // The notes' own changes were not asked for.
  EXPECT_FALSE(heardOf(e.notes, "AXValueChanged"));
}

TEST_F(AtspiAccessibilityTest, theEditorWithTheActiveWindowIsInFrontNamedByItsDesktopEntry) {
  LUMARO_START_EDITOR();
  const EditorElements& e = editor();
  auto windows = std::make_unique<AtspiDesktopWindows>(backend_.bus());
  EXPECT_EQ(windows->activeProcess(), e.process);
  const auto owners = windows->owners();
  ASSERT_TRUE(owners.has_value());
  ASSERT_FALSE(owners->empty());
  EXPECT_EQ(owners->front(), (DesktopWindowOwner{e.process, "editor", "editor", false}));
  // No window is brought forward over AT-SPI.
  EXPECT_FALSE(windows->activate(e.process));

  test::TemporaryFolder applications;
  {
    std::ofstream entry(applications.path() / "com.example.editor.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n"
             "StartupWMClass=editor\n";
  }
  const DesktopEntryWorkspace workspace({applications.path()}, nullptr, {}, std::move(windows));
  const auto front = workspace.frontmostApplication();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->processIdentifier, e.process);
  EXPECT_EQ(front->bundleIdentifier, "com.example.editor");
  EXPECT_EQ(front->localizedName, "Editor");
}

// Without any bus to find the accessibility bus on, nothing is trusted and every call answers
// at once. libatspi keeps what it found for the whole process, so this runs in a process of its
// own that has no session.
TEST(AtspiAccessibilityWithoutABusTest, nothingIsTrustedAndEveryCallSaysSoAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto withoutABus = [] {
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
      ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent/lumaro-runtime", 1);
    const auto started = std::chrono::steady_clock::now();
    bool expected = true;
    {
      AtspiBus bus(AtspiBus::Options{});
      AtspiAccessibility accessibility(bus);
      expected = !accessibility.isProcessTrusted() && !accessibility.isProcessTrustedWithPrompt();
      const auto focused =
          accessibility.attributeValue(accessibility.systemWideElement(), "AXFocusedUIElement");
      expected = expected && !focused && focused.error().code == AccessibilityError::kNotTrusted;
      const auto application = accessibility.applicationElement(4310);
      const auto windows = accessibility.attributeValue(application, "AXWindows");
      expected = expected && !windows && windows.error().code == AccessibilityError::kNotTrusted;
    }
    expected = expected && std::chrono::steady_clock::now() - started < 1s;
    std::_Exit(expected ? 0 : 1);
  };
  EXPECT_EXIT(withoutABus(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumaro::platform
