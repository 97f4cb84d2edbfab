#include "Kestrune/settings_window/views/RemoteDevicePanels.h"

#include <QPainter>
#include <algorithm>
#include <map>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/RemoteDeviceSelector.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Hover.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::HoverAnimator;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::resolveColor;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

constexpr double kPhotoWidth = 82;
constexpr double kPhotoHeight = 166;

const ColorSpec kSecondary = ColorSpec::system(SystemColor::secondary);

// A widget of a fixed frame holding one child centred.
QWidget* framed(QWidget* child, double width, double height, QWidget* parent) {
  auto* frame = new QWidget(parent);
  lumaro::viewkit::setFixedFrame(frame, width, height);
  child->setParent(frame);
  Stack::vertical(frame, 0, Qt::Alignment()).add(child);
  return frame;
}

}  // namespace

QWidget* connectionStatusLine(const ConnectionStatusLineValue& line, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QString::fromStdString(line.symbol));
  auto* symbol = new SymbolImage(line.symbol, lumaro::viewkit::TextStyle::caption, line.tint, row);
  symbol->setFixedWidth(points(18));
  auto* label = panelText(line.text, lumaro::viewkit::TextStyle::caption, kSecondary, 0, row);
  label->setObjectName("text");
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The symbol on the first line of the text.
  Stack::horizontal(row, 8, Qt::AlignTop).add(symbol).add(label, 1);
  return row;
}

// ---- ConnectionDevicePanel ----

ConnectionDevicePanel::ConnectionDevicePanel(ConnectionPagePorts& ports,
                                             const TextLookup& preferredLanguageTexts,
                                             QWidget* parent)
    : QWidget(parent), ports_(ports), preferredLanguageTexts_(preferredLanguageTexts) {
  setObjectName("connectionDevicePanel");
  Stack::vertical(this, 0, Qt::Alignment());
  changed_ = ports_.devices.changed().connect([this] { refresh(); });
  refresh();
}

ConnectionDevicePanel::~ConnectionDevicePanel() = default;

std::vector<QWidget*> ConnectionDevicePanel::statusLines() const {
  std::vector<QWidget*> lines;
  if (statusColumn_ != nullptr) {
    for (QObject* child : statusColumn_->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) {
        lines.push_back(widget);
      }
    }
  }
  return lines;
}

void ConnectionDevicePanel::refresh() {
  const ConnectionDevicePanelPresentation next =
      RemoteDevicesPresenter(ports_).connectionDevicePanel();
  if (content_ != nullptr && next == shown_) {
    return;
  }
  const bool contentChanges =
      content_ == nullptr || next.showsConnectedContent != shown_.showsConnectedContent;
  const bool statusLinesChange = contentChanges || next.statusLines != shown_.statusLines;
  shown_ = next;
  if (contentChanges) {
    delete content_;
    content_ = new QWidget(this);
    Stack::vertical(content_, 16, Qt::AlignHCenter);
    layout()->addWidget(content_);
    selector_ = nullptr;
    photo_ = nullptr;
    photoChoice_.reset();
    statusColumn_ = nullptr;
    discovery_ = nullptr;
    if (shown_.showsConnectedContent) {
      // The selector follows the source itself, and is kept while remotes stay connected.
      selector_ = new RemoteDeviceSelector(ports_, true, content_);
      content_->layout()->addWidget(selector_);
    }
  }
  if (shown_.showsConnectedContent) {
    if (statusLinesChange || photoChoice_ != shown_.photo) {
      showConnectedContent();
    }
  } else {
    showEmptyState();
  }
}

void ConnectionDevicePanel::showConnectedContent() {
  auto* column = static_cast<QBoxLayout*>(content_->layout());
  if (photoChoice_ != shown_.photo) {
    delete photo_;
    photo_ = makePhoto(shown_.photo);
    photoChoice_ = shown_.photo;
    column->insertWidget(1, photo_, 0, Qt::AlignHCenter);
  }
  delete statusColumn_;
  statusColumn_ = nullptr;
  if (!shown_.statusLines.empty()) {
    statusColumn_ = new QWidget(content_);
    statusColumn_->setObjectName("statusLines");
    Stack lines = Stack::vertical(statusColumn_, 9, Qt::Alignment());
    for (const ConnectionStatusLineValue& line : shown_.statusLines) {
      lines.add(connectionStatusLine(line, statusColumn_));
    }
    column->addWidget(statusColumn_);
  }
}

