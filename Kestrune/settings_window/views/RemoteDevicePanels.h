#pragma once

// The connection page's two remote panels. Main thread only; each reads the remote panels'
// source through its presenter and, when the source announces a change, asks again and remakes
// only the parts whose values differ from those it shows.
//
// `ConnectionDevicePanel`: the remote in use. While a remembered remote is connected, the
// vertical remote selector, the selected remote's photo (the unrecognised-remote placeholder for
// a Siri Remote or a model without a photo, the Chromecast remote's photo at its own size, else
// the catalogue photo, in 82 × 166 points) and, while the selected remote is connected, the
// link, voice and shortcut status lines. Otherwise the empty state: the remote symbol, the title
// and the note that the configuration is kept, and, while no remote has ever been remembered,
// the connection status with the discovery button. One centred column, 16 points apart.
//
// `DevicesPanel`: the title, the row that sets up a new remote (back to onboarding), a divider,
// the remembered remotes that are not connected under a header that folds them, or a line
// saying why there are none, and, while Bluetooth cannot be used, the reason in orange with the
// button that opens the system's Bluetooth settings. One column, 10 points apart.

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/views/RemoteDevicesPresenter.h"

namespace lumaro::viewkit {
class Button;
class HoverAnimator;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class RemoteDeviceCard;
class RemoteDeviceSelector;
class TextLookup;

// One status line: the symbol in the tint, 18 points wide, then the text verbatim in the caption
// font and the secondary style, on as many lines as it needs.
QWidget* connectionStatusLine(const ConnectionStatusLineValue& line, QWidget* parent = nullptr);

class ConnectionDevicePanel final : public QWidget {
 public:
  // What the ports name, and the texts, outlive the panel, which keeps a copy of the ports;
  // `preferredLanguageTexts` names the Chromecast photo for accessibility in the user's
  // preferred languages.
  ConnectionDevicePanel(ConnectionPagePorts& ports, const TextLookup& preferredLanguageTexts,
                        QWidget* parent = nullptr);
  ~ConnectionDevicePanel() override;

  void refresh();

  const ConnectionDevicePanelPresentation& presentation() const { return shown_; }
  // The connected content's parts; null while the empty state shows.
  RemoteDeviceSelector* selector() const { return selector_; }
  QWidget* photo() const { return photo_; }
  // The status lines shown, in order.
  std::vector<QWidget*> statusLines() const;
  // The empty state's discovery button; null when it is not offered.
  lumaro::viewkit::Button* discoveryButton() const { return discovery_; }

 private:
  void showConnectedContent();
  void showEmptyState();
  QWidget* makePhoto(const ConnectionRemotePhotoChoice& choice);

  ConnectionPagePorts ports_;
  const TextLookup& preferredLanguageTexts_;
  ConnectionDevicePanelPresentation shown_;
  // What shows now: each part is made anew when its values change.
  QWidget* content_ = nullptr;
  RemoteDeviceSelector* selector_ = nullptr;
  QWidget* photo_ = nullptr;
  std::optional<ConnectionRemotePhotoChoice> photoChoice_;
  QWidget* statusColumn_ = nullptr;
  lumaro::viewkit::Button* discovery_ = nullptr;
  lumaro::Subscription changed_;
};

class DevicesPanel final : public QWidget {
 public:
  static constexpr double kHistoryHeaderMinimumHeight = 24;

  // What the ports name outlives the panel, which keeps a copy.
  explicit DevicesPanel(ConnectionPagePorts& ports, QWidget* parent = nullptr);
  ~DevicesPanel() override;

  void refresh();

  const DevicesPanelPresentation& presentation() const { return shown_; }
  lumaro::viewkit::Button* newDeviceRow() const { return newDevice_; }
  lumaro::viewkit::HoverAnimator& newDeviceHover() const { return *newDeviceHover_; }
  // The pointer is over the new-device row, which the panel keeps to itself.
  bool isNewDeviceRowHovered() const { return newDeviceHovered_; }
  // The history header while remembered remotes are listed, else null.
  lumaro::viewkit::Button* historyHeader() const { return historyHeader_; }
  std::vector<RemoteDeviceCard*> historyCards() const { return historyCards_; }
  // The line under the title while none is listed, else null.
  lumaro::viewkit::Text* historyEmptyText() const { return historyEmpty_; }
  // The Bluetooth block's message and button, null without a block.
  lumaro::viewkit::Text* bluetoothBlockText() const { return blockText_; }
  lumaro::viewkit::Button* openBluetoothButton() const { return openBluetooth_; }

 private:
  void makeNewDeviceRow();
  void showNewDeviceHover();
  void showHistory(const RemoteDevicesPresenter& presenter);
  void showBluetoothBlock();

  ConnectionPagePorts ports_;
  DevicesPanelPresentation shown_;
  bool hasShown_ = false;
  bool newDeviceHovered_ = false;
  lumaro::viewkit::Button* newDevice_ = nullptr;
  lumaro::viewkit::HoverAnimator* newDeviceHover_ = nullptr;
  QWidget* history_ = nullptr;
  // The header or the title with its text, and the block: made anew on every refresh.
  std::vector<QWidget*> historyParts_;
  lumaro::viewkit::Button* historyHeader_ = nullptr;
  // The cards listed, kept while their remote stays listed.
  std::vector<RemoteDeviceCard*> historyCards_;
  std::map<RemoteDeviceCard*, lumaro::Uuid> historyCardIDs_;
  // The window's answers to each card's requests, ended with the card.
  std::map<RemoteDeviceCard*, std::vector<lumaro::Subscription>> historyCardRequests_;
  lumaro::viewkit::Text* historyEmpty_ = nullptr;
  QWidget* block_ = nullptr;
  lumaro::viewkit::Text* blockText_ = nullptr;
  lumaro::viewkit::Button* openBluetooth_ = nullptr;
  lumaro::Subscription changed_;
};

}  // namespace kestrune
