#pragma once

// What the two pages that choose how the Mac is controlled show, decided without Qt: on the
// remote-availability page the cards of the remotes offered (a Siri Remote once per generation),
// each card's identifier, texts, badge, selection, thumbnail and sizes, and the row that unfolds
// the companions; on the control-method page the two methods' cards. Pure functions; any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "ViewKit/Color.h"

namespace kestrune {

// ---- Shared by both pages ----

// A symbol centred on a square tile of the accent colour at 0.1, corners of radius 10.
struct OnboardingSymbolTile {
  std::string_view symbol;
  double symbolSize = 0;
  double side = 0;
  friend bool operator==(const OnboardingSymbolTile&, const OnboardingSymbolTile&) = default;
};

// The mark at a card's trailing edge: a filled check in the accent colour when the card is
// chosen, an empty circle in the secondary style when not.
struct OnboardingSelectionMark {
  std::string_view symbol;
  lumaro::viewkit::ColorSpec color;
  friend bool operator==(const OnboardingSelectionMark&, const OnboardingSelectionMark&) = default;
};
OnboardingSelectionMark selectionMark(bool selected);

// A card's rounded rectangle (radius 12) and its 1-point outline.
struct OnboardingCardSurface {
  lumaro::viewkit::ColorSpec fill;
  lumaro::viewkit::ColorSpec border;
  friend bool operator==(const OnboardingCardSurface&, const OnboardingCardSurface&) = default;
};

// ---- The remote-availability page ----

inline constexpr std::string_view kControlSourceTitleKey = "onboarding.control_source.title";
inline constexpr std::string_view kControlSourceDetailKey = "onboarding.control_source.detail";
inline constexpr std::string_view kControlSourceHardwareKey = "onboarding.control_source.hardware";
inline constexpr std::string_view kControlSourceMoreKey = "onboarding.control_source.more";
inline constexpr std::string_view kControlSourceRecommendedKey =
    "onboarding.control_source.recommended";
// The companions unfold and fold in an ease-in-out of this length.
inline constexpr int kAlternativeControlSourcesAnimationMilliseconds = 180;

// The Siri Remote's generations, each a card of its own, in this order.
inline constexpr std::array kOfferedAppleRemoteGenerations{
    OnboardingAppleRemoteGeneration::generation6, OnboardingAppleRemoteGeneration::generation7};

// One card: the source it chooses, the Siri Remote's generation, and whether it is drawn large.
struct OnboardingControlSourceCard {
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::optional<OnboardingAppleRemoteGeneration> generation;
  bool emphasized = false;
  friend bool operator==(const OnboardingControlSourceCard&,
                         const OnboardingControlSourceCard&) = default;
};

// The physical remotes' cards, emphasized, in the order offered; the Siri Remote's once per
// generation.
std::vector<OnboardingControlSourceCard> physicalControlSourceCards(
    const std::vector<OnboardingControlSource>& physical);
// The companions' cards, plain, without a generation.
std::vector<OnboardingControlSourceCard> alternativeControlSourceCards(
    const std::vector<OnboardingControlSource>& alternatives);

// The grid's rows are 8 apart when compact and 10 otherwise.
double controlSourceGridRowSpacing(bool compact);

// Everything a card draws but its thumbnail.
struct OnboardingControlSourceCardLook {
  // "control-source.<source>", followed by ".<generation>" for a generation's card.
  std::string identifier;
  std::string titleKey;
  std::string detailKey;
  // The Xiaomi remote's recommendation, in the accent colour; none for the others.
  std::optional<std::string_view> badgeKey;
  bool selected = false;
  OnboardingSelectionMark mark;
  OnboardingCardSurface surface;
  double inset = 0;
  double minimumHeight = 0;
  int detailLineLimit = 0;
  friend bool operator==(const OnboardingControlSourceCardLook&,
                         const OnboardingControlSourceCardLook&) = default;
};

// The stored choice the cards are marked by. A Siri Remote card is chosen only with its own
// generation stored (no generation on either side counts as the same).
struct OnboardingStoredControlSource {
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::optional<OnboardingAppleRemoteGeneration> appleGeneration;
};
OnboardingControlSourceCardLook controlSourceCardLook(const OnboardingControlSourceCard& card,
                                                      bool compact,
                                                      const OnboardingStoredControlSource& stored);

// A remote's photo from the application's resources, fitted with its aspect ratio kept inside a
// centred frame of `width` × `height` clipped to corners of radius 8.
struct OnboardingCardPhoto {
  std::string resourceName;
  double width = 0;
  double height = 0;
  friend bool operator==(const OnboardingCardPhoto&, const OnboardingCardPhoto&) = default;
};
// The photo a card tries first: only the Xiaomi remote's, of the selected profile's model.
std::optional<OnboardingCardPhoto> controlSourcePhoto(
    OnboardingControlSource source, bool emphasized,
    std::optional<XiaomiRemoteModel> selectedModel);
// The tile drawn instead of a photo, or when the photo cannot be read.
OnboardingSymbolTile controlSourceSymbolTile(OnboardingControlSource source, bool emphasized);

// The row that unfolds the companions: none while no companion is offered.
struct OnboardingAlternativeSourcesRow {
  std::string_view chevron;
  // The number of companions offered, in decimal.
  std::string count;
  friend bool operator==(const OnboardingAlternativeSourcesRow&,
                         const OnboardingAlternativeSourcesRow&) = default;
};
std::optional<OnboardingAlternativeSourcesRow> alternativeSourcesRow(std::size_t alternatives,
                                                                     bool expanded);

// ---- The control-method page ----

inline constexpr std::string_view kControlMethodTitleKey = "onboarding.control_method.title";
inline constexpr std::string_view kControlMethodDetailKey = "onboarding.control_method.detail";

// The methods without a physical remote, in the page's order.
inline constexpr std::array kOfferedControlMethods{OnboardingControlMethod::iPhoneApp,
                                                   OnboardingControlMethod::webRemote};

// A method card's badge: an accented text on a capsule, or plain text in the secondary style.
struct OnboardingMethodBadge {
  std::string_view key;
  bool capsule = false;
  friend bool operator==(const OnboardingMethodBadge&, const OnboardingMethodBadge&) = default;
};

struct OnboardingControlMethodCardLook {
  // "control-method.<method>".
  std::string identifier;
  std::string titleKey;
  std::string detailKey;
  OnboardingSymbolTile tile;
  std::optional<OnboardingMethodBadge> badge;
  bool selected = false;
  OnboardingSelectionMark mark;
  OnboardingCardSurface surface;
  friend bool operator==(const OnboardingControlMethodCardLook&,
                         const OnboardingControlMethodCardLook&) = default;
};
OnboardingControlMethodCardLook controlMethodCardLook(OnboardingControlMethod method,
                                                      OnboardingControlMethod stored);

}  // namespace kestrune
