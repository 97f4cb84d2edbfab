// The two pages that choose how the Mac is controlled: the remote-availability page (the remotes
// offered as cards in a grid, the companions under a row that unfolds them) and the
// control-method page (the phone app and the web remote as cards).

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <variant>
#include <vector>

#include "Kestrune/onboarding_controller/views/OnboardingControlChoicePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Grid.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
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

// Where the remote-availability page notes, on the part the companions stand in, the state the
// expansion row asked for: the part draws that change as it happens, any other change of the
// companions' list at once.
constexpr const char* kAlternativesTransitionProperty = "onboarding.alternativeSourcesTransition";

ColorSpec secondaryColor() {
  return ColorSpec::system(SystemColor::secondary);
}

Text* choiceText(std::string_view text, FontSpec font, ColorSpec color, QWidget* parent) {
  auto* made = new Text(text, font, parent);
  made->setColor(color);
  made->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return made;
}

Surface* roundedSurface(double radius, ColorSpec fill, std::optional<ColorSpec> border,
                        QWidget* parent) {
  auto* surface = new Surface(parent);
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = 1;
  surface->setSurfaceStyle(style);
  return surface;
}

// A symbol centred on its tile; the symbol is named "icon".
QWidget* symbolTile(const OnboardingSymbolTile& tile, QWidget* parent) {
  Surface* surface =
      roundedSurface(10, ColorSpec::system(SystemColor::accent, 0.1), std::nullopt, parent);
  surface->setObjectName("thumbnail");
  lumaro::viewkit::setFixedFrame(surface, tile.side, tile.side);
  auto* symbol = new SymbolImage(tile.symbol, {tile.symbolSize, FontWeight::medium},
                                 ColorSpec::system(SystemColor::accent), surface);
  symbol->setObjectName("icon");
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(symbol, 0, Qt::AlignCenter);
  return surface;
}

// A photo fitted with its aspect ratio kept and centred in its fixed frame, whose rounded
// rectangle clips it.
class CardPhoto final : public QWidget {
 public:
  CardPhoto(QImage image, double width, double height, QWidget* parent)
      : QWidget(parent), image_(std::move(image)) {
    lumaro::viewkit::setFixedFrame(this, width, height);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipPath(lumaro::viewkit::continuousRoundedRect(QRectF(rect()), 8));
    QRectF fitted(QPointF(), QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio));
    fitted.moveCenter(QRectF(rect()).center());
    painter.drawImage(fitted, image_);
  }

 private:
  QImage image_;
};

// What the control-source cards are marked and pictured by: the stored choice and the selected
// remote profile's model.
struct ControlSourceChoice {
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::optional<OnboardingAppleRemoteGeneration> appleGeneration;
  std::optional<XiaomiRemoteModel> selectedModel;
  friend bool operator==(const ControlSourceChoice&, const ControlSourceChoice&) = default;
};

ControlSourceChoice controlSourceChoice(const OnboardingPageBuilder& page) {
  return {page.window().controlSource(), page.setup().appleRemoteGeneration(),
          page.window().selectedRemoteModel()};
}

QWidget* controlSourceThumbnail(const OnboardingPageBuilder& page, OnboardingControlSource source,
                                bool emphasized, std::optional<XiaomiRemoteModel> selectedModel,
                                QWidget* parent) {
  if (const auto photo = controlSourcePhoto(source, emphasized, selectedModel)) {
    QImage image = page.bundledRemoteImage(photo->resourceName);
    if (!image.isNull()) {
      auto* made = new CardPhoto(std::move(image), photo->width, photo->height, parent);
      made->setObjectName("thumbnail");
      return made;
    }
  }
  return symbolTile(controlSourceSymbolTile(source, emphasized), parent);
}

// A card: a plain button over the whole width whose label lies on the card's rounded surface.
// Returns the surface, for the caller to lay the label out in.
Surface* cardButtonSurface(Button* button, const OnboardingCardSurface& look,
                           double minimumHeight) {
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Surface* surface = roundedSurface(12, look.fill, look.border, button);
  surface->setObjectName("card");
  surface->setMinimumHeight(lumaro::viewkit::points(minimumHeight));
  surface->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  Stack::vertical(button, 0, Qt::Alignment()).add(surface);
  return surface;
}

