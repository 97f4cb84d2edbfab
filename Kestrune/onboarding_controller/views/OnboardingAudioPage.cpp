#include "Kestrune/onboarding_controller/views/OnboardingAudioPage.h"

#include <QWidget>
#include <string>
#include <variant>
#include <vector>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/settings_window/views/OutputVolumeSlider.h"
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
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

// A rounded rectangle with continuous corners, filled and outlined by one point.
Surface* outlinedSurface(double radius, ColorSpec fill, ColorSpec stroke, QWidget* parent) {
  auto* surface = new Surface(parent);
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = stroke;
  style.borderWidth = 1;
  surface->setSurfaceStyle(style);
  return surface;
}

// One device's row: a plain button taking the column's width, the mark and the device's name
// (plain text, at most two lines) on the row's rounded rectangle.
Button* audioDeviceRow(const OnboardingPageBuilder& page, const OnboardingAudioDeviceRow& row,
                       QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  Button* button = page.onboardingActionButton(
      row.id, [&requests, uid = row.uid] { requests.selectAudioDevice(uid); }, parent);
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Surface* surface = outlinedSurface(10, row.fill, row.stroke, button);
  surface->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  surface->setMinimumHeight(44);
  auto* mark = new SymbolImage(row.symbol, {18}, row.symbolColor, surface);
  mark->setObjectName("state");
  auto* name = new Text(row.name, {13, FontWeight::medium}, surface);
  name->setObjectName("name");
  name->setLineLimit(2);
  name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Stack::horizontal(surface, 12, Qt::AlignVCenter, Insets::symmetric(14, 0)).add(mark).add(name, 1);
  Stack::vertical(button, 0, Qt::Alignment()).add(surface);
  return button;
}

OnboardingAudioFacts audioFacts(const OnboardingPageBuilder& page) {
  const OnboardingWindowSource& window = page.window();
  const OnboardingVoiceSource& voice = page.voice();
  return {
      .supportedDevices = window.supportedAudioDevices(),
      .selectedUID = voice.selectedAudioDeviceUID(),
      .audioReady = window.audioReady(),
      .isAudioOutputReady = voice.isAudioOutputReady(),
      .method = window.controlMethod(),
      .source = window.controlSource(),
      .audioStatus = voice.audioStatus(),
  };
}

// The rows of the listed devices, or none when no device can carry the voice.
void addDeviceRows(const OnboardingPageBuilder& page,
                   const std::vector<OnboardingAudioDeviceRow>& deviceRows, Stack& column) {
  QWidget* host = OnboardingPageBuilder::host(column);
  if (deviceRows.empty()) {
    const OnboardingNoAudioDeviceCard card;
    column.add(page.statusCard(card.icon, page.text(card.titleKey), page.text(card.detailKey),
                               false, std::nullopt, false, host));
    return;
  }
  auto* devices = new QWidget(host);
  devices->setObjectName("devices");
  Stack rows = Stack::vertical(devices, 8, Qt::Alignment());
  for (const OnboardingAudioDeviceRow& row : deviceRows) {
    rows.add(audioDeviceRow(page, row, devices));
  }
  column.add(devices);
}

}  // namespace

