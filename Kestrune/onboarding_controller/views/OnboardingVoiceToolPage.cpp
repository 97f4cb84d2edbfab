// The voice-tool page: the tool cards offered, the notices about what is installed or set up by
// hand, Doubao's download row and the chooser between holding and toggling the voice key.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Kestrune/app_links/AppLinks.h"
#include "Kestrune/onboarding_controller/views/OnboardingInputMethodGuideCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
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
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

ColorSpec voiceToolSecondary() {
  return ColorSpec::system(SystemColor::secondary);
}
ColorSpec voiceToolAccent(double opacity = 1.0) {
  return ColorSpec::system(SystemColor::accent, opacity);
}

// A link in the accent colour at 12 semibold; with a probe it only records its address.
Button* voiceToolLink(const OnboardingPageBuilder& page, std::string_view id, std::string address,
                      std::string_view titleKey, QWidget* parent) {
  Button* link = page.onboardingLink(std::string(id), std::move(address), parent);
  link->setButtonStyle(ButtonStyle::borderless);
  link->setFont(lumaro::viewkit::systemFont(12, FontWeight::semibold));
  link->setTitle(page.text(titleKey));
  return link;
}

// The warning that no tool is installed, and the hint for a tool set up by hand.
QWidget* voiceToolNotice(const OnboardingPageBuilder& page, const OnboardingVoiceToolNotice& notice,
                         const char* name, QWidget* parent) {
  Surface* card = onboardingRoundedSurface(parent, 12, notice.color.withOpacity(0.07),
                                           notice.color.withOpacity(notice.borderOpacity));
  card->setObjectName(name);
  auto* symbol = new SymbolImage(notice.symbol, {16, FontWeight::medium}, notice.color, card);
  symbol->setObjectName("icon");
  Text* text =
      OnboardingPageBuilder::paragraph(page.text(notice.textKey), {12}, voiceToolSecondary(), card);
  text->setObjectName("text");
  Stack::horizontal(card, 10, Qt::AlignTop, Insets::all(12)).add(symbol).add(text, 1);
  return card;
}

// The tool's symbol in the accent colour on a tinted square 32 across.
QWidget* toolIcon(std::string_view symbol, QWidget* parent) {
  Surface* square = onboardingRoundedSurface(parent, 9, voiceToolAccent(0.1));
  square->setObjectName("icon");
  lumaro::viewkit::setFixedFrame(square, 32, 32);
  Stack::vertical(square, 0, Qt::AlignCenter)
      .add(new SymbolImage(symbol, {18, FontWeight::medium}, voiceToolAccent(), square));
  return square;
}