void ConnectionDevicePanel::showEmptyState() {
  // Made anew: every part follows the coordinator's texts.
  QLayout* column = content_->layout();
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  discovery_ = nullptr;
  const LocalizationStore& texts = ports_.texts;
  auto* symbol = new SymbolImage("appletvremote.gen4.fill", {30}, kSecondary, content_);
  symbol->setObjectName("symbol");
  auto* title = panelText(texts.text("connection.history.empty"), {14, FontWeight::semibold},
                          ColorSpec::system(SystemColor::primary), 1, content_);
  title->setObjectName("title");
  auto* keep =
      panelText(texts.text("connection.history.keep_configuration"), {12}, kSecondary, 0, content_);
  keep->setObjectName("keepConfiguration");
  keep->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* stack = static_cast<QBoxLayout*>(column);
  stack->addWidget(symbol, 0, Qt::AlignHCenter);
  stack->addWidget(title, 0, Qt::AlignHCenter);
  stack->addWidget(keep);
  if (shown_.offersDiscovery) {
    auto* status =
        panelText(shown_.statusText, {12}, ColorSpec::system(SystemColor::primary), 0, content_);
    status->setObjectName("status");
    status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(status);
    discovery_ = new Button(ButtonStyle::bordered, content_);
    discovery_->setObjectName("discovery");
    discovery_->setTitle(texts.text(shown_.discoveryTitleKey));
    compatibilityButtonStyle(discovery_, CompatibilityButtonStyle::standard,
                             ports_.renderingPolicy);
    discovery_->setAction([ports = ports_] { RemoteDevicesPresenter(ports).discoveryPressed(); });
    stack->addWidget(discovery_, 0, Qt::AlignHCenter);
  }
}

QWidget* ConnectionDevicePanel::makePhoto(const ConnectionRemotePhotoChoice& choice) {
  const LocalizationStore& texts = ports_.texts;
  const RemoteCatalogPhoto::BundleResolver bundle = [&texts] { return texts.resourceBundle(); };
  using Kind = ConnectionRemotePhotoChoice::Kind;
  QWidget* photo = nullptr;
  switch (choice.kind) {
    case Kind::chromecast:
      photo = new ChromecastConnectionPhoto(bundle, preferredLanguageTexts_, content_);
      break;
    case Kind::catalog:
      photo = framed(new RemoteCatalogPhoto(bundle, texts, choice.resourceName), kPhotoWidth,
                     kPhotoHeight, content_);
      break;
    case Kind::unrecognized:
      photo = framed(new UnrecognizedRemotePhoto(texts), kPhotoWidth, kPhotoHeight, content_);
      break;
  }
  photo->setObjectName("photo");
  return photo;
}

// ---- DevicesPanel ----

DevicesPanel::DevicesPanel(ConnectionPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("devicesPanel");
  const LocalizationStore& texts = ports_.texts;
  auto* title = panelText(texts.text("connection.devices.title"), {13, FontWeight::semibold},
                          ColorSpec::system(SystemColor::primary), 1, this);
  title->setObjectName("title");
  makeNewDeviceRow();
  history_ = new QWidget(this);
  history_->setObjectName("history");
  Stack::vertical(history_, 10, Qt::Alignment());
  Stack::vertical(this, 10, Qt::Alignment())
      .add(title)
      .add(newDevice_)
      .add(new PanelDivider(this))
      .add(history_);
  changed_ = ports_.devices.changed().connect([this] { refresh(); });
  refresh();
}

DevicesPanel::~DevicesPanel() = default;

