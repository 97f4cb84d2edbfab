#pragma once

// The decisions of the Chromecast mapping canvas, without Qt: the canvas's inputs, source and
// requests (bound to the window's state, or given by a test), its fixed metrics and hover
// durations, how many columns of cards fit a width, and every look by state: a card (selected,
// active, hovered, reserved), a trigger row and the hold pill (configured, hovered), and the voice
// banner (voice active, hovered); and which trigger row stays highlighted when the pointer moves
// between rows. Plain values and pure functions; main queue (texts come from the store).

#include <array>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"
#include "ViewKit/Binding.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

class ChromecastMappingSource;
class MappingPageRequests;
struct MappingPagePorts;

// The trigger slots of every card, in their order; the strings the source and requests carry.
inline constexpr std::array<std::string_view, 3> kChromecastCanvasTriggers{
    "singleClick", "doubleClick", "longPress"};

// The voice banner's texts.
struct ChromecastMappingCanvasLabels {
  std::string voiceTitle;
  std::string voiceFixed;
  std::string voiceDetail;
  friend bool operator==(const ChromecastMappingCanvasLabels&,
                         const ChromecastMappingCanvasLabels&) = default;
};

// The values the page hands the canvas; the canvas owns no mapping data. Controls are named by
// their canvas identifiers, triggers by their raw values.
struct ChromecastMappingCanvasInputs {
  // The selected card; a click on a card, its title, a row or its pill writes it first.
  lumaro::viewkit::Binding<std::string> selectedControlID;
  // Held down on the remote now.
  std::set<std::string> activeControlIDs;
  bool voiceActive = false;
  ChromecastMappingCanvasLabels labels;
  // Dimmed and taking no clicks.
  std::set<std::string> systemReservedControlIDs;
};

// What the canvas reads of each control's bindings, afresh at every refresh; on the main queue,
// returning quickly. Outlives the canvas.
class ChromecastMappingCanvasSource {
 public:
  virtual ~ChromecastMappingCanvasSource() = default;

  virtual std::string buttonTitle(const std::string& controlID) const = 0;
  virtual std::string triggerTitle(const std::string& trigger) const = 0;
  virtual ChromecastMappingSlotSummary actionSummary(const std::string& controlID,
                                                     const std::string& trigger) const = 0;
  virtual ChromecastMappingSlotSummary holdSummary(const std::string& controlID) const = 0;
};

// What the canvas tells its owner of the user's clicks, each after the click wrote the selection;
// on the main queue.
class ChromecastMappingCanvasRequests {
 public:
  // A trigger row: edit the control's binding for the trigger.
  lumaro::Signal<std::string, std::string>& editRequested() { return editRequested_; }
  // A hold pill: edit the control's hold behaviour.
  lumaro::Signal<std::string>& holdEditRequested() { return holdEditRequested_; }
  // The voice banner: open or close the voice settings.
  lumaro::Signal<>& voiceSettingsRequested() { return voiceSettingsRequested_; }

 private:
  lumaro::Signal<std::string, std::string> editRequested_;
  lumaro::Signal<std::string> holdEditRequested_;
  lumaro::Signal<> voiceSettingsRequested_;
};

// The canvas bound to the mapping page's ports: its selection, the held controls and voice
// session, the banner's texts and the Chromecast page's reserve. The ports outlive the inputs.
ChromecastMappingCanvasInputs chromecastMappingCanvasInputs(MappingPagePorts& ports);

// What the canvas reads of the Chromecast page's source: its titles and summaries. The source
// outlives this one.
class SettingsChromecastCanvasSource final : public ChromecastMappingCanvasSource {
 public:
  explicit SettingsChromecastCanvasSource(const ChromecastMappingSource& source)
      : source_(source) {}

  std::string buttonTitle(const std::string& controlID) const override;
  std::string triggerTitle(const std::string& trigger) const override;
  ChromecastMappingSlotSummary actionSummary(const std::string& controlID,
                                             const std::string& trigger) const override;
  ChromecastMappingSlotSummary holdSummary(const std::string& controlID) const override;

 private:
  const ChromecastMappingSource& source_;
};

// The canvas's requests carried to the page's while the subscriptions last: the Chromecast page
// edits the action or the hold, or presents the voice settings. The requests outlive them.
std::vector<lumaro::Subscription> followChromecastCanvasRequests(
    MappingPageRequests& requests, ChromecastMappingCanvasRequests& canvas);

// The cards' identifiers, in the remote's control order.
std::vector<std::string> chromecastCanvasControlIDs();