void audioContent(OnboardingPageContent& page) {
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kAudioPageTitleKey), host));
                 column.add(OnboardingPageBuilder::paragraph(
                     build.text(kAudioPageDetailKey), {14},
                     ColorSpec::system(SystemColor::secondary), host));
               });

  page.addPart(
      [&page] {
        const OnboardingAudioFacts facts = audioFacts(page.builder());
        return audioDeviceRows(facts.supportedDevices, facts.selectedUID);
      },
      [&page](const std::vector<OnboardingAudioDeviceRow>& rows, Stack& column) {
        addDeviceRows(page.builder(), rows, column);
      });

  page.addPart([&page] { return selectedAudioDeviceCard(audioFacts(page.builder())); },
               [&page](const OnboardingSelectedDeviceCard& selected, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 const LocalizationStore& texts = build.localization();
                 QWidget* card = build.statusCard(
                     selected.icon, texts.resolved(selected.title), texts.resolved(selected.detail),
                     selected.isComplete, std::nullopt, false, OnboardingPageBuilder::host(column));
                 card->setObjectName("onboarding.audio.selected");
                 column.add(card);
               });

  OnboardingWindowSource& window = page.builder().window();
  const auto guideShown = [&window] {
    return showsAudioInstallGuide(window.failureReason(), !window.supportedAudioDevices().empty());
  };
  page.addPart(guideShown, [&page](bool shown, Stack& column) {
    if (!shown) {
      return;
    }
    const OnboardingPageBuilder& build = page.builder();
    OnboardingVoiceRequests& requests = build.voiceRequests();
    Button* guide = build.onboardingActionButton(
        std::string(kAudioInstallGuideID), [&requests] { requests.openAudioInstallGuide(); },
        OnboardingPageBuilder::host(column));
    guide->setButtonStyle(ButtonStyle::bordered);
    guide->setTitle(build.text(kAudioInstallGuideTitleKey));
    OnboardingPageBuilder::addLeading(column, guide);
  });
}

namespace {

// Keeps the slider's connections to the requests while the slider stands.
class GainSliderFollower final : public QObject {
 public:
  GainSliderFollower(std::vector<lumaro::Subscription> followed, QObject* slider)
      : QObject(slider), followed_(std::move(followed)) {}

 private:
  std::vector<lumaro::Subscription> followed_;
};

}  // namespace

QWidget* onboardingGainCard(const OnboardingPageBuilder& page, QWidget* parent) {
  OnboardingVoiceRequests& requests = page.voiceRequests();
  Surface* card = outlinedSurface(12, ColorSpec::system(SystemColor::accent, 0.07),
                                  ColorSpec::system(SystemColor::accent, 0.22), parent);
  card->setObjectName("onboarding.voice-test.gainCard");

  auto* title = new QWidget(card);
  auto* icon = new SymbolImage(OnboardingGainCard::icon, {13, FontWeight::semibold},
                               ColorSpec::system(SystemColor::accent), title);
  auto* titleText =
      new Text(page.text(OnboardingGainCard::titleKey), {13, FontWeight::semibold}, title);
  titleText->setObjectName("title");
  Stack::horizontal(title, 6, Qt::AlignVCenter).add(icon).add(titleText).spacer();

  Text* detail = OnboardingPageBuilder::paragraph(page.text(OnboardingGainCard::detailKey), {12},
                                                  ColorSpec::system(SystemColor::secondary), card);
  detail->setObjectName("detail");

  auto* slider = new OutputVolumeSlider(
      {
          .level = page.voice().outputVolumePercent(),
          .labelWidth = 44,
          .valueWidth = 54,
          .spacing = 12,
          .labelFont = {12, FontWeight::medium},
          .accessibilityIdentifier = std::string(OnboardingGainCard::sliderIdentifier),
      },
      page.localization(), card);
  std::vector<lumaro::Subscription> followed;
  followed.push_back(slider->levelChangeRequested().connect(
      [&requests](double percent) { requests.updateOutputVolumePercent(percent); }));
  followed.push_back(slider->editingChanged().connect(
      [&requests](bool editing) { requests.logOnboardingVolumeEditing(editing); }));
  new GainSliderFollower(std::move(followed), slider);

  Stack::vertical(card, 5, Qt::Alignment(), Insets::all(8)).add(title).add(detail).add(slider);

  if (OnboardingInteractionProbe* probe = page.window().interactionProbe()) {
    probe->actions[std::string(OnboardingGainCard::probeActionID)] = [&requests] {
      requests.updateOutputVolumePercent(OnboardingGainCard::probeLevel);
    };
  }
  return card;
}

}  // namespace kestrune