void DevicesPanel::makeNewDeviceRow() {
  const LocalizationStore& texts = ports_.texts;
  newDevice_ = new Button(ButtonStyle::plain, this);
  newDevice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  newDevice_->setObjectName(
      lumaro::viewkit::toQString(RemoteDevicesPresenter::kNewDeviceIdentifier));
  lumaro::viewkit::setAccessibilityIdentifier(newDevice_,
                                              RemoteDevicesPresenter::kNewDeviceIdentifier);
  lumaro::viewkit::setAccessibilityLabel(newDevice_, texts.text("connection.devices.new.title"));
  lumaro::viewkit::setAccessibilityHint(newDevice_, texts.text("connection.devices.new.detail"));

  const ColorSpec accent = ColorSpec::system(SystemColor::accent);
  auto* icon = new Button(ButtonStyle::plain, newDevice_);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon->setBackground(accent.withOpacity(0.12), 7);
  lumaro::viewkit::setFixedFrame(icon, 28, 28);
  Stack::vertical(icon, 0, Qt::AlignCenter)
      .add(new SymbolImage("plus", {13, FontWeight::semibold}, accent, icon));
  auto* lines = new QWidget(newDevice_);
  lines->setAttribute(Qt::WA_TransparentForMouseEvents);
  Stack::vertical(lines, 2, Qt::Alignment())
      .add(panelText(texts.text("connection.devices.new.title"), {13, FontWeight::semibold},
                     ColorSpec::system(SystemColor::primary), 1, lines))
      .add(panelText(texts.text("connection.devices.new.detail"), {12}, kSecondary, 1, lines));
  auto* chevron =
      new SymbolImage("chevron.right", {12, FontWeight::semibold}, kSecondary, newDevice_);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  Stack::horizontal(newDevice_, 10, Qt::AlignVCenter, Insets::symmetric(6, 9))
      .add(icon)
      .add(lines)
      .spacer()
      .add(chevron);
  newDevice_->setAction([ports = ports_] { RemoteDevicesPresenter(ports).newDeviceRequested(); });
  newDeviceHover_ = new HoverAnimator(
      newDevice_, [] {},
      [this](bool hovered) {
        newDeviceHovered_ = hovered;
        showNewDeviceHover();
      });
  showNewDeviceHover();
}

void DevicesPanel::showNewDeviceHover() {
  newDevice_->setBackground(newDeviceHovered_ ? ColorSpec::system(SystemColor::primary, 0.045)
                                              : ColorSpec::system(SystemColor::primary, 0),
                            9);
}

void DevicesPanel::refresh() {
  const RemoteDevicesPresenter presenter(ports_);
  DevicesPanelPresentation next =
      presenter.devicesPanel(ports_.devices.showsPreviouslyConnectedDevices());
  if (hasShown_ && next == shown_) {
    // The same remotes listed: only the cards' own values follow.
    const std::vector<RemoteDeviceProfile> listed =
        shown_.historyExpanded ? shown_.history : std::vector<RemoteDeviceProfile>{};
    std::vector<RemoteDeviceCardInputs> inputs = presenter.cardInputs(listed, true);
    for (std::size_t index = 0; index < historyCards_.size() && index < inputs.size(); ++index) {
      historyCards_[index]->setInputs(std::move(inputs[index]));
    }
    return;
  }
  const bool blockChanges = !hasShown_ || next.bluetoothBlock != shown_.bluetoothBlock;
  shown_ = std::move(next);
  hasShown_ = true;
  showHistory(presenter);
  if (blockChanges) {
    showBluetoothBlock();
  }
}

