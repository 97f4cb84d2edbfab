#pragma once

// The application detail panel's places for the editors of other parts of the page: the inline
// application shortcut editor and the input-target learning editor in the focus card, and the
// scroll-region editor in its own card. Each returns a new widget for the shown profile, or none
// for an empty place. The panel asks again only when it shows another profile or the place
// comes back after the focus strategy left it; the widget follows the page's source itself,
// re-reading the profile by its id. Main thread only.

class QWidget;

namespace kestrune {

struct CustomApplicationProfile;
struct ApplicationsPagePorts;

class ApplicationDetailPanelSlots {
 public:
  virtual ~ApplicationDetailPanelSlots() = default;

  // While the profile focuses with its keyboard shortcut: the shortcut editor, above the back
  // button.
  virtual QWidget* shortcutEditor(ApplicationsPagePorts&, const CustomApplicationProfile&) {
    return nullptr;
  }
  // While the profile focuses the recorded input: the learning editor, above the learn hint.
  virtual QWidget* inputTargetLearning(ApplicationsPagePorts&, const CustomApplicationProfile&) {
    return nullptr;
  }
  // The scroll-region card's content.
  virtual QWidget* scrollRegionEditor(ApplicationsPagePorts&, const CustomApplicationProfile&) {
    return nullptr;
  }
};

}  // namespace kestrune
