// The remote step's pages for a physical remote and for the web remote, and the controls page,
// with the help both steps share when the button check does not progress: the secure-input
// warning, the Chromecast remote's HCI button panel and its deferral of the button check.

#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingRemoteStepPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/settings_window/views/K4T4THCIControls.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Grid.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

// A rounded rectangle with continuous corners, filled and, given a colour, outlined inside by
// one point.
lumaro::viewkit::SurfaceStyle remoteStepSurface(double radius, ColorSpec fill,
                                                std::optional<ColorSpec> border = std::nullopt) {
  lumaro::viewkit::SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = 1;
  return style;
}

// The title over the page's explanation, 14 in the secondary style.
void pageHeading(const OnboardingPageBuilder& page, Stack& column, std::string_view titleKey,
                 std::string_view detailKey) {
  QWidget* host = OnboardingPageBuilder::host(column);
  column.add(page.onboardingTitle(page.text(titleKey), host));
  column.add(OnboardingPageBuilder::paragraph(page.text(detailKey), {14},
                                              ColorSpec::system(SystemColor::secondary), host));
}

QWidget* checkCard(const OnboardingPageBuilder& page, const OnboardingCheckCard& card, bool compact,
                   const char* name, QWidget* parent) {
  QWidget* made = page.statusCard(card.icon, page.text(card.titleKey), page.text(card.detailKey),
                                  card.complete, card.pendingColor, compact, parent);
  made->setObjectName(name);
  return made;
}

// How to pair the remote: the title and the numbered steps, on the accent at 0.07 outlined at
// 0.18.
QWidget* pairingGuideCard(const OnboardingPageBuilder& page, const OnboardingPairingGuide& guide,
                          QWidget* parent) {
  auto* card = new Surface(parent);
  card->setObjectName("remote.pairing-guide");
  card->setSurfaceStyle(remoteStepSurface(12, ColorSpec::system(SystemColor::accent, 0.07),
                                          ColorSpec::system(SystemColor::accent, 0.18)));
  Stack rows = Stack::vertical(card, 10, Qt::Alignment(), Insets::all(10));
  Text* title =
      OnboardingPageBuilder::paragraph(page.text(guide.titleKey), {14, FontWeight::semibold},
                                       ColorSpec::system(SystemColor::primary), card);
  title->setObjectName("title");
  rows.add(title);
  for (std::size_t index = 0; index < guide.stepKeys.size(); ++index) {
    auto* line = new QWidget(card);
    line->setObjectName(QStringLiteral("step.%1").arg(index + 1));
    auto* badge = new SymbolImage(pairingStepSymbol(index + 1), {12},
                                  ColorSpec::system(SystemColor::accent), line);
    badge->setObjectName("icon");
    Text* text = OnboardingPageBuilder::paragraph(page.text(guide.stepKeys[index]), {12},
                                                  ColorSpec::system(SystemColor::primary), line);
    text->setObjectName("text");
    Stack::horizontal(line, 6, Qt::AlignTop).add(badge).add(text, 1);
    rows.add(line);
  }
  return card;
}

Button* borderedActionButton(const OnboardingPageBuilder& page, std::string_view id,
                             std::string_view titleKey, std::function<void()> action,
                             QWidget* parent) {
  Button* button = page.onboardingActionButton(std::string(id), std::move(action), parent);
  button->setButtonStyle(ButtonStyle::bordered);
  button->setTitle(page.text(titleKey));
  return button;
}