// The canvas's fixed form, in points.
struct ChromecastMappingCanvasMetrics {
  // The banner above the grid, 16 apart; 8 above and below the whole.
  static constexpr double stackSpacing = 16;
  static constexpr double verticalInset = 8;
  // Columns at least 230 wide, 12 apart; rows 12 apart.
  static constexpr double columnMinimum = 230;
  static constexpr double columnSpacing = 12;
  static constexpr double rowSpacing = 12;
  // A card: padded 12, its parts 7 apart, its header's 6, its rows' 5; radius 12.
  static constexpr double cardPadding = 12;
  static constexpr double cardSpacing = 7;
  static constexpr double cardHeaderSpacing = 6;
  static constexpr double cardRowSpacing = 5;
  static constexpr double cardRadius = 12;
  static constexpr double cardShadowOffset = 1.5;
  // A trigger row: padded 9 × 5.5, radius 6; its title and summary at least 4 apart, the dot
  // (5 × 5) 5 from the summary.
  static constexpr double rowHorizontalPadding = 9;
  static constexpr double rowVerticalPadding = 5.5;
  static constexpr double rowRadius = 6;
  static constexpr double rowContentSpacing = 8;
  static constexpr double rowMinimumGap = 4;
  static constexpr double dotSize = 5;
  static constexpr double dotSpacing = 5;
  // The hold pill: padded 6 × 2, radius 5.
  static constexpr double pillHorizontalPadding = 6;
  static constexpr double pillVerticalPadding = 2;
  static constexpr double pillRadius = 5;
  // The banner: photo and voice card 24 apart, padded 20 × 10 on a radius of 14.
  static constexpr double bannerSpacing = 24;
  static constexpr double bannerHorizontalPadding = 20;
  static constexpr double bannerVerticalPadding = 10;
  static constexpr double bannerRadius = 14;
  // The voice card: at most 440 wide, padded 16 × 14, radius 12, its parts 14 apart; the icon
  // tile 42 × 42 with radius 11; the text column's lines 4 apart, the title row's 8; the badge
  // padded 7 × 2; at least 8 before the chevron.
  static constexpr double voiceCardMaximumWidth = 440;
  static constexpr double voiceCardHorizontalPadding = 16;
  static constexpr double voiceCardVerticalPadding = 14;
  static constexpr double voiceCardRadius = 12;
  static constexpr double voiceCardSpacing = 14;
  static constexpr double iconTileSize = 42;
  static constexpr double iconTileRadius = 11;
  static constexpr double voiceTextSpacing = 4;
  static constexpr double voiceTitleSpacing = 8;
  static constexpr double badgeHorizontalPadding = 7;
  static constexpr double badgeVerticalPadding = 2;
  static constexpr double chevronMinimumGap = 8;
};

// How fast each hover eases out; at once when the environment asks for reduced motion.
inline constexpr std::chrono::milliseconds kChromecastRowHoverDuration{100};
inline constexpr std::chrono::milliseconds kChromecastPillHoverDuration{120};
inline constexpr std::chrono::milliseconds kChromecastCardHoverDuration{140};
inline constexpr std::chrono::milliseconds kChromecastBannerHoverDuration{140};

// As many columns of at least 230 points, 12 apart, as the width holds; never fewer than one.
int chromecastGridColumnCount(double width);

// A reserved card is drawn at this opacity and takes no clicks.
inline constexpr double kChromecastReservedOpacity = 0.52;

struct ChromecastCardLook {
  // Back to front: the card surface (or its hover form), then the live or selection layer.
  std::vector<lumaro::viewkit::ColorSpec> fills;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 3;
  lumaro::viewkit::ColorSpec titleColor;
  double opacity = 1;
  bool takesClicks = true;
  friend bool operator==(const ChromecastCardLook&, const ChromecastCardLook&) = default;
};

// Active wins over selected for the layer and the border; the hover changes the surface, the
// border of a card neither active nor selected, and (with the selection) the shadow.
ChromecastCardLook chromecastCardLook(bool selected, bool active, bool hovered, bool reserved);

struct ChromecastTriggerRowLook {
  lumaro::viewkit::ColorSpec fill;
  bool showsDot = false;
  lumaro::viewkit::ColorSpec summaryColor;
  lumaro::viewkit::FontWeight summaryWeight = lumaro::viewkit::FontWeight::regular;
  friend bool operator==(const ChromecastTriggerRowLook&,
                         const ChromecastTriggerRowLook&) = default;
};

ChromecastTriggerRowLook chromecastTriggerRowLook(bool configured, bool hovered);

struct ChromecastHoldPillLook {
  lumaro::viewkit::ColorSpec textColor;
  lumaro::viewkit::FontWeight weight = lumaro::viewkit::FontWeight::medium;
  lumaro::viewkit::ColorSpec fill;
  // None: no border is drawn.
  std::optional<lumaro::viewkit::ColorSpec> border;
  double borderWidth = 0;
  friend bool operator==(const ChromecastHoldPillLook&, const ChromecastHoldPillLook&) = default;
};

ChromecastHoldPillLook chromecastHoldPillLook(bool configured, bool hovered);
// The pill's tooltip and accessibility label: the detail when there is one, else the text.
std::string chromecastHoldPillHelp(const ChromecastMappingSlotSummary& hold);

struct ChromecastVoiceBannerLook {
  std::string_view symbol;
  // The live colour while voice is active, else the accent.
  lumaro::viewkit::ColorSpec tint;
  lumaro::viewkit::ColorSpec tileFill;
  lumaro::viewkit::ColorSpec badgeFill;
  lumaro::viewkit::ColorSpec cardFill;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 3;
  lumaro::viewkit::ColorSpec chevronColor;
  friend bool operator==(const ChromecastVoiceBannerLook&,
                         const ChromecastVoiceBannerLook&) = default;
};

ChromecastVoiceBannerLook chromecastVoiceBannerLook(bool voiceActive, bool hovered);
// The banner's back plate: the card surface at 0.65 with a hairline border.
lumaro::viewkit::ColorSpec chromecastBannerPlateFill();

// The highlighted trigger row after the pointer enters or leaves a row: entering takes the
// highlight; leaving drops it only while it still names that row.
std::optional<std::string> chromecastHoveredTriggerAfter(const std::optional<std::string>& current,
                                                         std::string_view trigger, bool entered);

}  // namespace kestrune