// A card's title in one line with its badge (none when `badge` makes none) beside it, over the
// detail on at most `detailLines` lines (0: as many as it needs).
QWidget* cardTexts(const std::string& title, double titleSize,
                   const std::function<QWidget*(QWidget* row)>& badge, const std::string& detail,
                   int detailLines, QWidget* parent) {
  auto* texts = new QWidget(parent);
  auto* titleRow = new QWidget(texts);
  auto* titleText = choiceText(title, {titleSize, FontWeight::semibold}, ColorSpec{}, titleRow);
  titleText->setObjectName("title");
  Stack row = Stack::horizontal(titleRow, 8, Qt::AlignVCenter);
  row.add(titleText);
  if (QWidget* made = badge(titleRow)) {
    made->setObjectName("badge");
    // The title gives way first.
    made->setSizePolicy(QSizePolicy::Fixed, made->sizePolicy().verticalPolicy());
    row.add(made);
  }
  row.spacer();
  Text* detailText = OnboardingPageBuilder::paragraph(detail, {12}, secondaryColor(), texts);
  detailText->setObjectName("detail");
  detailText->setLineLimit(detailLines);
  Stack::vertical(texts, 4, Qt::Alignment()).add(titleRow).add(detailText);
  return texts;
}

SymbolImage* selectionMarkImage(const OnboardingSelectionMark& mark, double size, QWidget* parent) {
  auto* image = new SymbolImage(mark.symbol, {size}, mark.color, parent);
  image->setObjectName("selection");
  return image;
}

Button* controlSourceCard(const OnboardingPageBuilder& page,
                          const OnboardingControlSourceCard& card, bool compact,
                          const ControlSourceChoice& choice, QWidget* parent) {
  const OnboardingControlSourceCardLook look =
      controlSourceCardLook(card, compact, {choice.source, choice.appleGeneration});
  OnboardingSetupRequests& requests = page.setupRequests();
  Button* button = page.onboardingActionButton(
      look.identifier,
      [&requests, card] {
        if (card.generation) {
          requests.selectAppleRemote(*card.generation);
        } else {
          requests.selectControlSource(card.source);
        }
      },
      parent);
  Surface* surface = cardButtonSurface(button, look.surface, look.minimumHeight);

  QWidget* texts = cardTexts(
      page.text(look.titleKey), 13,
      [&](QWidget* row) -> QWidget* {
        if (!look.badgeKey) {
          return nullptr;
        }
        return choiceText(page.text(*look.badgeKey), {12, FontWeight::semibold},
                          ColorSpec::system(SystemColor::accent), row);
      },
      page.text(look.detailKey), look.detailLineLimit, surface);

  Stack::horizontal(surface, 11, Qt::AlignTop, Insets::all(look.inset))
      .add(
          controlSourceThumbnail(page, card.source, card.emphasized, choice.selectedModel, surface))
      .add(texts, 1)
      .gap(4)
      .add(selectionMarkImage(look.mark, 13, surface));
  return button;
}

// The companions' cards, unfolding down from the top edge as they fade in, or folding back up
// as they fade out, in an ease-in-out; at once when the environment asks for reduced motion.
class UnfoldingCards final : public QWidget {
 public:
  UnfoldingCards(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    setObjectName("control-source.alternatives");
    content_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kAlternativeControlSourcesAnimationMilliseconds);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { setProgress(value.toDouble()); });
    QObject::connect(animation_, &QVariantAnimation::finished, this,
                     [this] { setProgress(animation_->endValue().toDouble()); });
  }

  // Shows the cards unfolded or folded, from the other state when `animated`.
  void play(bool unfold, bool animated) {
    animation_->stop();
    if (!animated || lumaro::viewkit::environment(this).reduceMotion) {
      setProgress(unfold ? 1.0 : 0.0);
      return;
    }
    animation_->setStartValue(unfold ? 0.0 : 1.0);
    animation_->setEndValue(unfold ? 1.0 : 0.0);
    animation_->start();
    setProgress(unfold ? 0.0 : 1.0);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return qRound(progress_ * contentHeight(width)); }
  QSize sizeHint() const override {
    return {content_->sizeHint().width(), heightForWidth(width())};
  }
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent*) override { placeContent(); }

 private:
  int contentHeight(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                         : content_->sizeHint().height();
  }
  // The content's bottom edge follows the unfolded part's, so that it moves in from the top.
  void placeContent() {
    const int full = contentHeight(width());
    content_->setGeometry(0, height() - full, width(), full);
  }
  void setProgress(double progress) {
    progress_ = progress;
    if (progress_ >= 1.0) {
      content_->setGraphicsEffect(nullptr);
    } else {
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect());
      if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(effect);
      }
      effect->setOpacity(progress_);
    }
    // Folded away, the cards go once the animation has ended.
    setVisible(progress_ > 0.0 || animation_->state() == QAbstractAnimation::Running);
    updateGeometry();
    placeContent();
  }

  QWidget* content_;
  QVariantAnimation* animation_ = nullptr;
  double progress_ = 1.0;
};

