#include "Kestrune/settings_window/views/RemoteDeviceSelector.h"

#include <QEasingCurve>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

constexpr double kCardSpacing = 8;
constexpr double kRowPadding = 2;
constexpr std::string_view kEmptyStateSymbol = "appletvremote.gen4.fill";

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item;
  }
}

}  // namespace

RemoteDeviceSelector::RemoteDeviceSelector(ConnectionPagePorts& ports, bool vertical,
                                           QWidget* parent)
    : QWidget(parent), ports_(ports), vertical_(vertical) {
  setObjectName(vertical ? "remoteDeviceSelector.vertical" : "remoteDeviceSelector.horizontal");
  if (vertical_) {
    cardHost_ = this;
    Stack::vertical(this, kCardSpacing, Qt::AlignHCenter);
  } else {
    // One scroll area serves the row whether or not it fits: while narrower it stands at the
    // trailing edge and cannot scroll.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName("remoteDeviceSelector.scroll");
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    cardHost_ = new QWidget;
    Stack::horizontal(cardHost_, kCardSpacing, Qt::AlignVCenter,
                      Insets{0, kRowPadding, 0, kRowPadding});
    scrollArea_->setWidget(cardHost_);
    cardHost_->setAutoFillBackground(false);
    scrollArea_->setFixedHeight(points(RemoteDeviceCard::kHeight));
    Stack::vertical(this, 0, Qt::Alignment()).add(scrollArea_);
  }
  changed_ = ports_.devices.changed().connect([this] { refresh(); });
  refresh();
}

RemoteDeviceSelector::~RemoteDeviceSelector() = default;

std::vector<RemoteDeviceCard*> RemoteDeviceSelector::cards() const {
  std::vector<RemoteDeviceCard*> ordered;
  for (const lumaro::Uuid& id : order_) {
    ordered.push_back(cards_.at(id));
  }
  return ordered;
}

void RemoteDeviceSelector::refresh() {
  const RemoteDevicesPresenter presenter(ports_);
  const std::vector<RemoteDeviceProfile> profiles = presenter.selectorProfiles(vertical_);
  std::vector<RemoteDeviceCardInputs> inputs = presenter.cardInputs(profiles, false);

  std::vector<lumaro::Uuid> order;
  for (const RemoteDeviceProfile& profile : profiles) {
    order.push_back(profile.id);
  }
  // Cards whose remote left go; the others take their new values.
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (std::ranges::find(order, it->first) == order.end()) {
      cardRequests_.erase(it->first);
      delete it->second;
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  const RemoteDeviceCard::Services services{ports_.mainQueue, ports_.texts, ports_.renderingPolicy};
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    const auto found = cards_.find(order[index]);
    if (found != cards_.end()) {
      found->second->setInputs(std::move(inputs[index]));
    } else {
      auto* card = new RemoteDeviceCard(services, std::move(inputs[index]), cardHost_);
      card->setObjectName(QString::fromStdString("remoteCard." + order[index].uuidString()));
      cards_.emplace(order[index], card);
      cardRequests_[order[index]] =
          followRemoteCardRequests(*card, order[index], ports_.deviceRequests);
    }
  }
  // Laid out again: the cards in order, or the empty state in their place.
  delete emptyState_;
  emptyState_ = nullptr;
  auto* row = static_cast<QBoxLayout*>(cardHost_->layout());
  clearLayout(row);
  for (const lumaro::Uuid& id : order) {
    row->addWidget(cards_.at(id), 0, vertical_ ? Qt::AlignHCenter : Qt::AlignVCenter);
  }
  order_ = std::move(order);
  if (order_.empty()) {
    emptyState_ = makeEmptyState(presenter.selectorEmptyState(vertical_));
    if (vertical_) {
      row->addWidget(emptyState_);  // the full width
    } else {
      static_cast<QBoxLayout*>(layout())->addWidget(emptyState_, 0, Qt::AlignRight);
    }
  }
  if (scrollArea_ != nullptr) {
    scrollArea_->setVisible(!order_.empty());
  }

  if (!vertical_) {
    cardHost_->adjustSize();
    if (auto request = revealTrigger_.built(ports_.devices.selectedRemoteProfileID(), order_,
                                            ports_.devices.remoteDeviceProfiles())) {
      lastReveal_ = request;
      // After the update that asked for it, once the row has its new layout.
      ports_.mainQueue.post([self = QPointer<RemoteDeviceSelector>(this), request = *request] {
        if (self) {
          self->reveal(request);
        }
      });
    }
  }
}

void RemoteDeviceSelector::reveal(const RemoteSelectorReveal& request) {
  const auto found = cards_.find(request.profileID);
  if (found == cards_.end()) {
    return;  // the selected remote has no card: nothing to scroll to
  }
  cardHost_->adjustSize();
  QScrollBar* bar = scrollArea_->horizontalScrollBar();
  const int centre = found->second->geometry().center().x();
  const int target =
      std::clamp(centre - scrollArea_->viewport()->width() / 2, bar->minimum(), bar->maximum());
  if (revealAnimation_) {
    revealAnimation_->stop();  // its target is out of date; stopped, it deletes itself
  }
  if (!request.animated) {
    bar->setValue(target);
    return;
  }
  auto* animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(static_cast<int>(kRevealAnimationSeconds * 1000));
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  revealAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* RemoteDeviceSelector::makeEmptyState(const RemoteSelectorEmptyState& state) {
  auto* card = new Surface(this);
  card->setObjectName("remoteDeviceSelector.empty");
  lumaro::viewkit::SurfaceStyle look;
  look.cornerRadius = 10;
  look.fills = {ColorSpec::system(SystemColor::primary, 0.045)};
  look.border = ColorSpec::system(SystemColor::secondary, 0.18);
  look.borderWidth = 1;
  card->setSurfaceStyle(look);
  const ColorSpec secondary = ColorSpec::system(SystemColor::secondary);
  if (state.vertical) {
    auto* symbol = new SymbolImage(kEmptyStateSymbol, {24, FontWeight::semibold}, secondary, card);
    auto* status = new Text(state.statusText, {12}, card);
    status->setObjectName("status");
    status->setColor(secondary);
    status->setLineLimit(0);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Stack::vertical(card, 8, Qt::AlignLeft, Insets::all(14)).add(symbol).add(status);
    return card;
  }
  auto* symbol = new SymbolImage(kEmptyStateSymbol, {14, FontWeight::semibold}, secondary, card);
  auto* status = new Text(state.statusText, {12, FontWeight::semibold}, card);
  status->setObjectName("status");
  status->setColor(secondary);
  status->setLineLimit(2);
  status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* reconnect = new Button(ButtonStyle::bordered, card);
  reconnect->setObjectName("reconnect");
  reconnect->setTitle(ports_.texts.text("connection.action.reconnect"));
  compatibilityButtonStyle(reconnect, CompatibilityButtonStyle::standard, ports_.renderingPolicy);
  reconnect->setAction([ports = ports_] { RemoteDevicesPresenter(ports).reconnect(); });
  Stack::horizontal(card, 8, Qt::AlignVCenter, Insets::symmetric(12, 10))
      .add(symbol)
      .add(status, 1)
      .add(reconnect);
  lumaro::viewkit::setFixedFrame(card, RemoteDeviceCard::kWidth, RemoteDeviceCard::kHeight);
  return card;
}

}  // namespace kestrune
