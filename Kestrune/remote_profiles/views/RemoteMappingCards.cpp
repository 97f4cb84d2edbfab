#include "Kestrune/remote_profiles/views/RemoteMappingCards.h"

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr std::array kTriggers{ButtonTrigger::singleClick, ButtonTrigger::doubleClick,
                               ButtonTrigger::longPress};
constexpr double kCornerRadius = 11;

std::size_t indexOf(ButtonTrigger trigger) {
  switch (trigger) {
    case ButtonTrigger::singleClick:
      return 0;
    case ButtonTrigger::doubleClick:
      return 1;
    case ButtonTrigger::longPress:
      return 2;
  }
  return 0;
}

SurfaceStyle cardStyle(std::optional<ColorSpec> tint, ColorSpec border, double borderWidth,
                       double shadowRadius) {
  SurfaceStyle style;
  style.cornerRadius = kCornerRadius;
  style.fills = {ColorSpec::dynamic(K4T4TTheme::cardSurface)};
  if (tint) {
    style.fills.push_back(*tint);
  }
  style.border = border;
  style.borderWidth = borderWidth;
  style.shadowColor = ColorSpec::dynamic(K4T4TTheme::cardShadow);
  style.shadowRadius = shadowRadius;
  style.shadowOffset = {0, 1};
  return style;
}

// A small label with a rounded background: the hold chip and the voice card's chip.
Button* makeChip(QWidget* parent, Text*& text, FontSpec font) {
  auto* chip = new Button(ButtonStyle::plain, parent);
  text = new Text("", font, chip);
  Stack::horizontal(chip, 0, Qt::AlignVCenter, Insets::symmetric(6, 2)).add(text);
  return chip;
}

}  // namespace

MappingCard::MappingCard(RemoteButton button, const TextLookup& texts, RemoteMappingCanvas& canvas)
    : Surface(&canvas),
      button_(button),
      texts_(texts),
      canvas_(canvas),
      name_(new Text("", {13, FontWeight::semibold}, this)),
      holdChip_(makeChip(this, holdText_, {12, FontWeight::semibold})) {
  setObjectName(QStringLiteral("mappingCard.%1").arg(toQString(lumaro::toRaw(button))));
  auto* symbol =
      new SymbolImage(systemImage(button), {13}, ColorSpec::system(SystemColor::primary), this);
  symbol->setFixedWidth(14);
  symbol->setMinimumHeight(13);
  holdChip_->setObjectName("holdChip");
  holdChip_->setBackground(ColorSpec::system(SystemColor::quaternaryFill), 5.0);
  holdChip_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  holdChip_->setAction(
      [this] { selectThen([this] { canvas_.holdEditRequested().emit(button_); }); });
  // The name keeps its whole width and the chip gives way: beside the longest names the
  // longest wordings of a hold do not fit even the widest card, and the chip is cut at its tail.
  name_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

  auto content = Stack::vertical(this, 5, Qt::AlignLeft, Insets::symmetric(9, 6));
  auto header = Stack::horizontal(nullptr, 6, Qt::AlignVCenter);
  header.add(symbol).add(name_).spacer().add(holdChip_);
  content.add(header);
  auto row = Stack::horizontal(nullptr, 4, Qt::AlignVCenter);
  for (ButtonTrigger trigger : kTriggers) {
    Tile& tile = tiles_[indexOf(trigger)];
    tile.button = new Button(ButtonStyle::plain, this);
    tile.button->setObjectName(QStringLiteral("tile.%1").arg(toQString(lumaro::toRaw(trigger))));
    tile.button->setBackground(ColorSpec::system(SystemColor::quaternaryFill), 5.0);
    tile.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile.title = new Text("", {12, FontWeight::medium}, tile.button);
    tile.title->setColor(ColorSpec::system(SystemColor::secondary));
    tile.title->setAlignment(Qt::AlignCenter);
    tile.link = new SymbolImage(kInheritedBindingSymbol, {12, FontWeight::medium},
                                ColorSpec::system(SystemColor::secondary), tile.button);
    tile.summary = new Text("", {12, actionSummaryWeight(trigger)}, tile.button);
    auto line = Stack::horizontal(nullptr, 2, Qt::AlignVCenter);
    line.layout()->addStretch(1);
    line.add(tile.link).add(tile.summary, 0);
    line.layout()->addStretch(1);
    auto stack = Stack::vertical(tile.button, 1, Qt::AlignHCenter, Insets::symmetric(0, 5));
    stack.add(tile.title).add(line);
    tile.button->setAction([this, trigger] {
      selectThen([this, trigger] { canvas_.editRequested().emit(button_, trigger); });
    });
    row.add(tile.button, 1);
  }
  content.add(row);
  setOnTap([this] { selectThen([] {}); });
  refresh();
}

