#pragma once

// Runs the whole life of one press of a bound remote button: single, double and long presses
// with the timing of the button's profile, held keys (singleHold, longHold), repeats while the
// button stays down (repeatSingle, repeatLong), and a clean end when the binding changes under
// a held button. It performs nothing itself: the caller supplies the validity check, the action
// performer and the key-hold callbacks with each press, and every delay is a timer of the
// injected main queue. Owned by its input source (HID monitor, coordinator). Main queue only:
// every call and every timer runs on that queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/hid/HIDRemoteScheduling.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

namespace kestrune {

class RemoteButtonInteractionController final {
 public:
  // Evaluated only when a press starts a new interaction.
  using SnapshotSource = std::function<RemoteButtonInteractionSnapshot()>;
  // Whether the binding captured at the press is still the current one. Called at each guard
  // tick and before every action and hold: cheap and free of side effects. An absent check
  // counts as a binding that is no longer current.
  using ValidityCheck = std::function<bool()>;
  // Performs one action; false means it failed (an absent performer always fails).
  using ActionPerformer = std::function<bool(ButtonTrigger, const ConfiguredButtonAction&)>;
  // Presses the action's holdable key down; false means it failed. May be absent.
  using HoldStarter = std::function<bool(const ConfiguredButtonAction&)>;
  // Releases the held key; receives the reason that ended the interaction. May be absent.
  using HoldEnder = std::function<void(const std::string& reason)>;
  // A new identifier for every interaction, logged as its operation_id. The owner draws them
  // from the host's random source.
  using IdentifierSource = std::function<lumaro::Uuid()>;

  // The queue must outlive the controller.
  RemoteButtonInteractionController(lumaro::MainQueue& mainQueue, IdentifierSource newIdentifier);
  RemoteButtonInteractionController(const RemoteButtonInteractionController&) = delete;
  RemoteButtonInteractionController& operator=(const RemoteButtonInteractionController&) = delete;
  // Ends every interaction in progress with the reason "disposed".
  ~RemoteButtonInteractionController();

  // One edge of a bound button. The snapshot and callbacks are taken only by a press that starts
  // a new interaction; those of an edge that belongs to an existing interaction are ignored.
  void handle(RemoteButtonPhase phase, RemoteButton button, const SnapshotSource& snapshot,
              ValidityCheck valid, ActionPerformer perform, HoldStarter beginHold,
              HoldEnder endHold);
  // Ends the button's interaction, if there is one, with the caller's reason word.
  void cancel(RemoteButton button, std::string_view reason);
  // Ends every interaction in progress at the call, in button order, with the caller's reason
  // word.
  void cancelAll(std::string_view reason);

  // The buttons with an interaction in progress, in button order.
  std::vector<RemoteButton> buttonsWithInteraction() const;
  bool hasInteraction(RemoteButton button) const;

 private:
  struct Interaction;
  using InteractionPtr = std::shared_ptr<Interaction>;
  using Task = HIDRemoteScheduledTask;
  using Step = std::function<void(RemoteButtonInteractionController&, const InteractionPtr&)>;

  void press(RemoteButton button, const SnapshotSource& snapshot, ValidityCheck valid,
             ActionPerformer perform, HoldStarter beginHold, HoldEnder endHold);
  void startMode(const InteractionPtr& interaction);
  void release(RemoteButton button);
  void fire(const InteractionPtr& interaction, ButtonTrigger trigger);
  void scheduleLong(const InteractionPtr& interaction);
  void longPressExpired(const InteractionPtr& interaction);
  void startHold(const InteractionPtr& interaction);
  void scheduleRepeat(const InteractionPtr& interaction, ButtonTrigger trigger,
                      std::uint64_t delay);
  void repeatStep(const InteractionPtr& interaction, ButtonTrigger trigger);
  // Ends the interaction when it is still the current one of its button.
  void finish(const InteractionPtr& interaction, std::string_view reason);
  // Arms a timer whose step runs only while the controller lives and the interaction is still
  // the current one of its button.
  Task schedule(const InteractionPtr& interaction, std::uint64_t delay,
                std::optional<std::uint64_t> every, Step step);
  bool isCurrent(const Interaction& interaction) const;

  IdentifierSource newIdentifier_;
  std::map<RemoteButton, InteractionPtr> interactions_;
  // The timers' work; declared last, so it ends first.
  lumaro::MainQueueScope queued_;
};

}  // namespace kestrune