// The orange card explaining that secure keyboard entry holds the buttons back, with Recheck.
QWidget* secureInputWarningCard(const OnboardingPageBuilder& page, QWidget* parent) {
  const ColorSpec orange = ColorSpec::system(SystemColor::orange);
  auto* card = new Surface(parent);
  card->setObjectName("secure-input.warning");
  card->setSurfaceStyle(remoteStepSurface(12, ColorSpec::system(SystemColor::orange, 0.07),
                                          ColorSpec::system(SystemColor::orange, 0.25)));
  Stack rows = Stack::vertical(card, 10, Qt::Alignment(), Insets::all(12));

  auto* explanation = new QWidget(card);
  QWidget* badge = OnboardingPageBuilder::symbolOnCircle(
      kSecureInputSymbol, {18, FontWeight::semibold}, orange,
      ColorSpec::system(SystemColor::orange, 0.12), 32, explanation);
  auto* texts = new QWidget(explanation);
  Text* title =
      OnboardingPageBuilder::paragraph(page.text(kSecureInputTitleKey), {13, FontWeight::semibold},
                                       ColorSpec::system(SystemColor::primary), texts);
  title->setObjectName("title");
  Text* detail = OnboardingPageBuilder::paragraph(page.text(kSecureInputDetailKey), {12},
                                                  ColorSpec::system(SystemColor::secondary), texts);
  detail->setObjectName("detail");
  Stack::vertical(texts, 4, Qt::Alignment()).add(title).add(detail);
  Stack::horizontal(explanation, 10, Qt::AlignTop).add(badge).add(texts, 1);
  rows.add(explanation);

  auto* recheckRow = new QWidget(card);
  OnboardingSetupRequests& requests = page.setupRequests();
  Button* recheck = page.onboardingActionButton(
      std::string(kSecureInputRecheckIdentifier), [&requests] { requests.recheckSecureInput(); },
      recheckRow);
  recheck->setButtonStyle(ButtonStyle::borderedProminent);
  recheck->setTitle(page.text(kSecureInputRecheckKey));
  recheck->setFont(lumaro::viewkit::systemFont(13, FontWeight::semibold));
  Text* help = OnboardingPageBuilder::paragraph(
      page.text(kSecureInputHelpKey), {12}, ColorSpec::system(SystemColor::secondary), recheckRow);
  help->setObjectName("help");
  Stack::horizontal(recheckRow, 10, Qt::AlignVCenter).add(recheck).add(help, 1);
  rows.add(recheckRow);
  return card;
}

// The part of the secure-input warning, while it is due.
void addSecureInputWarningPart(OnboardingPageContent& page) {
  OnboardingSetupSource& setup = page.builder().setup();
  page.addPart(
      [&setup] { return setup.showsSecureInputWarning(); },
      [&page](bool due, Stack& column) {
        if (due) {
          column.add(secureInputWarningCard(page.builder(), OnboardingPageBuilder::host(column)));
        }
      });
}

// The HCI panel's channel: what the setup source reads of it, and its requests.
class OnboardingHCIChannel final : public K4T4THCIControlsChannel {
 public:
  OnboardingHCIChannel(const OnboardingSetupSource& source, OnboardingSetupRequests& requests)
      : source_(source), requests_(requests) {}

  K4T4THCIControlsInputs read() const override { return inputs(source_.hciChannel()); }
  void setEnabled(bool enabled) override { requests_.setK4HCIEnabled(enabled); }
  void authorize() override { requests_.authorizeK4HCI(); }

  static K4T4THCIControlsInputs inputs(const OnboardingHCIChannelState& state) {
    return {.candidate = state.candidate,
            .enabled = state.enabled,
            .canUse = state.canUse,
            .requested = state.requested,
            .status = state.status};
  }

 private:
  const OnboardingSetupSource& source_;
  OnboardingSetupRequests& requests_;
};

// The part of the HCI button panel, over the channel while `shown()` holds; the panel shows
// nothing while the build carries no channel candidate.
template <class Shown>
void addK4HCIControlsPart(OnboardingPageContent& page, Shown shown) {
  OnboardingSetupSource& setup = page.builder().setup();
  page.addPart(
      [&setup, shown] { return shown() ? std::optional(setup.hciChannel()) : std::nullopt; },
      [&page](const std::optional<OnboardingHCIChannelState>& channel, Stack& column) {
        if (!channel) {
          return;
        }
        const OnboardingPageBuilder& build = page.builder();
        QWidget* panel = makeK4T4THCIControls(
            std::make_unique<OnboardingHCIChannel>(build.setup(), build.setupRequests()),
            build.localization(), OnboardingPageBuilder::host(column));
        if (panel != nullptr) {
          column.add(panel);
        }
      });
}

// The part of the button that skips the Chromecast remote's button check, while it may be
// skipped.
void addChromecastButtonCheckRecoveryPart(OnboardingPageContent& page) {
  OnboardingSetupSource& setup = page.builder().setup();
  page.addPart([&setup] { return setup.chromecastButtonCheckDeferral(); },
               [&page](const std::optional<OnboardingStep>& destination, Stack& column) {
                 if (!destination) {
                   return;
                 }
                 const OnboardingPageBuilder& build = page.builder();
                 OnboardingSetupRequests& requests = build.setupRequests();
                 Button* button = borderedActionButton(
                     build, kChromecastDeferIdentifier, chromecastDeferralTitleKey(*destination),
                     [&requests, to = *destination] { requests.deferChromecastButtonCheck(to); },
                     OnboardingPageBuilder::host(column));
                 lumaro::viewkit::setPlainToolTip(button, build.text(kChromecastDeferHelpKey));
                 OnboardingPageBuilder::addLeading(column, button);
               });
}

