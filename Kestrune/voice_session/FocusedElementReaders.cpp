// The two readings of the focused element: the destination wait's, which always answers and
// keeps the attributes' places, and the transcript capture's, which needs a readable text field
// in the frontmost application; and the application in front, for the recording of a session.

#include "Kestrune/voice_session/VoiceInputDestinationSnapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/DesktopAccessibility.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/text/TextServices.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityElement;
using lumaro::platform::AccessibilityValue;
namespace text = lumaro::platform::text;

// What says what a field is for, in the order they are joined.
constexpr std::array<std::string_view, 5> kSemanticAttributes = {
    "AXIdentifier", "AXTitle", "AXDescription", "AXHelp", "AXPlaceholderValue"};

// One read of one attribute; an error counts as absent.
std::optional<AccessibilityValue> read(const DesktopAccessibility& desktop,
                                       AccessibilityElement element, std::string_view attribute) {
  auto value = desktop.accessibility.attributeValue(element, attribute);
  return value ? *value : std::nullopt;
}

std::optional<std::string> readText(const DesktopAccessibility& desktop,
                                    AccessibilityElement element, std::string_view attribute) {
  auto value = read(desktop, element, attribute);
  if (value && value->text()) {
    return *value->text();
  }
  return std::nullopt;
}

std::optional<bool> readBoolean(const DesktopAccessibility& desktop, AccessibilityElement element,
                                std::string_view attribute) {
  auto value = read(desktop, element, attribute);
  if (value && value->boolean()) {
    return *value->boolean();
  }
  return std::nullopt;
}

std::optional<AccessibilityElement> focusedElement(const DesktopAccessibility& desktop) {
  auto value = read(desktop, desktop.accessibility.systemWideElement(), "AXFocusedUIElement");
  if (value && value->element()) {
    return *value->element();
  }
  return std::nullopt;
}

std::string focusIdentityOf(std::int32_t processIdentifier, AccessibilityElement element) {
  return std::to_string(processIdentifier) + ":" + std::to_string(element.hash());
}

// The role, state and semantic text of the element, with the defaults of absent attributes.
// Where `keepAbsent`, every semantic attribute keeps its place (empty when absent); otherwise
// only those present are joined.
VoiceInputDestinationSnapshot readTraits(const DesktopAccessibility& desktop,
                                         AccessibilityElement element, bool keepAbsent) {
  VoiceInputDestinationSnapshot traits;
  traits.role = readText(desktop, element, "AXRole").value_or("");
  traits.subrole = readText(desktop, element, "AXSubrole").value_or("");
  bool first = true;
  for (std::string_view attribute : kSemanticAttributes) {
    std::optional<std::string> value = readText(desktop, element, attribute);
    if (!value && !keepAbsent) {
      continue;
    }
    if (!first) {
      traits.semanticText += ' ';
    }
    traits.semanticText += value.value_or("");
    first = false;
  }
  traits.enabled = readBoolean(desktop, element, "AXEnabled").value_or(true);
  const bool textRole =
      std::find(kTextRoles.begin(), kTextRoles.end(), traits.role) != kTextRoles.end();
  traits.editable = readBoolean(desktop, element, "AXEditable").value_or(textRole);
  traits.protectedContent = readBoolean(desktop, element, "AXProtectedContent").value_or(false);
  return traits;
}

}  // namespace

bool isSafeEditableDestination(std::string_view role, std::string_view subrole, bool enabled,
                               bool editable, bool protectedContent,
                               std::string_view semanticText) {
  if (!enabled || !editable || protectedContent) {
    return false;
  }
  if (std::find(kTextRoles.begin(), kTextRoles.end(), role) == kTextRoles.end()) {
    return false;
  }
  if (role == kSecureTextRole || subrole == kSecureTextRole) {
    return false;
  }
  const std::string lowered = text::lowercased(semanticText);
  for (std::string_view word : kRefusedDestinationWords) {
    if (lowered.find(word) != std::string::npos) {
      return false;
    }
  }
  return true;
}

