#pragma once

// The Chromecast remote's mapping canvas: the voice banner (the remote's photo beside the card of
// its voice button; a click opens or closes the voice settings) above a grid of one card per
// control, as many columns of at least 230 points as the width holds. A card shows its title,
// its hold pill and its three trigger rows; it lights up while its control is held down, follows
// the pointer, and is dimmed and deaf to clicks while reserved. It owns no mapping data: every
// text and state comes from its inputs and its source, and clicks go to its owner as requests
// after the selection is written. Each look is ChromecastMappingCanvasPresenter's. Main thread
// only.

#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/settings_window/views/ChromecastMappingCanvasPresenter.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "ViewKit/Surface.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ChromecastControlCard;
class ChromecastMappingCanvas;
class TextLookup;

// One trigger row of a card: its title, the dot of a configured slot and the slot's summary.
class ChromecastTriggerRow final : public lumaro::viewkit::Surface {
 public:
  ChromecastTriggerRow(ChromecastControlCard& card, std::string trigger, QWidget* parent);

  void refresh(const std::string& title, const ChromecastMappingSlotSummary& summary,
               bool highlighted);
  const std::string& trigger() const { return trigger_; }
  const ChromecastTriggerRowLook& look() const { return look_; }
  lumaro::viewkit::Text* title() const { return title_; }
  QWidget* dot() const { return dot_; }
  lumaro::viewkit::Text* summary() const { return summary_; }

 private:
  std::string trigger_;
  ChromecastTriggerRowLook look_;
  lumaro::viewkit::Text* title_;
  QWidget* dot_;
  lumaro::viewkit::Text* summary_;
};

class ChromecastControlCard final : public lumaro::viewkit::Surface {
 public:
  ChromecastControlCard(std::string controlID, ChromecastMappingCanvas& canvas, QWidget* parent);

  void refresh();

  const std::string& controlID() const { return id_; }
  const ChromecastCardLook& look() const { return look_; }
  bool isReserved() const { return reserved_; }
  lumaro::viewkit::Text* title() const { return title_; }
  lumaro::viewkit::Surface* holdPill() const { return pill_; }
  lumaro::viewkit::Text* holdText() const { return pillText_; }
  const ChromecastHoldPillLook& holdLook() const { return pillLook_; }
  ChromecastTriggerRow* row(std::string_view trigger) const;
  // The trigger row under the pointer, as the rows report entering and leaving.
  const std::optional<std::string>& hoveredTrigger() const { return hoveredTrigger_; }

  // ---- What the parts report ----
  void rowHoverChanged(std::string_view trigger, bool entered);
  void rowClicked(const std::string& trigger);
  void holdPillClicked();
  void select();

 private:
  // Unless reserved: writes the selection, then tells the request, if any, then refreshes the
  // canvas.
  template <class Request>
  void selectThen(Request request);
  void refreshPill();

  std::string id_;
  ChromecastMappingCanvas& canvas_;
  ChromecastCardLook look_;
  ChromecastHoldPillLook pillLook_;
  ChromecastMappingSlotSummary hold_;
  bool reserved_ = false;
  std::optional<std::string> hoveredTrigger_;
  lumaro::viewkit::Text* title_;
  lumaro::viewkit::Surface* pill_;
  lumaro::viewkit::Text* pillText_;
  std::vector<ChromecastTriggerRow*> rows_;
};

// The banner: a plate holding the photo and the voice card; the whole plate is the button.
class ChromecastVoiceBanner final : public lumaro::viewkit::Surface {
 public:
  ChromecastVoiceBanner(ChromecastMappingCanvas& canvas,
                        const RemoteCatalogPhoto::BundleResolver& resolveBundle,
                        const TextLookup& preferredLanguageTexts);

  void refresh();
  const ChromecastVoiceBannerLook& look() const { return look_; }
  bool isVoiceCardHovered() const { return hovered_; }
  lumaro::viewkit::Surface* voiceCard() const { return voiceCard_; }
  lumaro::viewkit::SymbolImage* icon() const { return icon_; }
  lumaro::viewkit::SymbolImage* chevron() const { return chevron_; }
  ChromecastConnectionPhoto* photo() const { return photo_; }

 private:
  ChromecastMappingCanvas& canvas_;
  ChromecastVoiceBannerLook look_;
  bool hovered_ = false;
  ChromecastConnectionPhoto* photo_;
  lumaro::viewkit::Surface* voiceCard_;
  lumaro::viewkit::Surface* tile_;
  lumaro::viewkit::SymbolImage* icon_;
  lumaro::viewkit::Text* title_;
  lumaro::viewkit::Button* badge_;
  lumaro::viewkit::Text* badgeText_;
  lumaro::viewkit::Text* detail_;
  lumaro::viewkit::SymbolImage* chevron_;
};

class ChromecastMappingCanvas final : public QWidget, public ChromecastMappingCanvasRequests {
 public:
  // The texts name the photo for accessibility in the user's preferred languages. The texts and
  // the source outlive the canvas.
  ChromecastMappingCanvas(const RemoteCatalogPhoto::BundleResolver& resolveBundle,
                          const TextLookup& preferredLanguageTexts,
                          const ChromecastMappingCanvasSource& source,
                          ChromecastMappingCanvasInputs inputs, QWidget* parent = nullptr);
  ~ChromecastMappingCanvas() override;

  void setInputs(ChromecastMappingCanvasInputs inputs);
  // Reads the selection binding and the source again and redraws.
  void refresh();

  const ChromecastMappingCanvasInputs& inputs() const { return inputs_; }
  const ChromecastMappingCanvasSource& source() const { return source_; }
  ChromecastVoiceBanner* banner() const { return banner_; }
  ChromecastControlCard* card(std::string_view controlID) const;
  const std::vector<ChromecastControlCard*>& cards() const { return cards_; }
  // The columns of the grid at its present width.
  int columnCount() const;

 private:
  class Grid;

  const ChromecastMappingCanvasSource& source_;
  ChromecastMappingCanvasInputs inputs_;
  ChromecastVoiceBanner* banner_;
  Grid* grid_;
  std::vector<ChromecastControlCard*> cards_;
};

}  // namespace kestrune
