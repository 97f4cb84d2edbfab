#include "Kestrune/onboarding_controller/views/OnboardingRightPaneContent.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPainter>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/views/OnboardingCentredColumn.h"
#include "Kestrune/onboarding_controller/views/OnboardingInputMethodGuideCard.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "LumaroMacRemoteUI/views/WebRemoteMiniProgramCodeView.h"
#include "ViewKit/Indicators.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

// The side the join code would take; the code view looks the same at any.
constexpr double kJoinCodeSide = 180;

// A soft black shadow cast by the widget's drawn pixels, `radius` blurred and `drop` below.
void castShadow(QWidget* widget, double opacity, double radius, double drop) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setColor(QColor(0, 0, 0, qRound(opacity * 255)));
  shadow->setBlurRadius(radius);
  shadow->setOffset(0, drop);
  widget->setGraphicsEffect(shadow);
}

// An image drawn over the whole of its fixed frame, which keeps the image's aspect ratio.
class FixedImage final : public QWidget {
 public:
  FixedImage(QImage image, QSizeF size, QWidget* parent)
      : QWidget(parent), image_(std::move(image)) {
    lumaro::viewkit::setFixedFrame(this, size.width(), size.height());
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
  }

 private:
  QImage image_;
};

// The application's icon, asked for at its side.
class ApplicationIcon final : public QWidget {
 public:
  ApplicationIcon(QIcon icon, double side, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)) {
    lumaro::viewkit::setFixedFrame(this, side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    icon_.paint(&painter, rect());
  }

 private:
  QIcon icon_;
};

QWidget* symbols(const pane::Symbols& row, QWidget* parent) {
  auto* host = new QWidget(parent);
  Stack stack = Stack::horizontal(host, row.spacing, Qt::AlignVCenter);
  for (const OnboardingPaneSymbol& symbol : row.symbols) {
    auto* image = new SymbolImage(symbol.name, symbol.font, symbol.color, host);
    image->setObjectName(QString::fromUtf8(symbol.name.data(), symbol.name.size()));
    stack.add(image);
  }
  return host;
}

// A text of one or more lines, centred in the stack as a block.
Text* caption(std::string_view text, const lumaro::viewkit::FontSpec& font, const ColorSpec& color,
              bool centred, QWidget* parent) {
  auto* made = new Text(text, font, parent);
  made->setColor(color);
  made->setLineLimit(0);
  made->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  return made;
}

// The web remote's join-code view, reading the store's texts in its locale.
QWidget* joinCode(const OnboardingPageBuilder& page, QWidget* parent) {
  const LocalizationStore& store = page.localization();
  return new lumaro_mac_remote_ui::WebRemoteMiniProgramCodeView(
      {store.locale().identifier, [&store](std::string_view key) { return store.text(key); }},
      kJoinCodeSide, parent);
}

QWidget* element(const OnboardingPageBuilder& page, const OnboardingShellInputs& shell,
                 const OnboardingRightPaneFacts& facts, const OnboardingPaneElement& element,
                 QWidget* parent) {
  return std::visit(
      [&](const auto& part) -> QWidget* {
        using Part = std::decay_t<decltype(part)>;
        QWidget* made = nullptr;
        const char* name = "";
        if constexpr (std::is_same_v<Part, pane::ApplicationIcon>) {
          made = new ApplicationIcon(shell.applicationIcon(), part.side, parent);
          castShadow(made, 0.18, 18, 8);
          name = "applicationIcon";
        } else if constexpr (std::is_same_v<Part, pane::Symbols>) {
          made = symbols(part, parent);
          name = "symbols";
        } else if constexpr (std::is_same_v<Part, pane::SymbolOnCircle>) {
          made = OnboardingPageBuilder::symbolOnCircle(part.symbol.name, part.symbol.font,
                                                       part.symbol.color, part.circle,
                                                       part.diameter, parent);
          name = "symbolOnCircle";
        } else if constexpr (std::is_same_v<Part, pane::Caption>) {
          made = caption(page.text(part.key), part.font, part.color, part.centred, parent);
          name = "caption";
        } else if constexpr (std::is_same_v<Part, pane::DeviceName>) {
          made =
              caption(part.name, part.font, ColorSpec::system(SystemColor::primary), true, parent);
          name = "deviceName";
        } else if constexpr (std::is_same_v<Part, pane::JoinCode>) {
          made = joinCode(page, parent);
          name = "joinCode";
        } else if constexpr (std::is_same_v<Part, pane::Progress>) {
          made = new lumaro::viewkit::Spinner(2.0, parent);
          name = "progress";
        } else if constexpr (std::is_same_v<Part, pane::RemotePhoto>) {
          made = onboardingRemotePhoto(page, shell, facts, parent);
          name = "remotePhoto";
        } else if constexpr (std::is_same_v<Part, pane::StatusPanel>) {
          QWidget* panel = sideStatusPanel(page, facts.sidePanel, parent);
          return panel != nullptr ? new OnboardingCentredColumn(panel, parent) : nullptr;
        } else {
          static_assert(std::is_same_v<Part, pane::Guide>);
          // The guide card fills this column.
          made = new QWidget(parent);
          made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
          Stack::vertical(made, 0, Qt::Alignment())
              .add(inputMethodGuide(page, facts.voiceTool,
                                    facts.guide.value_or(OnboardingGuideProgress{}), made));
          name = "guide";
        }
        made->setObjectName(QStringLiteral("onboarding.pane.%1").arg(name));
        return made;
      },
      element);
}