// The part of the page's title over its explanation.
template <class DetailKey>
void addHeadingPart(OnboardingPageContent& page, std::string_view titleKey, DetailKey detailKey) {
  page.addPart(detailKey, [&page, titleKey](std::string_view detail, Stack& column) {
    pageHeading(page.builder(), column, titleKey, detail);
  });
}

// A part of one check card.
template <class Card>
void addCheckCardPart(OnboardingPageContent& page, Card card, bool compact, const char* name) {
  page.addPart(card, [&page, compact, name](const OnboardingCheckCard& shown, Stack& column) {
    column.add(
        checkCard(page.builder(), shown, compact, name, OnboardingPageBuilder::host(column)));
  });
}

// What the controls grid shows: the chosen source and the buttons tried.
struct ControlsTried {
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::set<RemoteButton> tried;
  friend bool operator==(const ControlsTried&, const ControlsTried&) = default;
};

// One button's cell of the controls grid.
QWidget* controlCell(const OnboardingPageBuilder& page, const OnboardingControlCell& cell,
                     QWidget* parent) {
  auto* surface = new Surface(parent);
  surface->setObjectName(
      QStringLiteral("controls.button.%1").arg(lumaro::toRaw(cell.button).data()));
  surface->setSurfaceStyle(remoteStepSurface(9, cell.background));
  surface->setFixedHeight(38);
  auto* mark = new SymbolImage(cell.mark.symbol, {13}, cell.mark.color, surface);
  mark->setObjectName("state");
  auto* name =
      new Text(displayName(cell.button, page.localization()), {12, cell.nameWeight}, surface);
  name->setObjectName("name");
  Stack::horizontal(surface, 8, Qt::AlignVCenter, Insets::symmetric(10, 0))
      .add(mark)
      .add(name)
      .spacer();
  return surface;
}

// One numbered slot of a source whose buttons the page does not list.
QWidget* controlSlot(const OnboardingPageBuilder& page, const OnboardingControlSlot& slot,
                     QWidget* parent) {
  auto* surface = new Surface(parent);
  surface->setObjectName(QStringLiteral("controls.slot.%1").arg(slot.number));
  surface->setSurfaceStyle(remoteStepSurface(9, ColorSpec::system(SystemColor::primary, 0.035)));
  surface->setMinimumHeight(44);
  auto* mark = new SymbolImage(slot.mark.symbol, {13}, slot.mark.color, surface);
  mark->setObjectName("state");
  const std::string label =
      page.localization().formatted(kControlsSlotFormatKey, {std::to_string(slot.number)});
  auto* text = new Text(label, {12, FontWeight::medium}, surface);
  text->setObjectName("text");
  Stack::horizontal(surface, 8, Qt::AlignVCenter, Insets::symmetric(10, 0))
      .add(mark)
      .add(text)
      .spacer();
  return surface;
}

QWidget* controlsProgressRow(const OnboardingPageBuilder& page, std::size_t triedCount,
                             QWidget* parent) {
  const OnboardingControlsProgress progress = controlsProgress(triedCount);
  auto* row = new QWidget(parent);
  row->setObjectName("controls.progress");
  Stack line = Stack::horizontal(row, 8, Qt::AlignVCenter, Insets{4, 0, 0, 0});
  for (std::size_t position = 0; position < progress.dots.size(); ++position) {
    auto* dot =
        new SymbolImage(progress.dots[position].symbol, {18}, progress.dots[position].color, row);
    dot->setObjectName(QStringLiteral("dot.%1").arg(position + 1));
    line.add(dot);
  }
  auto* status = new Text(page.text(progress.statusKey), {13, FontWeight::medium}, row);
  status->setColor(ColorSpec::system(SystemColor::secondary));
  status->setObjectName("status");
  line.add(status).spacer();
  return row;
}

}  // namespace