// What the companions' part shows: the companions offered, whether they are unfolded, and what
// their cards are marked by.
struct AlternativeSourcesFacts {
  std::vector<OnboardingControlSource> alternatives;
  bool expanded = false;
  ControlSourceChoice choice;
  friend bool operator==(const AlternativeSourcesFacts&, const AlternativeSourcesFacts&) = default;
};

// What the grid of physical remotes shows.
struct PhysicalCards {
  std::vector<OnboardingControlSource> sources;
  ControlSourceChoice choice;
  friend bool operator==(const PhysicalCards&, const PhysicalCards&) = default;
};

// The row that unfolds the companions, and their cards while unfolded or folding.
void addAlternativeSources(const OnboardingPageBuilder& page, const AlternativeSourcesFacts& facts,
                           Stack& column) {
  const std::vector<OnboardingControlSource>& alternatives = facts.alternatives;
  const bool expanded = facts.expanded;
  const auto rowLook = alternativeSourcesRow(alternatives.size(), expanded);
  if (!rowLook) {
    return;
  }
  QWidget* host = OnboardingPageBuilder::host(column);
  // The part the companions stand in outlives what it shows; the row's click notes there the
  // change it asks for, which the part then draws as it happens.
  const QPointer<QWidget> place = host->parentWidget();
  std::optional<bool> transition;
  if (place) {
    const QVariant noted = place->property(kAlternativesTransitionProperty);
    if (noted.isValid()) {
      transition = noted.toBool();
      place->setProperty(kAlternativesTransitionProperty, QVariant());
    }
  }

  OnboardingSetupSource& setup = page.setup();
  OnboardingSetupRequests& requests = page.setupRequests();
  Button* row = page.onboardingActionButton(
      "control-source.more",
      [&setup, &requests, place] {
        if (place) {
          place->setProperty(kAlternativesTransitionProperty,
                             !setup.showsAlternativeControlSources());
        }
        requests.toggleAlternativeControlSources();
      },
      host);
  row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* chevron = new SymbolImage(rowLook->chevron, {11, FontWeight::bold}, secondaryColor(), row);
  chevron->setObjectName("chevron");
  auto* count = choiceText(rowLook->count, {12, FontWeight::medium}, secondaryColor(), row);
  count->setObjectName("count");
  Stack::horizontal(row, 8, Qt::AlignVCenter, Insets{4, 0, 4, 0})
      .add(chevron)
      .add(choiceText(page.text(kControlSourceMoreKey), {13, FontWeight::semibold},
                      secondaryColor(), row))
      .spacer()
      .add(count);
  column.add(row);

  const bool animated = transition.has_value() && *transition == expanded;
  if (!expanded && !animated) {
    return;
  }
  auto* cards = new QWidget;
  Stack stack = Stack::vertical(cards, 8, Qt::Alignment());
  for (const OnboardingControlSourceCard& card : alternativeControlSourceCards(alternatives)) {
    stack.add(controlSourceCard(page, card, false, facts.choice, cards));
  }
  auto* unfolding = new UnfoldingCards(cards, host);
  column.add(unfolding);
  unfolding->play(expanded, animated);
}