// voiceToolCard(for:): the button choosing the tool, with Melra's website link outside it.
QWidget* voiceToolCard(const OnboardingPageBuilder& page, const OnboardingVoiceToolCard& look,
                       QWidget* parent) {
  Surface* card = onboardingRoundedSurface(parent, 12, look.background, look.border);
  card->setObjectName(QString::fromStdString(look.identifier + ".card"));
  card->setMinimumHeight(lumaro::viewkit::points(look.cardMinimumHeight));
  card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  OnboardingVoiceRequests& requests = page.voiceRequests();
  Button* choose = page.onboardingActionButton(
      look.identifier, [&requests, tool = look.tool] { requests.selectVoiceTool(tool); }, card);
  // The button takes the card's width, whatever its label's natural width, so that the texts
  // wrap.
  choose->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  choose->setMinimumHeight(lumaro::viewkit::points(look.buttonMinimumHeight));
  auto* texts = new QWidget(choose);
  Text* title =
      OnboardingPageBuilder::paragraph(page.text(look.titleKey), {15, FontWeight::semibold},
                                       ColorSpec::system(SystemColor::primary), texts);
  title->setObjectName("title");
  Text* detail = OnboardingPageBuilder::paragraph(page.text(look.detailKey), {12},
                                                  voiceToolSecondary(), texts);
  detail->setObjectName("detail");
  Stack lines = Stack::vertical(texts, 4, Qt::Alignment());
  lines.add(title).add(detail);
  if (look.notInstalled) {
    auto* missing = new Text(page.text(kVoiceToolNotInstalledKey), {12, FontWeight::medium}, texts);
    missing->setColor(ColorSpec::system(SystemColor::orange));
    missing->setObjectName("notInstalled");
    lines.add(missing);
  }
  auto* mark = new SymbolImage(look.markSymbol, {17}, look.markColor, choose);
  mark->setObjectName("mark");
  QWidget* icon = toolIcon(look.symbol, choose);
  Stack::horizontal(choose, 12, Qt::AlignTop).add(icon).add(texts, 1).add(mark);
  // Clicks anywhere on the label reach the button.
  for (QWidget* part : {icon, texts, static_cast<QWidget*>(mark)}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

  Stack column = Stack::vertical(card, look.spacing, Qt::Alignment(), Insets::all(10));
  column.add(choose);
  if (look.websiteLink) {
    Button* website = voiceToolLink(page, kMelraWebsiteIdentifier, AppLinks::melraWebsite(),
                                    kMelraWebsiteKey, card);
    website->setFixedHeight(lumaro::viewkit::points(14));
    auto* row = new QWidget(card);
    Stack::horizontal(row, 0, Qt::AlignVCenter, {0, 44, 0, 0}).add(website).spacer();
    column.add(row);
  }
  column.spacer();
  return card;
}

QWidget* toolGrid(const OnboardingPageBuilder& page, const OnboardingVoiceToolPageLayout& layout,
                  QWidget* parent) {
  auto* grid = new QWidget(parent);
  grid->setObjectName("voice-tool.grid");
  std::vector<QWidget*> cards;
  for (const OnboardingVoiceToolCard& card : layout.cards) {
    cards.push_back(voiceToolCard(page, card, grid));
  }
  onboardingTwoColumnGrid(cards, grid);
  return grid;
}

QWidget* doubaoInstallRow(const OnboardingPageBuilder& page, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("voice-tool.doubao.installRow");
  Text* detail = OnboardingPageBuilder::paragraph(page.text(kDoubaoInstallDetailKey), {12},
                                                  voiceToolSecondary(), row);
  detail->setObjectName("detail");
  Stack::horizontal(row, 8, Qt::AlignVCenter)
      .add(detail)
      .add(voiceToolLink(page, kDoubaoInstallIdentifier, AppLinks::doubaoInputMethod(),
                         kDoubaoInstallKey, row))
      .spacer();
  return row;
}

// gestureModeChoice: the heading over one bordered button per gesture, the chosen one checked.
QWidget* gestureModeChoice(const OnboardingPageBuilder& page, VoiceGestureMode chosen,
                           QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  auto* chooser = new QWidget(parent);
  chooser->setObjectName("gesture.chooser");
  auto* heading = new Text(page.text(kGestureTitleKey), {13, FontWeight::semibold}, chooser);
  heading->setObjectName("title");
  auto* buttons = new QWidget(chooser);
  Stack row = Stack::horizontal(buttons, 6, Qt::AlignVCenter);
  for (const OnboardingGestureButton& look : gestureButtons(chosen)) {
    Button* button = page.onboardingActionButton(
        look.identifier,
        [&requests, gesture = look.gesture] { requests.selectPreferredGesture(gesture); }, buttons);
    button->setButtonStyle(ButtonStyle::bordered);
    button->setControlSize(ControlSize::small);
    const FontSpec font{11};
    auto* mark = new SymbolImage(look.symbol, font, ColorSpec{}, button);
    mark->setObjectName("mark");
    auto* title = new Text(page.text(look.titleKey), font, button);
    title->setObjectName("title");
    Stack::horizontal(button, 4, Qt::AlignVCenter, Insets::symmetric(8, 3)).add(mark).add(title);
    row.add(button);
  }
  row.spacer();
  Stack::vertical(chooser, 5, Qt::Alignment()).add(heading).add(buttons);
  return chooser;
}

}  // namespace

void voiceToolContent(OnboardingPageContent& page) {
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kVoiceToolTitleKey), host));
                 Text* detail = OnboardingPageBuilder::paragraph(build.text(kVoiceToolDetailKey),
                                                                 {14}, voiceToolSecondary(), host);
                 detail->setObjectName("onboarding.voice_tool.detail");
                 column.add(detail);
               });

  const auto layout = [&page] {
    const OnboardingPageBuilder& build = page.builder();
    const OnboardingVoiceSource& voice = build.voice();
    return voiceToolPageLayout(voice.voiceToolAvailability(),
                               voice.allRecognizedVoiceToolsUnavailable(),
                               build.window().voiceTool(), build.window().controlSource());
  };
  page.addPart([layout] { return layout().noneDetectedWarning; },
               [&page](const std::optional<OnboardingVoiceToolNotice>& warning, Stack& column) {
                 if (warning) {
                   column.add(voiceToolNotice(page.builder(), *warning, "voice-tool.noneDetected",
                                              OnboardingPageBuilder::host(column)));
                 }
               });
  page.addPart([layout] { return layout().cards; },
               [&page](const std::vector<OnboardingVoiceToolCard>& cards, Stack& column) {
                 OnboardingVoiceToolPageLayout shown;
                 shown.cards = cards;
                 column.add(toolGrid(page.builder(), shown, OnboardingPageBuilder::host(column)));
               });
  page.addPart(
      [layout] { return layout().doubaoInstallRow; },
      [&page](bool shown, Stack& column) {
        if (shown) {
          column.add(doubaoInstallRow(page.builder(), OnboardingPageBuilder::host(column)));
        }
      });
  page.addPart([layout] { return layout().otherSetupHint; },
               [&page](const std::optional<OnboardingVoiceToolNotice>& hint, Stack& column) {
                 if (hint) {
                   column.add(voiceToolNotice(page.builder(), *hint, "voice-tool.other.hint",
                                              OnboardingPageBuilder::host(column)));
                 }
               });
  // The chooser, with the gesture it marks; none while the source drives both gestures.
  page.addPart(
      [layout, &page] {
        return layout().gestureChooser
                   ? std::optional(page.builder().window().effectivePreferredGesture())
                   : std::nullopt;
      },
      [&page](const std::optional<VoiceGestureMode>& chosen, Stack& column) {
        if (chosen) {
          column.add(
              gestureModeChoice(page.builder(), *chosen, OnboardingPageBuilder::host(column)));
        }
      });
}

}  // namespace kestrune
