#pragma once

// The remote selector: the cards of the remotes in use, through which the user sees and picks
// the remote whose buttons are mapped. Vertical on the connection page (the connected remotes,
// one column, 8 points apart, centred), horizontal in the mapping page's header (also the
// remotes with an adapter of their own, one row 8 points apart). The horizontal row sits in one
// scroll area without indicators that takes the full width: while the row is narrower it stands
// at the trailing edge and nothing scrolls; once wider it scrolls, and the selected card is
// brought to the centre on the first build (at once), when the selection changes (easing over
// 0.18 s) and when the cards change (at once), a main-queue turn after the build. Without a
// card it shows the empty state: the remote symbol over the connection status, or in the
// horizontal form a 232 × 72 card with the status and a reconnect button.
//
// Self-contained: made over the connection family's ports, it follows the remote panels' source;
// cards whose remote stays are kept, so their hover and status settling survive. Main thread
// only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/views/RemoteDevicesPresenter.h"

class QPropertyAnimation;
class QScrollArea;

namespace kestrune {

class RemoteDeviceCard;

class RemoteDeviceSelector final : public QWidget {
 public:
  // What the ports name outlives the selector, which keeps a copy.
  RemoteDeviceSelector(ConnectionPagePorts& ports, bool vertical, QWidget* parent = nullptr);
  ~RemoteDeviceSelector() override;

  // Builds again from the source now (the source's changes do this).
  void refresh();

  bool isVertical() const { return vertical_; }
  // The cards in order; empty while the empty state shows.
  std::vector<RemoteDeviceCard*> cards() const;
  // The empty state while it shows, else null.
  QWidget* emptyState() const { return emptyState_; }
  // The horizontal row's scroll area; null in the vertical form.
  QScrollArea* scrollArea() const { return scrollArea_; }
  // The reveal last made, for the tests.
  const std::optional<RemoteSelectorReveal>& lastReveal() const { return lastReveal_; }

 private:
  void reveal(const RemoteSelectorReveal& request);
  QWidget* makeEmptyState(const RemoteSelectorEmptyState& state);

  ConnectionPagePorts ports_;
  const bool vertical_;
  RemoteSelectorRevealTrigger revealTrigger_;
  std::optional<RemoteSelectorReveal> lastReveal_;
  QScrollArea* scrollArea_ = nullptr;
  // Holds the cards: the selector itself (vertical) or the scroll area's row.
  QWidget* cardHost_ = nullptr;
  QWidget* emptyState_ = nullptr;
  // The easing toward the last animated reveal while it runs: a later reveal stops it, so an
  // earlier target never overrides the later one.
  QPointer<QPropertyAnimation> revealAnimation_;
  std::vector<lumaro::Uuid> order_;
  std::map<lumaro::Uuid, RemoteDeviceCard*> cards_;
  // The window's answers to each card's requests, ended with the card.
  std::map<lumaro::Uuid, std::vector<lumaro::Subscription>> cardRequests_;
  lumaro::Subscription changed_;
};

}  // namespace kestrune
