#pragma once

// The button of a notice card: the action's title, 12.5 points semibold, in a plain button
// padded as the card asks; the card gives it its action. Main thread only.

#include "Kestrune/notices/Notice.h"
#include "ViewKit/Color.h"
#include "ViewKit/Layout.h"

class QWidget;

namespace lumaro::viewkit {
class Button;
}  // namespace lumaro::viewkit

namespace kestrune {

lumaro::viewkit::Button* makeNoticeActionButton(const NoticeAction& action,
                                                lumaro::viewkit::ColorSpec titleColor,
                                                lumaro::viewkit::Insets padding, QWidget* parent);

}  // namespace kestrune
