#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Kestrune/voice_session/VoiceInputDestinationSnapshot.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityElement;
using lumaro::platform::AccessibilityValue;
using lumaro::platform::SimAccessibility;
using lumaro::platform::SimWorkspace;
using Range = lumaro::platform::text::Utf16Range;

constexpr std::int32_t kOwnProcess = 100;
constexpr std::int32_t kSafariProcess = 200;
constexpr std::int32_t kNotesProcess = 300;

AccessibilityValue text(std::string value) {
  return {std::move(value)};
}

// A scripted desktop: this application, Safari in front and Notes behind it, and the focus on
// a plain text field of Safari holding "hello world" with the caret at its end.
struct ScriptedDesktop {
  ScriptedDesktop() {
    workspace.launchApplication({kOwnProcess, "com.k4t4t.Kestrune", "Kestrune"});
    workspace.launchApplication({kSafariProcess, "com.apple.Safari", "Safari"});
    workspace.launchApplication({kNotesProcess, "com.apple.Notes", "Notes"});
    workspace.activateApplication(kSafariProcess);
    accessibility.focus(field);
  }

  AccessibilityElement textField(std::int32_t process) {
    return accessibility.addElement(process, {{"AXRole", text("AXTextField")},
                                              {"AXValue", text("hello world")},
                                              {"AXSelectedTextRange", {Range{11, 0}}}});
  }
  void set(std::string name, AccessibilityValue value) {
    accessibility.setAttribute(field, std::move(name), std::move(value));
  }

  VoiceInputDestinationSnapshot destination() const {
    return VoiceInputDestinationSnapshot::system(desktop);
  }
  std::optional<TranscriptCaptureSnapshot> capture() const {
    return TranscriptCaptureSnapshot::system(desktop);
  }
  std::string identity(std::int32_t process) const {
    return std::to_string(process) + ":" + std::to_string(field.hash());
  }

  SimWorkspace workspace;
  SimAccessibility accessibility;
  DesktopAccessibility desktop{accessibility, workspace, kOwnProcess};
  AccessibilityElement field = textField(kSafariProcess);
};

using Arrange = std::function<void(ScriptedDesktop&)>;

VoiceInputDestinationSnapshot emptyWithBundle(std::optional<std::string> bundleIdentifier) {
  VoiceInputDestinationSnapshot snapshot;
  snapshot.bundleIdentifier = std::move(bundleIdentifier);
  return snapshot;
}

TEST(DestinationSnapshotReading, ReadsTheFocusedFieldKeepingEveryAttributesPlace) {
  ScriptedDesktop d;
  d.set("AXTitle", text("To"));
  d.set("AXPlaceholderValue", text("Recipients"));
  d.set("AXProtectedContent", {false});
  VoiceInputDestinationSnapshot expected;
  expected.bundleIdentifier = "com.apple.Safari";
  expected.role = "AXTextField";
  expected.enabled = true;   // absent: enabled
  expected.editable = true;  // absent on a text role: editable
  expected.semanticText = " To   Recipients";
  expected.focusIdentity = d.identity(kSafariProcess);
  EXPECT_EQ(d.destination(), expected);
  EXPECT_TRUE(expected.isSafeEditableDestination());
}