void physicalRemoteContent(OnboardingPageContent& page) {
  const OnboardingPageBuilder& builder = page.builder();
  OnboardingWindowSource& window = builder.window();
  OnboardingSetupSource& setup = builder.setup();
  const auto observed = [&setup] { return !setup.observedRemoteButtons().empty(); };

  addHeadingPart(page, kPhysicalRemoteTitleKey,
                 [] { return std::string_view(kPhysicalRemoteDetailKey); });
  page.addPart(
      [&window] { return physicalRemotePairingGuide(window.controlSource()); },
      [&page](const OnboardingPairingGuide& guide, Stack& column) {
        column.add(pairingGuideCard(page.builder(), guide, OnboardingPageBuilder::host(column)));
      });
  addCheckCardPart(
      page,
      [&setup, observed] {
        return physicalRemoteConnectionCard(setup.selectedControlConnected(), observed());
      },
      true, "remote.connection");
  addCheckCardPart(
      page,
      [&setup, observed] {
        return physicalRemoteButtonCard(observed(),
                                        isVoiceButtonMistake(setup.remoteInputDiagnostic()));
      },
      true, "remote.button");
  addSecureInputWarningPart(page);
  const auto parts = [&window, &setup] {
    return physicalRemoteParts(window.controlSource(), setup.selectedControlConnected());
  };
  page.addPart([parts] { return parts().bluetoothSettingsButton; },
               [&page](bool shown, Stack& column) {
                 if (!shown) {
                   return;
                 }
                 const OnboardingPageBuilder& build = page.builder();
                 OnboardingWindowRequests& requests = build.windowRequests();
                 OnboardingPageBuilder::addLeading(
                     column, borderedActionButton(
                                 build, kBluetoothSettingsIdentifier, kOpenBluetoothKey,
                                 [&requests] {
                                   requests.openAddress(std::string(kBluetoothSettingsAddress));
                                 },
                                 OnboardingPageBuilder::host(column)));
               });
  addK4HCIControlsPart(page, [parts] { return parts().hciControls; });
  addChromecastButtonCheckRecoveryPart(page);
}

void webRemoteContent(OnboardingPageContent& page) {
  const OnboardingPageBuilder& builder = page.builder();
  OnboardingWindowSource& window = builder.window();
  OnboardingSetupSource& setup = builder.setup();

  addHeadingPart(page, kWebRemoteTitleKey, [] { return std::string_view(kWebRemoteDetailKey); });
  addCheckCardPart(
      page, [&window] { return webRemoteSessionCard(window.webRemoteState()); }, false,
      "web.session");
  addCheckCardPart(
      page,
      [&setup] {
        return controllerButtonStatusCard(!setup.observedRemoteButtons().empty(),
                                          kWebRemoteButtonDetailKey);
      },
      false, "web.button");
  page.addPart([&window] { return showsWebRemoteRetry(window.webRemoteState()); },
               [&page](bool shown, Stack& column) {
                 if (!shown) {
                   return;
                 }
                 const OnboardingPageBuilder& build = page.builder();
                 OnboardingSetupRequests& requests = build.setupRequests();
                 OnboardingPageBuilder::addLeading(column,
                                                   borderedActionButton(
                                                       build, kWebRetryIdentifier, kWebRetryKey,
                                                       [&requests] { requests.retryWebRemote(); },
                                                       OnboardingPageBuilder::host(column)));
               });
}

void controlsContent(OnboardingPageContent& page) {
  const OnboardingPageBuilder& builder = page.builder();
  OnboardingWindowSource& window = builder.window();
  OnboardingSetupSource& setup = builder.setup();

  addHeadingPart(page, kControlsTitleKey,
                 [&window] { return controlsDetailKey(window.controlSource()); });
  addSecureInputWarningPart(page);
  page.addPart(
      [&window, &setup] {
        return ControlsTried{window.controlSource(), setup.testedControlButtons()};
      },
      [&page](const ControlsTried& shown, Stack& column) {
        const OnboardingPageBuilder& build = page.builder();
        QWidget* host = OnboardingPageBuilder::host(column);
        if (controlsButtons(shown.source)) {
          auto* grid = new QWidget(host);
          grid->setObjectName("controls.grid");
          lumaro::viewkit::Grid cells =
              lumaro::viewkit::Grid::flexible(grid, {{10}, {10}, {10}}, 8, 8, Qt::Alignment());
          for (const OnboardingControlCell& cell : controlsCells(shown.source, shown.tried)) {
            cells.add(controlCell(build, cell, grid));
          }
          column.add(grid);
        } else {
          auto* slots = new QWidget(host);
          slots->setObjectName("controls.slots");
          Stack row = Stack::horizontal(slots, 8, Qt::AlignVCenter);
          for (const OnboardingControlSlot& slot : controlsSlots(shown.tried.size())) {
            row.add(controlSlot(build, slot, slots), 1);
          }
          column.add(slots);
        }
      });
  page.addPart([&setup] { return setup.testedControlButtons().size(); },
               [&page](std::size_t triedCount, Stack& column) {
                 column.add(controlsProgressRow(page.builder(), triedCount,
                                                OnboardingPageBuilder::host(column)));
               });
  addK4HCIControlsPart(page, [&window] {
    return window.controlSource() == OnboardingControlSource::chromecastRemote;
  });
  addChromecastButtonCheckRecoveryPart(page);
}

}  // namespace kestrune
