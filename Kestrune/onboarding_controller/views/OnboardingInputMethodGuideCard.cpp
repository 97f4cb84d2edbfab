#include "Kestrune/onboarding_controller/views/OnboardingInputMethodGuideCard.h"

#include <QGridLayout>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshots.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Materials.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::ControlSize;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

ColorSpec guideSecondary() {
  return ColorSpec::system(SystemColor::secondary);
}
ColorSpec guideQuietFill() {
  return ColorSpec::system(SystemColor::primary, 0.035);
}
ColorSpec guideHairline() {
  return ColorSpec::system(SystemColor::primary, 0.08);
}

Text* guideParagraph(std::string_view text, FontSpec font, ColorSpec color, QWidget* parent) {
  return OnboardingPageBuilder::paragraph(text, font, color, parent);
}

// The tile's badge: a check mark once done, else the step's number, on a circle 22 across.
QWidget* guideTileBadge(int id, const OnboardingGuideTileLook& look, QWidget* parent) {
  Surface* circle = onboardingRoundedSurface(parent, 11, look.badgeFill);
  circle->setObjectName("badge");
  lumaro::viewkit::setFixedFrame(circle, 22, 22);
  QWidget* mark = nullptr;
  if (look.showsCheckmark) {
    mark = new SymbolImage("checkmark", {11, FontWeight::bold}, look.badgeForeground, circle);
  } else {
    auto* number = new Text(std::to_string(id), {12, FontWeight::bold}, circle);
    number->setColor(look.badgeForeground);
    mark = number;
  }
  mark->setObjectName("mark");
  Stack::vertical(circle, 0, Qt::AlignCenter).add(mark);
  return circle;
}

Button* guideTile(const OnboardingPageBuilder& page, const OnboardingInputMethodGuideStep& step,
                  std::size_t position, bool done, bool selected, QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  Button* tile = page.onboardingActionButton(
      guideTileIdentifier(position),
      [&requests, position] { requests.selectInputMethodGuideStep(static_cast<int>(position)); },
      parent);
  tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const OnboardingGuideTileLook look = guideTileLook(done, selected);
  Surface* face = onboardingRoundedSurface(tile, 10, look.background, look.border);
  face->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  face->setMinimumHeight(lumaro::viewkit::points(54));
  Text* title = guideParagraph(page.text(step.titleKey), {12, FontWeight::medium},
                               ColorSpec::system(SystemColor::primary), face);
  title->setObjectName("title");
  Stack::horizontal(face, 8, Qt::AlignVCenter, Insets::symmetric(10, 0))
      .add(guideTileBadge(step.id, look, face))
      .add(title, 1);
  Stack::vertical(tile, 0, Qt::Alignment()).add(face);
  return tile;
}

// What the detail area shows while no step is open.
QWidget* guideSelectStepPlaceholder(const OnboardingPageBuilder& page, QWidget* parent) {
  Surface* box = onboardingRoundedSurface(parent, 10, guideQuietFill());
  box->setObjectName("guide.selectStep");
  box->setMinimumHeight(lumaro::viewkit::points(120));
  auto* text = new Text(page.text(kGuideSelectStepKey), {13, FontWeight::medium}, box);
  text->setColor(guideSecondary());
  text->setLineLimit(0);
  text->setAlignment(Qt::AlignCenter);
  Stack::vertical(box, 0, Qt::AlignVCenter, Insets::all(14)).add(text);
  return box;
}

