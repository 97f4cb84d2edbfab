#pragma once

// The connection page and its panels. Main thread only; each panel reads the connection family's
// source through its presenter and, when the source announces a change, asks again and touches
// only the parts whose values differ from those it shows.
//
// `MacMicrophoneControls`: the current voice source, the row of the label, the input picker, the
// status indicator and the arm button (while a listed input is chosen), the help, the failure
// with the privacy button, and the voice key row. The arm button's help shows above it while
// the pointer is over it, which the controls keep to themselves.
//
// `AudioSettingsPanel`: the title, the Mac microphone controls, a divider, the output picker,
// the compatibility notice while no compatible output is listed, the output level with its
// help, the status, the refresh button and the privacy note. One column, 13 points apart.
//
// `ChromecastConnectionCard`: the remote's photo beside its title, subtitle, status line, help
// and reconnect button. `ChromecastVoiceModeControl`: the title, one segment per mode offered
// and the explanation.
//
// `ConnectionPageContent`: the voice-key warning while one is published, then the panels in two
// columns: the remote in use and the devices panel at exactly 264 points, the audio panel and
// the Chromecast card (while its condition holds) in the rest. Each appearance of the page runs
// the page's appearance steps.
//
// Pickers act on every choice, the entry shown already included.

#include <QWidget>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/views/ConnectionPagePresenter.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

class QComboBox;

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class AudioSettingsPanel;
class ConnectionDevicePanel;
class DevicesPanel;
class OutputVolumeSlider;
class TextLookup;

class MacMicrophoneControls final : public QWidget {
 public:
  // What the ports name outlives the controls, which keep a copy.
  explicit MacMicrophoneControls(ConnectionPagePorts& ports, QWidget* parent = nullptr);
  ~MacMicrophoneControls() override;

  void refresh();

  QComboBox* inputPicker() const { return picker_; }
  lumaro::viewkit::Text* indicator() const { return indicator_; }
  // Null while absent.
  lumaro::viewkit::Button* armButton() const { return arm_; }
  lumaro::viewkit::Text* failureText() const { return failure_; }
  lumaro::viewkit::Button* openSettingsButton() const { return openSettings_; }
  // The arm button's help, shown while the pointer is over the button.
  QWidget* armTooltip() const { return tooltip_; }
  bool isHoveringArmButton() const { return hoveringArm_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTooltip();

  ConnectionPagePorts ports_;
  std::optional<MacMicrophoneControlsPresentation> shown_;
  // The pointer is over the arm button; kept across remakes of the content.
  bool hoveringArm_ = false;
  QWidget* content_ = nullptr;
  QComboBox* picker_ = nullptr;
  lumaro::viewkit::Text* indicator_ = nullptr;
  lumaro::viewkit::Button* arm_ = nullptr;
  lumaro::viewkit::Text* failure_ = nullptr;
  lumaro::viewkit::Button* openSettings_ = nullptr;
  QWidget* tooltip_ = nullptr;
  lumaro::Subscription changed_;
};

class AudioSettingsPanel final : public QWidget {
 public:
  static constexpr double kSliderLabelWidth = 92;
  static constexpr double kSliderValueWidth = 54;
  static constexpr double kSliderSpacing = 14;
  static constexpr std::string_view kSliderIdentifier = "output.volume";

  explicit AudioSettingsPanel(ConnectionPagePorts& ports, QWidget* parent = nullptr);
  ~AudioSettingsPanel() override;

  void refresh();

  MacMicrophoneControls* macMicrophoneControls() const { return microphone_; }
  QComboBox* outputPicker() const { return picker_; }
  // Null while no notice shows.
  QWidget* compatibilityNotice() const { return notice_; }
  OutputVolumeSlider* slider() const { return slider_; }
  lumaro::viewkit::Text* statusText() const { return status_; }
  lumaro::viewkit::Button* refreshButton() const { return refresh_; }

 private:
  void showOutputs(const AudioPanelPresentation& shown);
  void showCompatibilityNotice(bool shows);

  ConnectionPagePorts ports_;
  std::optional<AudioPanelPresentation> shown_;
  MacMicrophoneControls* microphone_ = nullptr;
  QWidget* outputRow_ = nullptr;
  QComboBox* picker_ = nullptr;
  QWidget* notice_ = nullptr;
  OutputVolumeSlider* slider_ = nullptr;
  // The slider's new values, sent as requests.
  lumaro::Subscription sliderLevel_;
  lumaro::viewkit::Text* status_ = nullptr;
  lumaro::viewkit::Button* refresh_ = nullptr;
  lumaro::Subscription changed_;
};

class ChromecastConnectionCard final : public QWidget {
 public:
  // `preferredLanguageTexts` names the photo for accessibility and outlives the card.
  ChromecastConnectionCard(ConnectionPagePorts& ports, const TextLookup& preferredLanguageTexts,
                           QWidget* parent = nullptr);
  ~ChromecastConnectionCard() override;

  void refresh();

  QWidget* statusLine() const { return statusLine_; }
  lumaro::viewkit::Button* reconnectButton() const { return reconnect_; }

 private:
  ConnectionPagePorts ports_;
  std::optional<ChromecastCardPresentation> shown_;
  QWidget* column_ = nullptr;
  QWidget* statusLine_ = nullptr;
  lumaro::viewkit::Button* reconnect_ = nullptr;
  lumaro::Subscription changed_;
};

class ChromecastVoiceModeControl final : public QWidget {
 public:
  explicit ChromecastVoiceModeControl(ConnectionPagePorts& ports, QWidget* parent = nullptr);
  ~ChromecastVoiceModeControl() override;

  void refresh();

  // One per mode offered, in order; the shown mode's is checked.
  const std::vector<lumaro::viewkit::Button*>& segments() const { return segments_; }

 private:
  ConnectionPagePorts ports_;
  std::optional<ChromecastVoiceModePresentation> shown_;
  QWidget* picker_ = nullptr;
  std::vector<lumaro::viewkit::Button*> segments_;
  lumaro::Subscription changed_;
};

class ConnectionPageContent final : public QWidget {
 public:
  static constexpr double kLeftColumnWidth = 264;

  ConnectionPageContent(ConnectionPagePorts& ports, const TextLookup& preferredLanguageTexts,
                        QWidget* parent = nullptr);
  ~ConnectionPageContent() override;

  void refresh();

  // Null while no warning is published.
  QWidget* warningPanel() const { return warning_; }
  lumaro::viewkit::Text* warningMessage() const { return warningMessage_; }
  lumaro::viewkit::Button* recheckButton() const { return recheck_; }
  QWidget* glassContainer() const { return container_; }
  QWidget* leftColumn() const { return left_; }
  AudioSettingsPanel* audioPanel() const { return audio_; }
  // Null while the card's condition does not hold.
  ChromecastConnectionCard* chromecastCard() const { return card_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showWarning(const std::optional<std::string>& messageKey);

  ConnectionPagePorts ports_;
  const TextLookup& preferredLanguageTexts_;
  std::optional<ConnectionPagePresentation> shown_;
  QWidget* warning_ = nullptr;
  lumaro::viewkit::Text* warningMessage_ = nullptr;
  lumaro::viewkit::Button* recheck_ = nullptr;
  QWidget* container_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* right_ = nullptr;
  AudioSettingsPanel* audio_ = nullptr;
  ChromecastConnectionCard* card_ = nullptr;
  lumaro::Subscription changed_;
};

// The page's header and content for its slot.
SettingsFramedPage makeConnectionPage(ConnectionPagePorts& ports,
                                      const TextLookup& preferredLanguageTexts);

}  // namespace kestrune