Button* MappingCard::tile(ButtonTrigger trigger) const {
  return tiles_[indexOf(trigger)].button;
}
Text* MappingCard::summary(ButtonTrigger trigger) const {
  return tiles_[indexOf(trigger)].summary;
}
SymbolImage* MappingCard::inheritedLink(ButtonTrigger trigger) const {
  return tiles_[indexOf(trigger)].link;
}

template <class Request>
void MappingCard::selectThen(Request request) {
  if (const auto& selection = canvas_.inputs().selectedButton; selection.set) {
    selection.set(button_);
  }
  request();
  canvas_.refresh();
}

void MappingCard::refresh() {
  const RemoteMappingCanvasInputs& inputs = canvas_.inputs();
  const RemoteMappingCanvasSource& source = canvas_.source();
  const bool selected = inputs.selectedButton.get && inputs.selectedButton.get() == button_;
  look_ = mappingCardLook(selected, inputs.activeButtons.contains(button_),
                          inputs.reservedButtons.contains(button_));
  setSurfaceStyle(cardStyle(look_.tint, look_.border, look_.borderWidth, look_.shadowRadius));
  setContentOpacity(look_.opacity);
  setAttribute(Qt::WA_TransparentForMouseEvents, !look_.takesClicks);

  const std::string name = displayName(button_, texts_);
  name_->setText(name);
  setAccessibilityLabel(this, name);
  const std::string hold = source.holdSummary(button_);
  holdText_->setText(hold);
  setPlainToolTip(holdChip_, holdChipToolTip(name, hold));

  for (ButtonTrigger trigger : kTriggers) {
    Tile& tile = tiles_[indexOf(trigger)];
    const std::string title = texts_.text(triggerTitleKey(trigger));
    tile.title->setText(title);
    tile.summary->setText(source.actionSummary(button_, trigger));
    tile.link->setVisible(showsInheritedLink(source.actionSource(button_, trigger)));
    setAccessibilityLabel(tile.link, texts_.text("button_mapping.binding.inherited"));
    setPlainToolTip(tile.button, actionHelp(name, title, source.actionDetail(button_, trigger)));
  }
}

VoiceCard::VoiceCard(const TextLookup& texts, RemoteMappingCanvas& canvas)
    : Surface(&canvas),
      texts_(texts),
      canvas_(canvas),
      microphone_(
          new SymbolImage(kVoiceButtonSymbol, {13}, ColorSpec::dynamic(K4T4TTheme::accent), this)),
      chip_(makeChip(this, chipText_, {12, FontWeight::semibold})) {
  setObjectName("voiceCard");
  microphone_->setFixedWidth(14);
  microphone_->setMinimumHeight(13);
  chip_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  chip_->setFocusPolicy(Qt::NoFocus);
  auto* title =
      new Text(texts_.text("button_mapping.voice_button.title"), {13, FontWeight::semibold}, this);
  title->setLineLimit(0);
  chipText_->setText(texts_.text("button_mapping.voice_button.fixed"));
  chipText_->setLineLimit(0);
  auto* detail = new Text(texts_.text("button_mapping.voice_button.detail"), {12}, this);
  detail->setColor(ColorSpec::system(SystemColor::secondary));
  detail->setLineLimit(2);
  detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto content = Stack::vertical(this, 5, Qt::AlignLeft, Insets::symmetric(9, 6));
  auto header = Stack::horizontal(nullptr, 6, Qt::AlignVCenter);
  header.add(microphone_).add(title).spacer().add(chip_);
  content.add(header);
  content.layout()->addWidget(detail);
  setAccessibilityLabel(this, texts_.text("button_mapping.voice_button.title") + ", " +
                                  texts_.text("button_mapping.voice_button.fixed") + ", " +
                                  texts_.text("button_mapping.voice_button.detail"));
  setOnTap([this] {
    canvas_.voiceSettingsRequested().emit();
    canvas_.refresh();
  });
  refresh();
}

void VoiceCard::refresh() {
  look_ = voiceCardLook(canvas_.inputs().voiceActive);
  setSurfaceStyle(cardStyle(look_.liveLayer, look_.border, look_.borderWidth, look_.shadowRadius));
  microphone_->setColor(look_.tint);
  chipText_->setColor(look_.tint);
  chip_->setBackground(look_.chipBackground, std::nullopt);
}

}  // namespace kestrune