QWidget* guideStepDetail(const OnboardingPageBuilder& page,
                         const OnboardingInputMethodGuideStep::Content& content,
                         const OnboardingGuideProgress& progress, QWidget* parent) {
  return std::visit(
      [&](const auto& detail) -> QWidget* {
        using Detail = std::decay_t<decltype(detail)>;
        if constexpr (std::is_same_v<Detail, OnboardingInputMethodGuideStep::Screenshot>) {
          return onboardingGuideScreenshot(page, detail.resourceName, parent);
        } else if constexpr (std::is_same_v<Detail, OnboardingInputMethodGuideStep::Instruction>) {
          return onboardingGuideInstruction(page, detail.systemImage, detail.detailKey, parent);
        } else {
          static_assert(std::is_same_v<Detail, OnboardingInputMethodGuideStep::SystemFunctionKey>);
          return systemFunctionKeyInstruction(page, progress, parent);
        }
      },
      content);
}

}  // namespace

Surface* onboardingRoundedSurface(QWidget* parent, double radius, ColorSpec fill,
                                  std::optional<ColorSpec> border) {
  auto* surface = new Surface(parent);
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = 1;
  surface->setSurfaceStyle(style);
  return surface;
}

QWidget* onboardingTwoColumnGrid(const std::vector<QWidget*>& cells, QWidget* host) {
  auto* layout = new QGridLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(lumaro::viewkit::points(8));
  layout->setVerticalSpacing(lumaro::viewkit::points(8));
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  for (std::size_t index = 0; index < cells.size(); ++index) {
    layout->addWidget(cells[index], static_cast<int>(index / 2), static_cast<int>(index % 2),
                      Qt::AlignTop);
  }
  return host;
}

QWidget* inputMethodGuide(const OnboardingPageBuilder& page, OnboardingVoiceTool tool,
                          const OnboardingGuideProgress& progress, QWidget* parent) {
  const std::vector<OnboardingInputMethodGuideStep> steps = inputMethodGuideSteps(tool);
  const std::optional<std::size_t> selection =
      effectiveGuideSelection(progress.selectedStep, steps.size());

  Surface* card =
      onboardingRoundedSurface(parent, 14, lumaro::viewkit::regularMaterial(), guideHairline());
  card->setObjectName("guide.card");
  Stack column = Stack::vertical(card, 14, Qt::Alignment(), Insets::all(16));

  auto* header = new QWidget(card);
  Text* title =
      guideParagraph(page.text(kGuideTitleKey), {15, FontWeight::semibold}, ColorSpec{}, header);
  title->setObjectName("title");
  Text* detail = guideParagraph(page.text(kGuideDetailKey), {12}, guideSecondary(), header);
  detail->setObjectName("detail");
  Stack::vertical(header, 5, Qt::Alignment()).add(title).add(detail);
  column.add(header);

  if (hasInputSourceStatusRow(tool)) {
    column.add(inputSourceSwitchStatus(page, tool, progress.inputSourceSwitchResult, card));
  }

  std::vector<QWidget*> tiles;
  auto* grid = new QWidget(card);
  grid->setObjectName("guide.tiles");
  for (std::size_t position = 0; position < steps.size(); ++position) {
    const OnboardingInputMethodGuideStep& step = steps[position];
    tiles.push_back(guideTile(page, step, position, progress.completedSteps.contains(step.id),
                              selection == position, grid));
  }
  column.add(onboardingTwoColumnGrid(tiles, grid));

  QWidget* shown = selection ? guideStepDetail(page, steps[*selection].content, progress, card)
                             : guideSelectStepPlaceholder(page, card);
  column.add(shown);
  return card;
}

QWidget* onboardingGuideInstruction(const OnboardingPageBuilder& page, std::string_view systemImage,
                                    std::string_view detailKey, QWidget* parent) {
  Surface* box = onboardingRoundedSurface(parent, 10, guideQuietFill(), guideHairline());
  box->setObjectName("guide.instruction");
  box->setMinimumHeight(lumaro::viewkit::points(120));
  auto* symbol = new SymbolImage(systemImage, {22, FontWeight::medium},
                                 ColorSpec::system(SystemColor::accent), box);
  symbol->setObjectName("icon");
  symbol->setFixedWidth(lumaro::viewkit::points(34));
  Text* text = guideParagraph(page.text(detailKey), {13}, guideSecondary(), box);
  text->setObjectName("text");
  // The column keeps its content at the top, whatever height the box is given.
  Stack row = Stack::horizontal(nullptr, 12, Qt::AlignTop);
  row.add(symbol).add(text, 1);
  Stack::vertical(box, 0, Qt::Alignment(), Insets::all(14)).add(row).spacer();
  return box;
}