const char* contentName(OnboardingPaneContent content) {
  switch (content) {
    case OnboardingPaneContent::inputMethodGuide:
      return "inputMethodGuide";
    case OnboardingPaneContent::welcomeIllustration:
      return "welcomeIllustration";
    case OnboardingPaneContent::remoteAvailabilityIllustration:
      return "remoteAvailabilityIllustration";
    case OnboardingPaneContent::controlMethodIllustration:
      return "controlMethodIllustration";
    case OnboardingPaneContent::remotePhoto:
      return "remotePhoto";
    case OnboardingPaneContent::iPhoneRemoteIllustration:
      return "iPhoneRemoteIllustration";
    case OnboardingPaneContent::webRemoteIllustration:
      return "webRemoteIllustration";
    case OnboardingPaneContent::completeIllustration:
      return "completeIllustration";
  }
  return "";
}

}  // namespace

OnboardingRightPaneFacts rightPaneFacts(const OnboardingPageBuilder& page) {
  const OnboardingWindowSource& window = page.window();
  const OnboardingStep step = window.step();
  const OnboardingVoiceTool tool = window.voiceTool();
  const OnboardingControlSource source = window.controlSource();
  const OnboardingControlMethod method = window.controlMethod();
  OnboardingRightPaneFacts facts{
      .layout = rightPaneLayout(step, tool, source, method),
      .webRemote = window.webRemoteState(),
      .source = source,
      .selectedModel = window.selectedRemoteModel(),
      .sidePanel =
          sideStatusPanel(step, method, source,
                          {
                              .capabilities = window.capabilities(),
                              .supportedAudioDeviceFound = !window.supportedAudioDevices().empty(),
                              .audioReady = window.audioReady(),
                              .customMappingEnabled = window.customMappingEnabled(),
                          }),
      .voiceTool = tool,
      .guide = std::nullopt,
  };
  if (facts.layout.content == OnboardingPaneContent::inputMethodGuide) {
    facts.guide = page.voice().guideProgress();
  }
  return facts;
}

QWidget* rightPaneContent(const OnboardingPageBuilder& page, const OnboardingShellInputs& shell,
                          const OnboardingRightPaneFacts& facts, QWidget* parent) {
  const OnboardingPaneLayout& layout = facts.layout;
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("onboarding.pane.%1").arg(contentName(layout.content)));
  if (layout.maximumWidth) {
    host->setMaximumWidth(
        lumaro::viewkit::points(*layout.maximumWidth + 2 * layout.horizontalInset));
  }
  Stack stack = Stack::vertical(host, layout.spacing, Qt::AlignHCenter,
                                Insets::symmetric(layout.horizontalInset, layout.verticalInset));
  for (const OnboardingPaneElement& part : rightPaneElements(layout.content, facts.webRemote)) {
    if (QWidget* made = element(page, shell, facts, part, host)) {
      // The guide and the status panel take the width they are allowed; the rest their own.
      if (std::holds_alternative<pane::Guide>(part) ||
          std::holds_alternative<pane::StatusPanel>(part)) {
        stack.layout()->addWidget(made);
      } else {
        stack.add(made);
      }
    }
  }
  return new OnboardingCentredColumn(host, parent);
}

QWidget* onboardingRemotePhoto(const OnboardingPageBuilder& page,
                               const OnboardingShellInputs& shell,
                               const OnboardingRightPaneFacts& facts, QWidget* parent) {
  const OnboardingRemotePhotoChoice choice =
      remotePhotoChoice(OnboardingRemotePhotoKind::resolve(facts.source, facts.selectedModel));
  using Shape = OnboardingRemotePhotoChoice::Shape;
  if (choice.shape == Shape::chromecastPhoto) {
    auto* frame = new QWidget(parent);
    lumaro::viewkit::setFixedFrame(frame, kChromecastPhotoFrameWidth, kChromecastPhotoFrameHeight);
    const LocalizationStore& store = page.localization();
    auto* photo = new ChromecastConnectionPhoto([&store] { return store.resourceBundle(); },
                                                shell.preferredLanguageTexts, frame);
    photo->setDisplayScale(kChromecastPhotoScale);
    Stack::vertical(frame, 0, Qt::AlignCenter).add(photo);
    return frame;
  }
  if (choice.shape == Shape::resourcePhoto) {
    QImage image = page.bundledRemoteImage(choice.resourceName);
    if (!image.isNull()) {
      const QSizeF fitted = QSizeF(image.size())
                                .scaled(QSizeF(kRemotePhotoMaximumWidth, kRemotePhotoMaximumHeight),
                                        Qt::KeepAspectRatio);
      auto* photo = new FixedImage(std::move(image), fitted, parent);
      castShadow(photo, 0.2, 16, 10);
      return photo;
    }
  }
  return new SymbolImage(kRemotePhotoPlaceholderSymbol, {kRemotePhotoPlaceholderSize},
                         ColorSpec::system(SystemColor::secondary), parent);
}

QWidget* sideStatusPanel(const OnboardingPageBuilder& page,
                         const std::optional<OnboardingSideStatusPanel>& panel, QWidget* parent) {
  if (!panel) {
    return nullptr;
  }
  QWidget* made = page.sidePanel(
      panel->titleKey,
      [&](Stack& lines) {
        QWidget* host = OnboardingPageBuilder::host(lines);
        for (const OnboardingSideCheckLine& line : panel->lines) {
          lines.add(page.sideCheck(line.key, line.isComplete, host));
        }
      },
      parent);
  return made;
}

}  // namespace kestrune
