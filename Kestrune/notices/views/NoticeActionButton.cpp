#include "Kestrune/notices/views/NoticeActionButton.h"

#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Text.h"

namespace kestrune {

lumaro::viewkit::Button* makeNoticeActionButton(const NoticeAction& action,
                                                lumaro::viewkit::ColorSpec titleColor,
                                                lumaro::viewkit::Insets padding, QWidget* parent) {
  auto* button = new lumaro::viewkit::Button(lumaro::viewkit::ButtonStyle::plain, parent);
  button->setObjectName("notice.action");
  button->setFocusEffectEnabled(false);
  auto* title = new lumaro::viewkit::Text(action.title,
                                          {12.5, lumaro::viewkit::FontWeight::semibold}, button);
  title->setColor(titleColor);
  lumaro::viewkit::Stack::horizontal(button, 0, Qt::AlignCenter, padding).add(title);
  lumaro::viewkit::setAccessibilityLabel(button, action.title);
  return button;
}

}  // namespace kestrune