QWidget* systemFunctionKeyInstruction(const OnboardingPageBuilder& page,
                                      const OnboardingGuideProgress& progress, QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  const OnboardingSystemFunctionKeyPanel look = systemFunctionKeyPanel(
      progress.systemFunctionKeyAvailableOverride, progress.systemFunctionKeyUsage);
  Surface* box = onboardingRoundedSurface(parent, 10, guideQuietFill());
  box->setObjectName("guide.systemFunctionKey");
  Stack column = Stack::vertical(box, 12, Qt::Alignment(), Insets::all(14));
  column.add(onboardingGuideScreenshot(page, kSystemFunctionKeyScreenshot, box));

  auto* row = new QWidget(box);
  auto* symbol = new SymbolImage(look.symbol, {20, FontWeight::medium}, look.symbolColor, row);
  symbol->setObjectName("state");
  auto* texts = new QWidget(row);
  Text* title =
      guideParagraph(page.text(look.titleKey), {14, FontWeight::semibold}, ColorSpec{}, texts);
  title->setObjectName("title");
  Text* detail =
      guideParagraph(page.text(kSystemFunctionKeyDetailKey), {12}, guideSecondary(), texts);
  detail->setObjectName("detail");
  Stack::vertical(texts, 4, Qt::Alignment()).add(title).add(detail);
  Stack line = Stack::horizontal(row, 12, Qt::AlignTop);
  line.add(symbol).add(texts, 1).gap(8);
  if (look.settingsButton) {
    Button* open = page.onboardingActionButton(
        std::string(kKeyboardSettingsIdentifier), [&requests] { requests.openKeyboardSettings(); },
        row);
    open->setButtonStyle(ButtonStyle::borderedProminent);
    open->setControlSize(ControlSize::small);
    open->setTitle(page.text(kSystemFunctionKeyOpenSettingsKey));
    line.add(open);
  }
  column.add(row);
  return box;
}

QWidget* inputSourceSwitchStatus(const OnboardingPageBuilder& page, OnboardingVoiceTool tool,
                                 OnboardingInputSourceSwitchResult result, QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  const OnboardingInputSourceStatusRow look = inputSourceStatusRow(result);
  Surface* row = onboardingRoundedSurface(parent, 10, guideQuietFill());
  row->setObjectName("guide.inputSource");
  auto* symbol = new SymbolImage(look.symbol, {18, FontWeight::medium}, look.symbolColor, row);
  symbol->setObjectName("state");
  Text* text = guideParagraph(inputSourceSwitchStatusText(page.localization(), tool, result),
                              {12, FontWeight::medium}, guideSecondary(), row);
  text->setObjectName("text");
  Stack line = Stack::horizontal(row, 12, Qt::AlignVCenter, Insets::all(12));
  line.add(symbol).add(text, 1).gap(8);
  if (look.buttonKey) {
    Button* activate = page.onboardingActionButton(
        std::string(kInputSourceActivateIdentifier),
        [&requests] { requests.activateSelectedInputMethod(); }, row);
    activate->setButtonStyle(ButtonStyle::bordered);
    activate->setTitle(page.text(*look.buttonKey));
    line.add(activate);
  }
  return row;
}

std::string inputSourceSwitchStatusText(const LocalizationStore& store, OnboardingVoiceTool tool,
                                        OnboardingInputSourceSwitchResult result) {
  return store.formatted(inputSourceStatusRow(result).statusKey, {store.text(titleKey(tool))});
}

}  // namespace kestrune
