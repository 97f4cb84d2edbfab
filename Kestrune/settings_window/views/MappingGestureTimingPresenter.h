#pragma once

// The decisions of the mapping page's gesture timing section, without Qt: the two sliders'
// ranges and how a slider's real value lands in the draft, when the save button is enabled and
// what its line says, the learning card's status line, its three measurement tiles and its two
// buttons, and the line under the tiles. The tables are pure functions of the section's inputs;
// the presenter reads those inputs from the mapping page's ports and carries out the section's
// actions. Main queue only (texts come from the store).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "ViewKit/Font.h"

namespace kestrune {

class LocalizationStore;
struct MappingPagePorts;

// A slider's closed range in milliseconds; it moves in steps of 50.
struct GestureTimingRange {
  std::int64_t lower = 0;
  std::int64_t upper = 0;
};
inline constexpr double kGestureTimingStep = 50;
inline constexpr GestureTimingRange kDoubleClickRange{50, 500};
inline constexpr GestureTimingRange kLongPressRange{300, 1000};

// A slider's real value as the draft takes it: the nearest whole number of milliseconds.
std::int64_t gestureTimingSliderValue(double value);

// The section's form, in points.
struct GestureTimingSectionMetrics {
  static constexpr double spacing = 12;
  static constexpr double headingSpacing = 4;
  static constexpr double timingSpacing = 12;
  static constexpr double slidersSpacing = 18;
  static constexpr double sliderSpacing = 8;
  static constexpr double sliderRowSpacing = 10;
  static constexpr double saveRowSpacing = 12;
  static constexpr double saveRowPadding = 10;
  static constexpr double saveRowCornerRadius = 9;
  static constexpr double cardSpacing = 10;
  static constexpr double cardPadding = 12;
  static constexpr double cardCornerRadius = 12;
  static constexpr double tilesSpacing = 8;
  static constexpr double tileSpacing = 4;
  static constexpr double tilePadding = 10;
  static constexpr double tileMinimumHeight = 76;
  static constexpr double tileCornerRadius = 10;
  static constexpr double buttonsSpacing = 8;
  // The primary colour's opacity in the save row's and the card's fills; the secondary
  // colour's in the card's outline and an idle tile's.
  static constexpr double fillOpacity = 0.035;
  static constexpr double cardOutlineOpacity = 0.16;
  static constexpr double tileOutlineOpacity = 0.18;
};
inline constexpr lumaro::viewkit::FontSpec kGestureTitleFont{20, lumaro::viewkit::FontWeight::bold};
inline constexpr lumaro::viewkit::FontSpec kGestureSubtitleFont{13};
inline constexpr lumaro::viewkit::FontSpec kGestureBlockTitleFont{
    16, lumaro::viewkit::FontWeight::semibold};
inline constexpr lumaro::viewkit::FontSpec kGestureSliderTitleFont{
    14, lumaro::viewkit::FontWeight::semibold};
inline constexpr lumaro::viewkit::FontSpec kGestureSliderValueFont{
    14, lumaro::viewkit::FontWeight::regular, lumaro::viewkit::FontDesign::monospaced};
inline constexpr lumaro::viewkit::FontSpec kGestureBoundFont{
    12, lumaro::viewkit::FontWeight::regular, lumaro::viewkit::FontDesign::monospaced};
inline constexpr lumaro::viewkit::FontSpec kGestureStatusFont{12,
                                                              lumaro::viewkit::FontWeight::medium};
inline constexpr lumaro::viewkit::FontSpec kGestureTileTitleFont{
    13, lumaro::viewkit::FontWeight::semibold};
inline constexpr lumaro::viewkit::FontSpec kGestureSmallFont{12};

// What the section is built from.
struct GestureTimingSectionInputs {
  // The selected remote's model; none without a selected remote.
  std::optional<XiaomiRemoteModel> model;
  RemoteButtonGestureLearningStatus status;
  // A remote is selected and connected now.
  bool connected = false;
  // The model's stored timing; the default one without a model.
  RemoteButtonGestureTiming stored;
  RemoteButtonGestureTiming draft;
  bool saveConfirmed = false;
  // A learning result is published.
  bool hasLearningResult = false;
};

// The learning card's status line: its key, and the step number (1, 2 or 3, of 3) it is
// formatted with while a run asks for a press.
struct LearningStatusLine {
  std::string_view key;
  std::optional<std::int64_t> step;
  friend bool operator==(const LearningStatusLine&, const LearningStatusLine&) = default;
};
inline constexpr std::int64_t kLearningStepCount = 3;

// One measurement tile: its number, its texts, the measured value (none: still waiting) and
// whether its step is the one asked for now.
struct LearningMeasurementTile {
  std::int64_t number = 0;
  std::string_view titleKey;
  std::string_view hintKey;
  std::optional<std::int64_t> milliseconds;
  bool current = false;
  friend bool operator==(const LearningMeasurementTile&, const LearningMeasurementTile&) = default;
};

struct GestureTimingSectionPresentation {
  RemoteButtonGestureTiming draft;
  bool saveEnabled = false;
  // "button_mapping.timing_saved" in green while confirmed, else
  // "button_mapping.timing_save_hint" in the secondary colour.
  bool saveConfirmed = false;
  std::string_view saveLineKey;
  LearningStatusLine status;
  std::array<LearningMeasurementTile, 3> tiles;
  // "button_mapping.learning.disconnected" or "button_mapping.learning.unavailable" while
  // learning cannot start; none while it can.
  std::optional<std::string_view> availabilityKey;
  bool restartEnabled = false;
  bool startEnabled = false;
  friend bool operator==(const GestureTimingSectionPresentation&,
                         const GestureTimingSectionPresentation&) = default;
};

// Two absent models count as equal.
bool learningStatusMatchesModel(const RemoteButtonGestureLearningStatus& status,
                                const std::optional<XiaomiRemoteModel>& model);
LearningStatusLine learningStatusLine(const RemoteButtonGestureLearningStatus& status,
                                      bool matchesModel);
// Values and the current mark only while the status matches the model.
std::array<LearningMeasurementTile, 3> learningMeasurementTiles(
    const RemoteButtonGestureLearningStatus& status, bool matchesModel);
// Enabled for a supported model with a valid draft that differs from the stored timing, or
// equals it while an unsaved learning result is published.
bool gestureTimingSaveEnabled(const GestureTimingSectionInputs& inputs);
GestureTimingSectionPresentation gestureTimingSection(const GestureTimingSectionInputs& inputs);

class MappingGestureTimingPresenter final {
 public:
  // The ports outlive the presenter.
  explicit MappingGestureTimingPresenter(MappingPagePorts& ports);

  GestureTimingSectionInputs inputs() const;
  GestureTimingSectionPresentation section() const;

  // The texts the section shows: "<n> ms", a tile's "<n>/3 · <title>" and the status line.
  std::string millisecondsText(std::int64_t milliseconds) const;
  std::string tileTitle(const LearningMeasurementTile& tile) const;
  std::string statusText(const LearningStatusLine& line) const;

  // A slider moved: the rounded value goes into the draft and the confirmation goes.
  void doubleClickMoved(double value) const;
  void longPressMoved(double value) const;
  // Stores the draft as the model's timing and confirms it; nothing without a model or for
  // `unknown`.
  void savePressed() const;
  // Either learning button: the confirmation goes and a learning run starts.
  void learningPressed() const;

 private:
  MappingPagePorts& ports_;
  const LocalizationStore& texts_;
};

}  // namespace kestrune