QWidget* methodBadge(const OnboardingPageBuilder& page, const OnboardingMethodBadge& badge,
                     QWidget* parent) {
  const FontSpec font{12, FontWeight::semibold};
  if (!badge.capsule) {
    return choiceText(page.text(badge.key), font, secondaryColor(), parent);
  }
  // A capsule: the radius is clamped to half the height.
  Surface* capsule =
      roundedSurface(1000, ColorSpec::system(SystemColor::accent, 0.1), std::nullopt, parent);
  capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Stack::horizontal(capsule, 0, Qt::AlignVCenter, Insets{2, 7, 2, 7})
      .add(choiceText(page.text(badge.key), font, ColorSpec::system(SystemColor::accent), capsule));
  return capsule;
}

Button* controlMethodCard(const OnboardingPageBuilder& page, OnboardingControlMethod method,
                          OnboardingControlMethod stored, QWidget* parent) {
  const OnboardingControlMethodCardLook look = controlMethodCardLook(method, stored);
  OnboardingSetupRequests& requests = page.setupRequests();
  Button* button = page.onboardingActionButton(
      look.identifier, [&requests, method] { requests.selectControlMethod(method); }, parent);
  Surface* surface = cardButtonSurface(button, look.surface, 84);

  QWidget* texts = cardTexts(
      page.text(look.titleKey), 15,
      [&](QWidget* row) { return look.badge ? methodBadge(page, *look.badge, row) : nullptr; },
      page.text(look.detailKey), 0, surface);

  Stack::horizontal(surface, 14, Qt::AlignVCenter, Insets::all(13))
      .add(symbolTile(look.tile, surface))
      .add(texts, 1)
      .add(selectionMarkImage(look.mark, 18, surface));
  return button;
}

}  // namespace

void remoteAvailabilityContent(OnboardingPageContent& page, bool compact) {
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kControlSourceTitleKey), host));
                 column.add(OnboardingPageBuilder::paragraph(build.text(kControlSourceDetailKey),
                                                             {14}, secondaryColor(), host));
                 column.add(choiceText(build.text(kControlSourceHardwareKey),
                                       {13, FontWeight::semibold}, ColorSpec{}, host));
               });

  page.addPart(
      [&page] {
        const OnboardingPageBuilder& build = page.builder();
        return PhysicalCards{build.window().physicalControlSources(), controlSourceChoice(build)};
      },
      [&page, compact](const PhysicalCards& shown, Stack& column) {
        auto* grid = new QWidget(OnboardingPageBuilder::host(column));
        grid->setObjectName("control-source.grid");
        lumaro::viewkit::Grid cards =
            lumaro::viewkit::Grid::flexible(grid, {{10}}, controlSourceGridRowSpacing(compact));
        for (const OnboardingControlSourceCard& card : physicalControlSourceCards(shown.sources)) {
          cards.add(controlSourceCard(page.builder(), card, compact, shown.choice, grid));
        }
        column.add(grid);
      });

  page.addPart(
      [&page] {
        const OnboardingPageBuilder& build = page.builder();
        return AlternativeSourcesFacts{build.setup().alternativeControlSources(),
                                       build.setup().showsAlternativeControlSources(),
                                       controlSourceChoice(build)};
      },
      [&page](const AlternativeSourcesFacts& facts, Stack& column) {
        addAlternativeSources(page.builder(), facts, column);
      });
}

void controlMethodContent(OnboardingPageContent& page) {
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kControlMethodTitleKey), host));
                 column.add(OnboardingPageBuilder::paragraph(build.text(kControlMethodDetailKey),
                                                             {14}, secondaryColor(), host));
               });
  OnboardingWindowSource& window = page.builder().window();
  page.addPart([&window] { return window.controlMethod(); },
               [&page](OnboardingControlMethod stored, Stack& column) {
                 auto* cards = new QWidget(OnboardingPageBuilder::host(column));
                 cards->setObjectName("control-method.cards");
                 Stack stack = Stack::vertical(cards, 10, Qt::Alignment());
                 for (const OnboardingControlMethod method : kOfferedControlMethods) {
                   stack.add(controlMethodCard(page.builder(), method, stored, cards));
                 }
                 column.add(cards);
               });
}

}  // namespace kestrune
