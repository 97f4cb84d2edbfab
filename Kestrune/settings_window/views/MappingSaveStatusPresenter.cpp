#include "Kestrune/settings_window/views/MappingSaveStatusPresenter.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;
using Outcome = ButtonMappingWriteRecovery::Outcome;
using Tone = MappingSaveStatusTone;

MappingSaveStatusLayout mappingSaveStatusLayout(const MappingSaveStatusInputs& inputs) {
  const ButtonMappingSaveState& shown = inputs.shown;
  MappingSaveStatusLayout layout;
  layout.restoreShown = shown.holdClearFailedByActionChange;
  if (shown.outcome == Outcome::unknown) {
    layout.textKey = "button_mapping.save.unknown";
    layout.tone = Tone::failure;
    layout.tipKey = layout.textKey;
    return layout;
  }
  if (!inputs.writable) {
    layout.textKey =
        inputs.profileEdited ? "button_mapping.save.unsupported" : "button_mapping.save.read_only";
    layout.tone = Tone::plain;
    return layout;
  }
  if (shown.holdClearFailedByActionChange) {
    layout.textKey = "button_mapping.hold.clear_failed_by_action";
    layout.tone = Tone::failure;
    return layout;
  }
  if (shown.holdClearedByActionChange) {
    layout.textKey = "button_mapping.hold.cleared_by_action";
    layout.tone = Tone::success;
    return layout;
  }
  if (!shown.outcome) {
    layout.textKey = "button_mapping.save.automatic";
    layout.tone = Tone::secondary;
  } else if (shown.outcome == Outcome::saved) {
    layout.textKey = "button_mapping.save.success";
    layout.tone = Tone::success;
  } else {
    layout.textKey =
        inputs.holdOnly ? "button_mapping.save.hold_failed" : "button_mapping.save.failed";
    layout.tone = Tone::failure;
  }
  layout.tipKey = layout.textKey;
  layout.retryShown = shown.retry.has_value();
  return layout;
}

ColorSpec mappingSaveStatusTextColor(MappingSaveStatusTone tone) {
  switch (tone) {
    case Tone::failure:
      return ColorSpec::system(SystemColor::red);
    case Tone::plain:
      return ColorSpec::system(SystemColor::primary);
    case Tone::secondary:
      return ColorSpec::system(SystemColor::secondary);
    case Tone::success:
      break;
  }
  return ColorSpec::dynamic({"white", {1, 1, 1, 1}, {1, 1, 1, 1}});
}

}  // namespace kestrune