void DevicesPanel::showHistory(const RemoteDevicesPresenter& presenter) {
  const LocalizationStore& texts = ports_.texts;
  // The header and texts are made anew; a card whose remote stays listed is kept, with its
  // hover.
  auto* rows = static_cast<QBoxLayout*>(history_->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item;
  }
  for (QWidget* part : historyParts_) {
    delete part;
  }
  historyParts_.clear();
  historyHeader_ = nullptr;
  historyEmpty_ = nullptr;

  const std::vector<RemoteDeviceProfile> listed =
      shown_.historyExpanded ? shown_.history : std::vector<RemoteDeviceProfile>{};
  std::map<lumaro::Uuid, RemoteDeviceCard*> kept;
  for (RemoteDeviceCard* card : historyCards_) {
    const lumaro::Uuid id = historyCardIDs_.at(card);
    if (std::ranges::any_of(listed, [&](const auto& profile) { return profile.id == id; })) {
      kept.emplace(id, card);
    } else {
      historyCardRequests_.erase(card);
      delete card;
    }
  }
  historyCards_.clear();
  historyCardIDs_.clear();

  const std::string title = texts.text("connection.history.title");
  if (!shown_.history.empty()) {
    historyHeader_ = new Button(ButtonStyle::plain, history_);
    historyHeader_->setObjectName("historyHeader");
    historyHeader_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    historyHeader_->setMinimumHeight(points(kHistoryHeaderMinimumHeight));
    auto* label = panelText(title, {12, FontWeight::semibold}, kSecondary, 1, historyHeader_);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* chevron = new SymbolImage(shown_.historyExpanded ? "chevron.down" : "chevron.right", {12},
                                    kSecondary, historyHeader_);
    chevron->setObjectName("chevron");
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    Stack::horizontal(historyHeader_, 4, Qt::AlignVCenter).add(label).add(chevron).spacer();
    lumaro::viewkit::setAccessibilityLabel(historyHeader_, title);
    lumaro::viewkit::setAccessibilityValue(historyHeader_,
                                           texts.text(shown_.historyHeaderValueKey));
    historyHeader_->setAction([ports = ports_, expanded = shown_.historyExpanded] {
      RemoteDevicesPresenter(ports).historyHeaderPressed(expanded);
    });
    historyParts_.push_back(historyHeader_);
    rows->addWidget(historyHeader_);
    const RemoteDeviceCard::Services services{ports_.mainQueue, texts, ports_.renderingPolicy};
    std::vector<RemoteDeviceCardInputs> inputs = presenter.cardInputs(listed, true);
    for (std::size_t index = 0; index < listed.size(); ++index) {
      RemoteDeviceCard* card = nullptr;
      if (const auto found = kept.find(listed[index].id); found != kept.end()) {
        card = found->second;
        card->setInputs(std::move(inputs[index]));
      } else {
        card = new RemoteDeviceCard(services, std::move(inputs[index]), history_);
        historyCardRequests_[card] =
            followRemoteCardRequests(*card, listed[index].id, ports_.deviceRequests);
      }
      historyCards_.push_back(card);
      historyCardIDs_.emplace(card, listed[index].id);
      rows->addWidget(card, 0, Qt::AlignLeft);
    }
  } else {
    auto* heading = panelText(title, {12, FontWeight::semibold}, kSecondary, 1, history_);
    historyEmpty_ = panelText(texts.text(shown_.historyEmptyKey), {12}, kSecondary, 0, history_);
    historyEmpty_->setObjectName("historyEmpty");
    historyParts_ = {heading, historyEmpty_};
    rows->addWidget(heading);
    rows->addWidget(historyEmpty_);
  }
}

void DevicesPanel::showBluetoothBlock() {
  delete block_;
  block_ = nullptr;
  blockText_ = nullptr;
  openBluetooth_ = nullptr;
  if (shown_.bluetoothBlock) {
    block_ = new QWidget(this);
    block_->setObjectName("bluetoothBlock");
    blockText_ =
        panelText(*shown_.bluetoothBlock, {12}, ColorSpec::system(SystemColor::orange), 0, block_);
    openBluetooth_ = new Button(ButtonStyle::bordered, block_);
    openBluetooth_->setObjectName("openBluetooth");
    openBluetooth_->setTitle(ports_.texts.text("connection.history.open_bluetooth"));
    compatibilityButtonStyle(openBluetooth_, CompatibilityButtonStyle::standard,
                             ports_.renderingPolicy);
    openBluetooth_->setAction(
        [ports = ports_] { RemoteDevicesPresenter(ports).openBluetoothPrivacySettings(); });
    Stack::vertical(block_, 10, Qt::Alignment()).add(blockText_);
    static_cast<QBoxLayout*>(block_->layout())->addWidget(openBluetooth_, 0, Qt::AlignLeft);
    layout()->addWidget(block_);
  }
}

}  // namespace kestrune