VoiceInputDestinationSnapshot VoiceInputDestinationSnapshot::system(
    const DesktopAccessibility& desktop) {
  const auto frontmost = desktop.workspace.frontmostApplication();
  VoiceInputDestinationSnapshot empty;
  empty.bundleIdentifier = frontmost ? frontmost->bundleIdentifier : std::nullopt;
  if (!desktop.accessibility.isProcessTrusted()) {
    return empty;
  }
  if (frontmost && frontmost->processIdentifier == desktop.ownProcessIdentifier) {
    return {};
  }
  const auto element = focusedElement(desktop);
  if (!element) {
    return empty;
  }
  std::int32_t processIdentifier = 0;
  std::optional<std::string> elementBundleIdentifier;
  if (auto read = desktop.accessibility.processIdentifier(*element)) {
    if (*read == desktop.ownProcessIdentifier) {
      return {};
    }
    processIdentifier = *read;
    if (auto application = desktop.workspace.runningApplication(processIdentifier)) {
      elementBundleIdentifier = application->bundleIdentifier;
    }
  }
  VoiceInputDestinationSnapshot snapshot = readTraits(desktop, *element, true);
  snapshot.bundleIdentifier =
      elementBundleIdentifier ? elementBundleIdentifier : empty.bundleIdentifier;
  snapshot.focusIdentity = focusIdentityOf(processIdentifier, *element);
  return snapshot;
}

std::optional<TranscriptCaptureSnapshot> TranscriptCaptureSnapshot::system(
    const DesktopAccessibility& desktop) {
  if (!desktop.accessibility.isProcessTrusted()) {
    return std::nullopt;
  }
  const auto frontmost = desktop.workspace.frontmostApplication();
  if (frontmost && frontmost->processIdentifier == desktop.ownProcessIdentifier) {
    return std::nullopt;
  }
  const auto element = focusedElement(desktop);
  if (!element) {
    return std::nullopt;
  }
  const auto processIdentifier = desktop.accessibility.processIdentifier(*element);
  if (!processIdentifier || *processIdentifier == desktop.ownProcessIdentifier) {
    return std::nullopt;
  }
  const auto application = desktop.workspace.runningApplication(*processIdentifier);
  // A field of a window in the background does not count.
  if (!application || !frontmost || frontmost->processIdentifier != *processIdentifier) {
    return std::nullopt;
  }
  std::optional<std::string> value = readText(desktop, *element, "AXValue");
  if (!value) {
    return std::nullopt;
  }
  const auto selectionValue = read(desktop, *element, "AXSelectedTextRange");
  if (!selectionValue || !selectionValue->range()) {
    return std::nullopt;
  }
  const text::Utf16Range selection = *selectionValue->range();
  const auto length = static_cast<std::int64_t>(text::utf16Length(*value));
  if (selection.location < 0 || selection.length < 0 ||
      selection.location > length - selection.length) {
    return std::nullopt;
  }
  const VoiceInputDestinationSnapshot traits = readTraits(desktop, *element, false);
  TranscriptCaptureSnapshot snapshot;
  snapshot.focusIdentity = focusIdentityOf(*processIdentifier, *element);
  snapshot.applicationName = application->localizedName.value_or("");
  snapshot.bundleIdentifier = application->bundleIdentifier.value_or("");
  snapshot.text = std::move(*value);
  snapshot.selection = selection;
  snapshot.isSafeEditableDestination = traits.isSafeEditableDestination();
  return snapshot;
}

std::optional<FrontmostApplicationMetadata> FrontmostApplicationMetadata::current(
    const lumaro::platform::Workspace& workspace,
    std::optional<std::string_view> excludingBundleIdentifier) {
  const std::optional<lumaro::platform::RunningApplication> front =
      workspace.frontmostApplication();
  if (!front || !front->bundleIdentifier) {
    return std::nullopt;
  }
  const std::string_view bundle = text::trimmingWhitespaceAndNewlines(*front->bundleIdentifier);
  if (bundle.empty() || (excludingBundleIdentifier && *excludingBundleIdentifier == bundle)) {
    return std::nullopt;
  }
  const std::string_view name =
      front->localizedName ? text::trimmingWhitespaceAndNewlines(*front->localizedName) : "";
  return FrontmostApplicationMetadata{std::string(name.empty() ? bundle : name),
                                      std::string(bundle)};
}

}  // namespace kestrune
