#pragma once

// The decisions of the hardware mapping page, without Qt: its fixed metrics, which parts of the
// binding editor a filter shows, which editor the page shows, where a canvas entry's binding
// comes from, the canvas's inputs, source and requests bound to the mapping page's ports, the
// profile hint and the lines of the configuration-import and corrupted-settings notices. Plain
// values and pure functions over the ports; main queue (texts come from the store).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/settings/ConfigurationImportReport.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/ports/MappingBindingDisplay.h"
#include "ViewKit/Font.h"

namespace kestrune {

class LocalizationStore;
class MappingPageRequests;
class MappingPageSource;
struct MappingPagePorts;

// The page's fixed form, in points.
struct HardwareMappingPageMetrics {
  // The header band: the header column and the remote selector 14 apart, aligned at the
  // bottom, inset 22 at the sides and 8 above and below; the column's parts 6 apart.
  static constexpr double headerSpacing = 14;
  static constexpr double headerColumnSpacing = 6;
  static constexpr double headerHorizontalInset = 22;
  static constexpr double headerVerticalInset = 8;
  // The scroll content: 16 apart, inset 22 at the sides and the bottom, none at the top.
  static constexpr double contentSpacing = 16;
  static constexpr double contentInset = 22;
  // The profile hint's lines 3 apart.
  static constexpr double profileHintSpacing = 3;
  // The binding editor's parts 16 apart; its action editor's 14; the filter bar 32 high.
  static constexpr double bindingEditorSpacing = 16;
  static constexpr double actionEditorSpacing = 14;
  static constexpr double filterBarHeight = 32;
  // The strip that ends the content.
  static constexpr double bottomStripHeight = 1;
};

// The page's subtitle and the switch's label.
inline constexpr lumaro::viewkit::FontSpec kMappingSubtitleFont{13};
inline constexpr lumaro::viewkit::FontSpec kMappingSwitchFont{13,
                                                              lumaro::viewkit::FontWeight::medium};
inline constexpr lumaro::viewkit::FontSpec kMappingProfileHintFont{11};

// The parts of the binding editor under the filter bar.
struct MappingBindingEditorParts {
  bool actionEditor = false;
  bool holdTab = false;
  bool buttonSpeedTab = false;
  friend bool operator==(const MappingBindingEditorParts&,
                         const MappingBindingEditorParts&) = default;
};

// "all" shows all three; "hold" only the hold tab; "buttonSpeed" only the button speed tab;
// every action category only the action editor.
MappingBindingEditorParts mappingBindingEditorParts(MappingActionFilter filter);

// The editor area shows the binding editor while a target is set, else the hold editor while a
// hold button is set, else nothing.
enum class MappingEditorArea { none, bindingEditor, holdEditor };
MappingEditorArea mappingEditorArea(bool hasEditingTarget, bool hasHoldEditingButton);

// Where a canvas entry's binding comes from: always the base mapping while no mapping profile
// is edited; otherwise as the display says, an explicit display without an action counting as
// the base mapping.
RemoteMappingActionSource mappingActionSource(
    bool profileEdited, const MappingDisplayValue<MappingBindingDisplay>& display);

// The canvas bound to the page's ports: its selection, the held buttons and voice and the
// selected remote's model; every button reserved while a mapping profile is edited. The ports
// outlive the inputs.
RemoteMappingCanvasInputs mappingCanvasInputs(MappingPagePorts& ports);

// What the canvas reads of the page's source: the summaries and details, and where each binding
// comes from. The source outlives this one.
class SettingsMappingCanvasSource final : public RemoteMappingCanvasSource {
 public:
  explicit SettingsMappingCanvasSource(const MappingPageSource& source) : source_(source) {}

  std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const override;
  std::string holdSummary(RemoteButton button) const override;
  std::string actionDetail(RemoteButton button, ButtonTrigger trigger) const override;
  RemoteMappingActionSource actionSource(RemoteButton button, ButtonTrigger trigger) const override;

 private:
  const MappingPageSource& source_;
};

// The canvas's requests carried to the page's while the subscriptions last: the page edits the
// trigger or the hold, or presents the voice settings. The requests outlive them.
std::vector<lumaro::Subscription> followMappingCanvasRequests(MappingPageRequests& requests,
                                                              RemoteMappingCanvasRequests& canvas);

// The profile hint: only while a mapping profile is edited and a button is profile-scoped.
std::optional<std::string> mappingProfileHint(const MappingPageSource& source,
                                              const LocalizationStore& texts);

// One line of a notice and its look.
enum class MappingNoticeLineStyle { title, body, secondary };
struct MappingNoticeLine {
  std::string text;
  MappingNoticeLineStyle style = MappingNoticeLineStyle::body;
  friend bool operator==(const MappingNoticeLine&, const MappingNoticeLine&) = default;
};

// A notice's row: the warning symbol, then its lines 5 apart, all in the system font at 12 pt.
struct MappingNoticeMetrics {
  static constexpr std::string_view symbol = "exclamationmark.triangle.fill";
  static constexpr double symbolSize = 15;
  static constexpr double symbolFrameWidth = 22;
  static constexpr double rowSpacing = 11;
  static constexpr double lineSpacing = 5;
  static constexpr double fontSize = 12;
};

// The import notice while the store holds an import report (title and next step, with the
// rejected groups and the missing applications, as stored, between them when there are any).
std::optional<std::vector<MappingNoticeLine>> configurationImportNoticeLines(
    const std::optional<ConfigurationImportReport>& report, const LocalizationStore& texts);
// The corrupted-settings notice while the store lists a setting that could not be read.
std::optional<std::vector<MappingNoticeLine>> corruptedSettingsNoticeLines(
    const std::vector<std::string>& corruptedKeys, const LocalizationStore& texts);

}  // namespace kestrune
