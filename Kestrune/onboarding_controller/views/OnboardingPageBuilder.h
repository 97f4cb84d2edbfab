#pragma once

// What every onboarding page is built with: the window's page ports (what the pages read, the
// texts among it, and the requests their controls make), the appearance the window is drawn
// in, the pictures of the texts' resource bundle, and the small builders the pages share. The
// builders give the pages one look (titles, feature lines, status cards, permission rows, side
// checks and panels) and route every control through the interaction probe: with a probe
// present, an action button, a link or a toggle registers under its identifier each time it is
// made, and a link records its address instead of opening it. An identifier is also the
// control's object name. The builders add no style to the controls they return: the caller
// picks the button style and lays out the label. Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"
#include "ViewKit/Binding.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {
class Button;
class Stack;
class Text;
class Toggle;
enum class ToggleStyle;
}  // namespace lumaro::viewkit

namespace kestrune {

class LocalizationStore;

class OnboardingPageBuilder {
 public:
  // The ports outlive the builder, which builds for a window drawn in `appearance`.
  explicit OnboardingPageBuilder(
      const OnboardingPagePorts& ports,
      lumaro::viewkit::Appearance appearance = lumaro::viewkit::Appearance::light);
  // The same ports, for a window drawn in `appearance`.
  OnboardingPageBuilder inAppearance(lumaro::viewkit::Appearance appearance) const;

  const OnboardingPagePorts& ports() const { return *ports_; }
  OnboardingWindowSource& window() const { return ports_->window; }
  OnboardingWindowRequests& windowRequests() const { return ports_->windowRequests; }
  OnboardingSetupSource& setup() const { return ports_->setup; }
  OnboardingSetupRequests& setupRequests() const { return ports_->setupRequests; }
  OnboardingVoiceSource& voice() const { return ports_->voice; }
  OnboardingVoiceRequests& voiceRequests() const { return ports_->voiceRequests; }
  const LocalizationStore& localization() const;
  lumaro::viewkit::Appearance appearance() const { return appearance_; }
  std::string text(std::string_view key) const;

  // The picture "<resourceName>.png" at the top of the texts' resource bundle, read now; a null
  // image when there is no such file or it holds no readable image.
  QImage bundledRemoteImage(std::string_view resourceName) const;

  // The widget a stack is the layout of, which its elements take as their parent.
  static QWidget* host(const lumaro::viewkit::Stack& stack);
  // Adds an element that keeps its own width at the stack's leading edge.
  static void addLeading(lumaro::viewkit::Stack& stack, QWidget* element);
  // A symbol centred on a filled circle `diameter` across; the symbol is named "icon".
  static QWidget* symbolOnCircle(std::string_view symbol, lumaro::viewkit::FontSpec font,
                                 lumaro::viewkit::ColorSpec tint, lumaro::viewkit::ColorSpec circle,
                                 double diameter, QWidget* parent);
  // A text that wraps onto as many lines as it needs at the width it is given.
  static lumaro::viewkit::Text* paragraph(std::string_view text, lumaro::viewkit::FontSpec font,
                                          lumaro::viewkit::ColorSpec color, QWidget* parent);

  // ---- Controls that register with the probe ----

  // A plain button running `action`; with a probe, `actions[id]` is the same action.
  lumaro::viewkit::Button* onboardingActionButton(const std::string& id,
                                                  std::function<void()> action,
                                                  QWidget* parent) const;
  // A plain button that opens `destination`; with a probe the address is only recorded there.
  lumaro::viewkit::Button* onboardingLink(const std::string& id, std::string destination,
                                          QWidget* parent) const;
  // A toggle bound to `isOn`, in the button style or the one given; with a probe, registered
  // with the value it has now and a setter that writes through the binding.
  lumaro::viewkit::Toggle* onboardingToggle(const std::string& id,
                                            lumaro::viewkit::Binding<bool> isOn,
                                            QWidget* parent) const;
  lumaro::viewkit::Toggle* onboardingToggle(const std::string& id,
                                            lumaro::viewkit::Binding<bool> isOn, QWidget* parent,
                                            lumaro::viewkit::ToggleStyle style) const;
  // No focus ring around the control, as the window's own buttons have none.
  static void onboardingFocusEffectDisabled(QWidget* control);

  // ---- Layout ----

  // A page title: bold 30 with the letters set closer, wrapping.
  lumaro::viewkit::Text* onboardingTitle(std::string_view title, QWidget* parent) const;
  // The symbol in the accent colour beside the key's text.
  QWidget* featureLine(std::string_view symbol, std::string_view key, QWidget* parent) const;
  // A card with a tinted circular icon (exactly `icon`), a title and a detail (both already
  // looked up), taking the whole width.
  QWidget* statusCard(std::string_view icon, std::string_view title, std::string_view detail,
                      bool isComplete,
                      const std::optional<lumaro::viewkit::ColorSpec>& pendingColor, bool compact,
                      QWidget* parent) const;
  // A full-width row for one system permission, one click target running `action` (granted or
  // not).
  lumaro::viewkit::Button* permissionRow(const std::string& id, std::string_view icon,
                                         std::string_view titleKey, std::string_view detailKey,
                                         bool granted, std::function<void()> action,
                                         QWidget* parent) const;
  // The row confirming that the phone app is installed, a toggle of the window's confirmation
  // under "permission.iphone-app-installed".
  lumaro::viewkit::Toggle* iphoneAppInstalledRow(QWidget* parent) const;
  // One line of the right-hand status panel.
  QWidget* sideCheck(std::string_view key, bool isComplete, QWidget* parent) const;
  // A titled panel of the right-hand pane, at most 300 wide; `content` adds its elements to the
  // panel's column.
  QWidget* sidePanel(std::string_view titleKey,
                     const std::function<void(lumaro::viewkit::Stack&)>& content,
                     QWidget* parent) const;

 private:
  const OnboardingPagePorts* ports_;
  lumaro::viewkit::Appearance appearance_;
};

}  // namespace kestrune