TEST(DestinationSnapshotReading, GivesAnEmptySnapshotWhereItMustNotOrCannotRead) {
  struct Row {
    const char* what;
    Arrange arrange;
    VoiceInputDestinationSnapshot expected;
  };
  const Row rows[] = {
      {"untrusted", [](auto& d) { d.accessibility.setTrusted(false); },
       emptyWithBundle("com.apple.Safari")},
      {"this application in front", [](auto& d) { d.workspace.activateApplication(kOwnProcess); },
       emptyWithBundle({})},
      {"nothing focused", [](auto& d) { d.accessibility.clearFocus(); },
       emptyWithBundle("com.apple.Safari")},
      {"the focus no element",
       [](auto& d) {
         d.accessibility.setAttribute(d.accessibility.systemWideElement(), "AXFocusedUIElement",
                                      text("field"));
       },
       emptyWithBundle("com.apple.Safari")},
      {"the focus unreadable",
       [](auto& d) {
         d.accessibility.failAttribute(d.accessibility.systemWideElement(), "AXFocusedUIElement");
       },
       emptyWithBundle("com.apple.Safari")},
      {"a field of this application focused behind Safari",
       [](auto& d) { d.accessibility.focus(d.textField(kOwnProcess)); }, emptyWithBundle({})},
      {"nothing in front, nothing focused",
       [](auto& d) {
         d.workspace.clearFrontmostApplication();
         d.accessibility.clearFocus();
       },
       emptyWithBundle({})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedDesktop d;
    row.arrange(d);
    const VoiceInputDestinationSnapshot snapshot = d.destination();
    EXPECT_EQ(snapshot, row.expected);
    EXPECT_FALSE(snapshot.isSafeEditableDestination());
  }
}

TEST(DestinationSnapshotReading, NamesTheApplicationOfTheElementWhereItIsKnown) {
  struct Row {
    const char* what;
    Arrange arrange;
    std::optional<std::string> bundleIdentifier;
    std::int32_t identityProcess;
  };
  const Row rows[] = {
      {"a field of Safari", [](auto&) {}, "com.apple.Safari", kSafariProcess},
      {"a field of Notes in the background", [](auto& d) { d.field = d.textField(kNotesProcess); },
       "com.apple.Notes", kNotesProcess},
      // The element's process cannot be read: process 0, and the frontmost application's.
      {"the process unreadable", [](auto& d) { d.accessibility.failProcessIdentifier(d.field); },
       "com.apple.Safari", 0},
      {"a process without an application", [](auto& d) { d.field = d.textField(4242); },
       "com.apple.Safari", 4242},
      {"an application without a bundle identifier",
       [](auto& d) {
         d.workspace.launchApplication({kNotesProcess, std::nullopt, "Notes"});
         d.field = d.textField(kNotesProcess);
       },
       "com.apple.Safari", kNotesProcess},
      {"the process unreadable, nothing in front",
       [](auto& d) {
         d.accessibility.failProcessIdentifier(d.field);
         d.workspace.clearFrontmostApplication();
       },
       std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedDesktop d;
    row.arrange(d);
    d.accessibility.focus(d.field);
    const VoiceInputDestinationSnapshot snapshot = d.destination();
    EXPECT_EQ(snapshot.bundleIdentifier, row.bundleIdentifier);
    EXPECT_EQ(snapshot.focusIdentity, d.identity(row.identityProcess));
    EXPECT_TRUE(snapshot.isSafeEditableDestination());
  }
}

TEST(DestinationSnapshotReading, ReadsStateWithTheDefaultsOfAbsentOrMistypedValues) {
  struct Row {
    const char* what;
    Arrange arrange;
    bool enabled;
    bool editable;
    bool protectedContent;
    bool safe;
  };
  const Row rows[] = {
      {"a text field without AXEditable", [](auto&) {}, true, true, false, true},
      {"a group without AXEditable", [](auto& d) { d.set("AXRole", text("AXGroup")); }, true, false,
       false, false},
      {"a group said to be editable",
       [](auto& d) {
         d.set("AXRole", text("AXGroup"));
         d.set("AXEditable", {true});
       },
       true, true, false, false},
      {"a text area not editable",
       [](auto& d) {
         d.set("AXRole", text("AXTextArea"));
         d.set("AXEditable", {false});
       },
       true, false, false, false},
      {"a disabled combo box",
       [](auto& d) {
         d.set("AXRole", text("AXComboBox"));
         d.set("AXEnabled", {false});
       },
       false, true, false, false},
      {"protected content", [](auto& d) { d.set("AXProtectedContent", {true}); }, true, true, true,
       false},
      {"Booleans given as text count as absent",
       [](auto& d) {
         d.set("AXEnabled", text("false"));
         d.set("AXEditable", text("false"));
         d.set("AXProtectedContent", text("true"));
       },
       true, true, false, true},
      {"reads that fail count as absent",
       [](auto& d) {
         d.accessibility.failAttribute(d.field, "AXEnabled");
         d.accessibility.failAttribute(d.field, "AXEditable");
       },
       true, true, false, true},
      {"an unreadable role: no text role",
       [](auto& d) { d.accessibility.failAttribute(d.field, "AXRole"); }, true, false, false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedDesktop d;
    row.arrange(d);
    const VoiceInputDestinationSnapshot snapshot = d.destination();
    EXPECT_EQ(snapshot.enabled, row.enabled);
    EXPECT_EQ(snapshot.editable, row.editable);
    EXPECT_EQ(snapshot.protectedContent, row.protectedContent);
    EXPECT_EQ(snapshot.isSafeEditableDestination(), row.safe);
  }
}

TEST(SafeEditableDestination, RefusesSecretSearchAndSettingsFieldsByTheirWords) {
  struct Row {
    std::string_view role;
    std::string_view subrole;
    std::string_view semanticText;
    bool safe;
  };
  const Row rows[] = {
      {"AXTextField", "", "    Message", true},
      {"AXTextArea", "", "composer", true},
      {"AXComboBox", "", "", true},
      {"AXSecureTextField", "", "", false},
      {"AXTextField", "AXSecureTextField", "", false},
      {"AXStaticText", "", "", false},
      {"", "", "", false},
      {"AXTextField", "", "   Search or enter address", false},
      {"AXTextField", "", " Your Password  ", false},
      {"AXTextField", "", " Findings", false},  // a substring test on the lower-cased text
      {"AXTextField", "", "API Key", false},
      {"AXTextField", "", "apikey", false},
      {"AXTextField", "", "Credit Card Number", false},
      {"AXTextField", "", "Command Palette", false},
      {"AXTextField", "", "Address Bar", false},
      {"AXTextField", "", "Preferences", false},
      {"AXTextField", "", "token", false},
      {"AXTextField", "", "PASSCODE", false},
      {"AXTextField", "", "Secret", false},
      {"AXTextField", "", "Filter", false},
      {"AXTextField", "", "Settings", false},
      {"AXTextField", "", "api  key", true},
      {"AXTextField", "", "笔记", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.role) + " / " + std::string(row.semanticText));
    EXPECT_EQ(isSafeEditableDestination(row.role, row.subrole, true, true, false, row.semanticText),
              row.safe);
  }
  // Password, pass phrase, key, token, credit card, search, find, filter, settings, preferences.
  for (std::string_view word :
       {"密码", "口令", "密钥", "令牌", "信用卡", "搜索", "查找", "筛选", "设置", "偏好"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(isSafeEditableDestination("AXTextArea", "", true, true, false,
                                           "请输入" + std::string(word)));
  }
}

TEST(CaptureSnapshotReading, ReadsTheTextSelectionAndApplicationOfTheFocusedField) {
  ScriptedDesktop d;
  d.set("AXSelectedTextRange", {Range{6, 5}});
  TranscriptCaptureSnapshot expected;
  expected.focusIdentity = d.identity(kSafariProcess);
  expected.applicationName = "Safari";
  expected.bundleIdentifier = "com.apple.Safari";
  expected.text = "hello world";
  expected.selection = {6, 5};
  expected.isSafeEditableDestination = true;
  EXPECT_EQ(d.capture(), expected);

  // A field that is no safe destination is read too; an application without name or bundle
  // identifier gives empty texts.
  d.workspace.launchApplication({kSafariProcess, std::nullopt, std::nullopt});
  d.set("AXSubrole", text("AXSecureTextField"));
  expected.applicationName = "";
  expected.bundleIdentifier = "";
  expected.isSafeEditableDestination = false;
  EXPECT_EQ(d.capture(), expected);
}

TEST(CaptureSnapshotReading, GivesNoSnapshotAtEachFailedStep) {
  struct Row {
    const char* what;
    Arrange arrange;
  };
  const Row rows[] = {
      {"untrusted", [](auto& d) { d.accessibility.setTrusted(false); }},
      {"this application in front", [](auto& d) { d.workspace.activateApplication(kOwnProcess); }},
      {"nothing focused", [](auto& d) { d.accessibility.clearFocus(); }},
      {"the focus unreadable",
       [](auto& d) {
         d.accessibility.failAttribute(d.accessibility.systemWideElement(), "AXFocusedUIElement");
       }},
      {"the process unreadable", [](auto& d) { d.accessibility.failProcessIdentifier(d.field); }},
      {"a field of this application",
       [](auto& d) {
         d.workspace.clearFrontmostApplication();
         d.accessibility.focus(d.textField(kOwnProcess));
       }},
      {"a process without an application",
       [](auto& d) { d.accessibility.focus(d.textField(4242)); }},
      {"a field of a window in the background",
       [](auto& d) { d.accessibility.focus(d.textField(kNotesProcess)); }},
      {"nothing in front", [](auto& d) { d.workspace.clearFrontmostApplication(); }},
      {"no text", [](auto& d) { d.accessibility.removeAttribute(d.field, "AXValue"); }},
      {"a text that is no text", [](auto& d) { d.set("AXValue", {3.0}); }},
      {"no selection",
       [](auto& d) { d.accessibility.removeAttribute(d.field, "AXSelectedTextRange"); }},
      {"a selection that is no range", [](auto& d) { d.set("AXSelectedTextRange", {11.0}); }},
      {"a selection past the end",
       [](auto& d) {
         d.set("AXSelectedTextRange", {Range{12, 0}});
       }},
      {"a selection of 10 units at 8",
       [](auto& d) {
         d.set("AXValue", text("0123456789"));
         d.set("AXSelectedTextRange", {Range{8, 5}});
       }},
      {"a negative location",
       [](auto& d) {
         d.set("AXSelectedTextRange", {Range{-1, 1}});
       }},
      {"a negative length",
       [](auto& d) {
         d.set("AXSelectedTextRange", {Range{5, -2}});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedDesktop d;
    row.arrange(d);
    EXPECT_EQ(d.capture(), std::nullopt);
  }
}

TEST(CaptureSnapshotReading, MeasuresTheSelectionInUtf16Units) {
  ScriptedDesktop d;
  d.set("AXValue", text("写😀"));  // one unit and a surrogate pair
  for (auto [range, read] : {std::pair{Range{3, 0}, true}, std::pair{Range{1, 2}, true},
                             std::pair{Range{2, 2}, false}, std::pair{Range{4, 0}, false}}) {
    SCOPED_TRACE(range.location);
    d.set("AXSelectedTextRange", {range});
    EXPECT_EQ(d.capture().has_value(), read);
  }
}

// The two readings join the semantic attributes apart: the destination wait keeps the place of
// an absent one, the capture joins only those present, so only the capture reads "api key".
TEST(FocusedElementReadings, JoinTheSemanticAttributesEachInItsOwnWay) {
  ScriptedDesktop d;
  d.set("AXIdentifier", text("api"));
  d.set("AXDescription", text("key"));
  const VoiceInputDestinationSnapshot destination = d.destination();
  EXPECT_EQ(destination.semanticText, "api  key  ");
  EXPECT_TRUE(destination.isSafeEditableDestination());
  ASSERT_TRUE(d.capture().has_value());
  EXPECT_FALSE(d.capture()->isSafeEditableDestination);

  // An attribute that is no text counts as absent in both.
  d.set("AXTitle", {1.0});
  EXPECT_EQ(d.destination().semanticText, "api  key  ");
  EXPECT_FALSE(d.capture()->isSafeEditableDestination);
}

}  // namespace
}  // namespace kestrune
