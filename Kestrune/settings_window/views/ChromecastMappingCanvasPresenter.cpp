#include "Kestrune/settings_window/views/ChromecastMappingCanvasPresenter.h"

#include <cmath>

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"
#include "Kestrune/theme/K4T4TTheme.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;

namespace {

ColorSpec theme(const lumaro::viewkit::DynamicColor& color, double opacity = 1) {
  return ColorSpec::dynamic(color, opacity);
}

}  // namespace

ChromecastMappingCanvasInputs chromecastMappingCanvasInputs(MappingPagePorts& ports) {
  const ChromecastMappingSource& chromecast = ports.chromecast;
  MappingPageRequests& requests = ports.requests;
  const LocalizationStore& texts = ports.texts;

  ChromecastMappingCanvasInputs inputs;
  inputs.selectedControlID = {
      [&chromecast] { return chromecast.selectedChromecastControlID(); },
      [&requests](const std::string& id) { requests.selectChromecastControl(id); },
  };
  inputs.activeControlIDs = chromecast.activeChromecastControlIDs();
  inputs.voiceActive = chromecast.isChromecastVoiceActive();
  inputs.labels = {.voiceTitle = texts.text("chromecast.mapping.voice.title"),
                   .voiceFixed = texts.text("chromecast.mapping.voice.fixed"),
                   .voiceDetail = texts.text("chromecast.mapping.voice.detail")};
  inputs.systemReservedControlIDs = chromecast.chromecastReservedControlIDs();
  return inputs;
}

std::string SettingsChromecastCanvasSource::buttonTitle(const std::string& controlID) const {
  return source_.chromecastButtonTitle(controlID);
}

std::string SettingsChromecastCanvasSource::triggerTitle(const std::string& trigger) const {
  return source_.chromecastTriggerTitle(trigger);
}

ChromecastMappingSlotSummary SettingsChromecastCanvasSource::actionSummary(
    const std::string& controlID, const std::string& trigger) const {
  return source_.chromecastActionSummary(controlID, trigger);
}

ChromecastMappingSlotSummary SettingsChromecastCanvasSource::holdSummary(
    const std::string& controlID) const {
  return source_.chromecastHoldSummary(controlID);
}

std::vector<lumaro::Subscription> followChromecastCanvasRequests(
    MappingPageRequests& requests, ChromecastMappingCanvasRequests& canvas) {
  std::vector<lumaro::Subscription> followed;
  followed.push_back(canvas.editRequested().connect(
      [&requests](const std::string& controlID, const std::string& trigger) {
        requests.editChromecastAction(controlID, trigger);
      }));
  followed.push_back(canvas.holdEditRequested().connect(
      [&requests](const std::string& controlID) { requests.editChromecastHold(controlID); }));
  followed.push_back(canvas.voiceSettingsRequested().connect(
      [&requests] { requests.presentChromecastVoiceSettings(); }));
  return followed;
}

std::vector<std::string> chromecastCanvasControlIDs() {
  std::vector<std::string> ids;
  for (ChromecastRemoteControl control : lumaro::allCases<ChromecastRemoteControl>()) {
    ids.emplace_back(canvasControlID(control));
  }
  return ids;
}

int chromecastGridColumnCount(double width) {
  using M = ChromecastMappingCanvasMetrics;
  const double fitting =
      std::floor((width + M::columnSpacing) / (M::columnMinimum + M::columnSpacing));
  return std::max(1, static_cast<int>(fitting));
}

ChromecastCardLook chromecastCardLook(bool selected, bool active, bool hovered, bool reserved) {
  ChromecastCardLook look;
  look.fills = {theme(hovered ? K4T4TTheme::cardSurfaceHover : K4T4TTheme::cardSurface)};
  if (active) {
    look.fills.push_back(theme(K4T4TTheme::liveActive, 0.08));
  } else if (selected) {
    look.fills.push_back(theme(K4T4TTheme::accent, 0.035));
  }
  if (active) {
    look.border = theme(K4T4TTheme::liveActive);
  } else if (selected) {
    look.border = theme(K4T4TTheme::accent);
  } else if (hovered) {
    look.border = theme(K4T4TTheme::hoverBorder);
  } else {
    look.border = theme(K4T4TTheme::hairlineBorder);
  }
  look.borderWidth = active ? 2 : selected ? 1.5 : 1;
  look.shadowRadius = hovered || selected ? 6 : 3;
  look.titleColor = selected ? theme(K4T4TTheme::accent) : ColorSpec::system(SystemColor::primary);
  look.opacity = reserved ? kChromecastReservedOpacity : 1;
  look.takesClicks = !reserved;
  return look;
}

ChromecastTriggerRowLook chromecastTriggerRowLook(bool configured, bool hovered) {
  return {
      .fill = theme(hovered      ? K4T4TTheme::slotHover
                    : configured ? K4T4TTheme::slotConfigured
                                 : K4T4TTheme::slotEmpty),
      .showsDot = configured,
      .summaryColor = ColorSpec::system(configured ? SystemColor::primary : SystemColor::secondary),
      .summaryWeight = configured ? FontWeight::semibold : FontWeight::regular};
}

ChromecastHoldPillLook chromecastHoldPillLook(bool configured, bool hovered) {
  ChromecastHoldPillLook look;
  look.weight = configured ? FontWeight::semibold : FontWeight::medium;
  look.fill = theme(hovered      ? K4T4TTheme::slotHover
                    : configured ? K4T4TTheme::slotConfigured
                                 : K4T4TTheme::slotEmpty);
  if (configured) {
    look.textColor = hovered ? theme(K4T4TTheme::accent) : ColorSpec::system(SystemColor::primary);
    look.border = theme(K4T4TTheme::hairlineBorder);
    look.borderWidth = 0.75;
  } else {
    look.textColor = ColorSpec::system(hovered ? SystemColor::primary : SystemColor::secondary);
  }
  return look;
}

std::string chromecastHoldPillHelp(const ChromecastMappingSlotSummary& hold) {
  return hold.detail.value_or(hold.text);
}

ChromecastVoiceBannerLook chromecastVoiceBannerLook(bool voiceActive, bool hovered) {
  const ColorSpec tint = theme(voiceActive ? K4T4TTheme::liveActive : K4T4TTheme::accent);
  ChromecastVoiceBannerLook look;
  look.symbol = voiceActive ? "waveform" : "mic.fill";
  look.tint = tint;
  look.tileFill = tint.withOpacity(0.14);
  look.badgeFill = tint.withOpacity(0.12);
  if (voiceActive) {
    look.cardFill = tint.withOpacity(0.08);
    look.border = tint.withOpacity(0.75);
    look.borderWidth = 1.5;
  } else if (hovered) {
    look.cardFill = theme(K4T4TTheme::cardSurfaceHover);
    look.border = tint.withOpacity(0.45);
  } else {
    look.cardFill = theme(K4T4TTheme::cardSurface);
    look.border = theme(K4T4TTheme::hairlineBorder);
  }
  look.shadowRadius = hovered ? 6 : 3;
  look.chevronColor = hovered ? tint : ColorSpec::system(SystemColor::secondary);
  return look;
}

ColorSpec chromecastBannerPlateFill() {
  return theme(K4T4TTheme::cardSurface, 0.65);
}

std::optional<std::string> chromecastHoveredTriggerAfter(const std::optional<std::string>& current,
                                                         std::string_view trigger, bool entered) {
  if (entered) {
    return std::string(trigger);
  }
  return current == trigger ? std::nullopt : current;
}

}  // namespace kestrune
