#pragma once

// The decisions of the mapping canvas's cards, without Qt: the look of a button card by its
// state (selected, active, reserved), the look of the voice card, the tooltip texts and the
// trigger titles; and the canvas's inputs, the source it reads and the requests it tells. Plain
// values and pure functions; main queue (texts come from the store).

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "ViewKit/Binding.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

// Where the binding a tile shows comes from. Only `inherited` changes the tile (a link icon).
enum class RemoteMappingActionSource {
  base,
  inherited,
  explicit_,  // the profile sets its own binding ("explicit" is a C++ keyword)
  unavailable,
};

// The values the mapping page hands the canvas; the canvas owns no data.
struct RemoteMappingCanvasInputs {
  // The highlighted card; clicks on a card, a tile or a chip write it before any request.
  lumaro::viewkit::Binding<RemoteButton> selectedButton;
  std::set<RemoteButton> activeButtons;  // held down on the remote now
  bool voiceActive = false;
  std::optional<XiaomiRemoteModel> remoteModel;  // chooses the photo
  std::set<RemoteButton> reservedButtons;        // dimmed, taking no clicks
};

// What the canvas reads of each button's bindings, afresh at every refresh; on the main queue,
// returning quickly. Outlives the canvas.
class RemoteMappingCanvasSource {
 public:
  virtual ~RemoteMappingCanvasSource() = default;

  virtual std::string actionSummary(RemoteButton button, ButtonTrigger trigger) const = 0;
  virtual std::string holdSummary(RemoteButton button) const = 0;
  // Empty when the tile's help has nothing to add.
  virtual std::string actionDetail(RemoteButton button, ButtonTrigger trigger) const = 0;
  virtual RemoteMappingActionSource actionSource(RemoteButton button,
                                                 ButtonTrigger trigger) const = 0;
};

// What the canvas tells its owner of the user's clicks, each after the click wrote the selection;
// on the main queue.
class RemoteMappingCanvasRequests {
 public:
  // A trigger tile: edit the button's binding for the trigger.
  lumaro::Signal<RemoteButton, ButtonTrigger>& editRequested() { return editRequested_; }
  // A hold chip: edit the button's hold behaviour.
  lumaro::Signal<RemoteButton>& holdEditRequested() { return holdEditRequested_; }
  // The voice card: open the voice settings.
  lumaro::Signal<>& voiceSettingsRequested() { return voiceSettingsRequested_; }

 private:
  lumaro::Signal<RemoteButton, ButtonTrigger> editRequested_;
  lumaro::Signal<RemoteButton> holdEditRequested_;
  lumaro::Signal<> voiceSettingsRequested_;
};

// The photo resource for the model: its catalogue photo; the RC003 photo for an absent model
// and for models without one.
std::string mappingPhotoResource(std::optional<XiaomiRemoteModel> model);

struct MappingCardLook {
  std::optional<lumaro::viewkit::ColorSpec> tint;  // the layer over the card surface
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 2.5;
  double opacity = 1;
  bool takesClicks = true;
  friend bool operator==(const MappingCardLook&, const MappingCardLook&) = default;
};

// Active wins over selected for the tint and the border; the shadow follows the selection
// alone; being reserved only dims the card and stops its clicks.
MappingCardLook mappingCardLook(bool selected, bool active, bool reserved);

struct VoiceCardLook {
  lumaro::viewkit::ColorSpec tint;  // the microphone and the chip text
  lumaro::viewkit::ColorSpec chipBackground;
  std::optional<lumaro::viewkit::ColorSpec> liveLayer;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 3;
  friend bool operator==(const VoiceCardLook&, const VoiceCardLook&) = default;
};

VoiceCardLook voiceCardLook(bool voiceActive);

// "trigger.single_click", "trigger.double_click", "trigger.long_press".
std::string_view triggerTitleKey(ButtonTrigger trigger);
// The single-click summary stands out: semibold; the others regular.
lumaro::viewkit::FontWeight actionSummaryWeight(ButtonTrigger trigger);
bool showsInheritedLink(std::optional<RemoteMappingActionSource> source);

// "<button> · <trigger title>", then " — <detail>" when the detail is not empty.
std::string actionHelp(std::string_view buttonName, std::string_view triggerTitle,
                       std::string_view detail);
// "<button> · <hold summary>".
std::string holdChipToolTip(std::string_view buttonName, std::string_view holdSummary);

// Symbols the canvas names.
inline constexpr std::string_view kInheritedBindingSymbol = "link";
inline constexpr std::string_view kVoiceButtonSymbol = "mic.fill";

}  // namespace kestrune
