#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"

#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/theme/K4T4TTheme.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;

namespace {
constexpr std::string_view kSeparator = " \u00B7 ";   // middle dot
constexpr std::string_view kDetailDash = " \u2014 ";  // em dash
}  // namespace

std::string mappingPhotoResource(std::optional<XiaomiRemoteModel> model) {
  return VoiceRemoteCatalog::photoResource(model.value_or(XiaomiRemoteModel::rc003))
      .value_or("RC003-remote-photo");
}

MappingCardLook mappingCardLook(bool selected, bool active, bool reserved) {
  MappingCardLook look;
  if (active) {
    look.tint = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.11);
    look.border = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.85);
    look.borderWidth = 1.75;
  } else if (selected) {
    look.tint = ColorSpec::dynamic(K4T4TTheme::accent, 0.06);
    look.border = ColorSpec::dynamic(K4T4TTheme::accent, 0.65);
    look.borderWidth = 1.25;
  } else {
    look.border = ColorSpec::dynamic(K4T4TTheme::hairlineBorder);
    look.borderWidth = 1.0;
  }
  look.shadowRadius = selected ? 5 : 2.5;
  look.opacity = reserved ? 0.5 : 1.0;
  look.takesClicks = !reserved;
  return look;
}

VoiceCardLook voiceCardLook(bool voiceActive) {
  const auto& tint = voiceActive ? K4T4TTheme::liveActive : K4T4TTheme::accent;
  VoiceCardLook look;
  look.tint = ColorSpec::dynamic(tint);
  look.chipBackground = ColorSpec::dynamic(tint, 0.12);
  if (voiceActive) {
    look.liveLayer = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.11);
    look.border = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.85);
    look.borderWidth = 1.5;
  } else {
    look.border = ColorSpec::dynamic(K4T4TTheme::hairlineBorder);
    look.borderWidth = 1.0;
  }
  look.shadowRadius = 3;
  return look;
}

std::string_view triggerTitleKey(ButtonTrigger trigger) {
  switch (trigger) {
    case ButtonTrigger::singleClick:
      return "trigger.single_click";
    case ButtonTrigger::doubleClick:
      return "trigger.double_click";
    case ButtonTrigger::longPress:
      return "trigger.long_press";
  }
  return "trigger.single_click";
}

FontWeight actionSummaryWeight(ButtonTrigger trigger) {
  return trigger == ButtonTrigger::singleClick ? FontWeight::semibold : FontWeight::regular;
}

bool showsInheritedLink(std::optional<RemoteMappingActionSource> source) {
  return source == RemoteMappingActionSource::inherited;
}

std::string actionHelp(std::string_view buttonName, std::string_view triggerTitle,
                       std::string_view detail) {
  std::string help;
  help.append(buttonName).append(kSeparator).append(triggerTitle);
  if (!detail.empty()) {
    help.append(kDetailDash).append(detail);
  }
  return help;
}

std::string holdChipToolTip(std::string_view buttonName, std::string_view holdSummary) {
  std::string tip;
  tip.append(buttonName).append(kSeparator).append(holdSummary);
  return tip;
}

}  // namespace kestrune
