#pragma once

// The mapping page's voice settings panel, one column 12 apart: its title; a divider and the
// voice-key mode control (its title, one segment per mode with the stored mode's prominent,
// the help, and while the mode is not Fn the mismatch notice whose action returns it to Fn);
// for the Chromecast remote a divider and its voice mode control; unless the remote toggles
// voice a divider and the Fn-tap control (its switch and hint, disabled and drawn at 55 % while
// the mode is not Fn); when the page asks for it and the remote has a touch surface a divider
// and the Siri Remote scroll-arrow switch; and the restore-defaults button at the trailing
// edge. Each control acts at once through the presenter and shows what is stored; the panel
// follows the mapping page's source and makes its content anew only when the presenter's table
// changes. Main thread only.

#include <QWidget>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/views/MappingVoiceSettingsPresenter.h"

namespace lumaro::viewkit {
class Button;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class ChromecastVoiceModeControl;
class NoticeInline;
struct MappingPagePorts;

class MappingVoiceSettingsPanel final : public QWidget {
 public:
  // The ports outlive the panel. The Chromecast voice mode control, which reads the connection
  // page's state, is made over the connection family's ports.
  MappingVoiceSettingsPanel(MappingPagePorts& ports, ConnectionPagePorts connection,
                            bool includeSiriScrollArrow, QWidget* parent = nullptr);
  ~MappingVoiceSettingsPanel() override;

  void refresh();

  // ---- The parts, for tests; null while absent ----
  // One per mode in the picker's order.
  const std::vector<lumaro::viewkit::Button*>& voiceKeySegments() const { return segments_; }
  NoticeInline* mismatchNotice() const { return notice_; }
  lumaro::viewkit::Button* mismatchAction() const { return noticeAction_; }
  ChromecastVoiceModeControl* chromecastVoiceModeControl() const { return chromecast_; }
  QWidget* fnTapControl() const { return fnTap_; }
  lumaro::viewkit::Toggle* fnTapSwitch() const { return fnTapSwitch_; }
  lumaro::viewkit::Toggle* scrollArrowSwitch() const { return scrollArrow_; }
  lumaro::viewkit::Button* restoreDefaultsButton() const { return restore_; }

 private:
  void makeContent(const MappingVoiceSettingsPresentation& shown);

  MappingPagePorts& ports_;
  ConnectionPagePorts connection_;
  const bool includeSiriScrollArrow_;
  std::optional<MappingVoiceSettingsPresentation> shown_;
  QWidget* content_ = nullptr;
  std::vector<lumaro::viewkit::Button*> segments_;
  NoticeInline* notice_ = nullptr;
  lumaro::viewkit::Button* noticeAction_ = nullptr;
  lumaro::Subscription noticeActionPressed_;
  ChromecastVoiceModeControl* chromecast_ = nullptr;
  QWidget* fnTap_ = nullptr;
  lumaro::viewkit::Toggle* fnTapSwitch_ = nullptr;
  lumaro::viewkit::Toggle* scrollArrow_ = nullptr;
  lumaro::viewkit::Button* restore_ = nullptr;
  lumaro::Subscription changed_;
};

}  // namespace kestrune
