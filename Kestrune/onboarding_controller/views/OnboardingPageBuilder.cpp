#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"

#include <QPainter>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/Layout.h"
#include "ViewKit/LetterTracking.h"
#include "ViewKit/Materials.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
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
using lumaro::viewkit::Toggle;

namespace {

// A symbol centred in a filled circle, `side` wide and high.
class SymbolBadge final : public QWidget {
 public:
  SymbolBadge(std::string_view symbol, FontSpec font, ColorSpec tint, ColorSpec circle, double side,
              QWidget* parent)
      : QWidget(parent), circle_(circle) {
    lumaro::viewkit::setFixedFrame(this, side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    image_ = new SymbolImage(symbol, font, tint, this);
    image_->setObjectName("icon");
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    QRect centred(QPoint(), image_->sizeHint());
    centred.moveCenter(rect().center());
    image_->setGeometry(centred);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumaro::viewkit::resolveColor(this, circle_));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  ColorSpec circle_;
  SymbolImage* image_ = nullptr;
};

Text* makeText(std::string_view text, FontSpec font, ColorSpec color, QWidget* parent) {
  return OnboardingPageBuilder::paragraph(text, font, color, parent);
}

ColorSpec secondary() {
  return ColorSpec::system(SystemColor::secondary);
}

// A surface in a rounded rectangle with a continuous corner, with an optional inner border.
SurfaceStyle roundedFill(double radius, ColorSpec fill,
                         std::optional<ColorSpec> border = std::nullopt) {
  SurfaceStyle style;
  style.cornerRadius = radius;
  style.fills = {fill};
  style.border = border;
  style.borderWidth = 1;
  return style;
}

// A row control fills the width it is given, whatever its label's natural width.
void takeTheWholeWidth(QWidget* row) {
  row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Two lines of text: the title over the detail, wrapping as they need.
QWidget* titleOverDetail(std::string_view title, std::string_view detail, double spacing,
                         QWidget* parent) {
  auto* texts = new QWidget(parent);
  texts->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* titleText = makeText(title, {14, FontWeight::semibold}, ColorSpec{}, texts);
  titleText->setObjectName("title");
  auto* detailText = makeText(detail, {12}, secondary(), texts);
  detailText->setObjectName("detail");
  Stack::vertical(texts, spacing, Qt::Alignment()).add(titleText).add(detailText);
  return texts;
}

// The label of a row that reports a condition, laid out in `host`: the icon on its circle, the
// title over the detail, and the state mark at least 10 further.
Stack conditionRowLabel(QWidget* host, const OnboardingRowMarks& marks, std::string_view icon,
                        const std::string& title, const std::string& detail) {
  auto* badge = new SymbolBadge(icon, {18, FontWeight::medium}, marks.iconColor,
                                marks.iconBackground, 32, host);
  auto* state = new SymbolImage(marks.stateSymbol, {19}, marks.stateColor, host);
  state->setObjectName("state");
  // The texts take the width the marks leave, so that they wrap only when they must.
  Stack row = Stack::horizontal(host, 12, Qt::AlignVCenter, Insets::all(13));
  row.add(badge).add(titleOverDetail(title, detail, 3, host), 1).gap(10).add(state);
  return row;
}

}  // namespace

OnboardingPageBuilder::OnboardingPageBuilder(const OnboardingPagePorts& ports,
                                             lumaro::viewkit::Appearance appearance)
    : ports_(&ports), appearance_(appearance) {}

OnboardingPageBuilder OnboardingPageBuilder::inAppearance(
    lumaro::viewkit::Appearance appearance) const {
  return OnboardingPageBuilder(*ports_, appearance);
}

const LocalizationStore& OnboardingPageBuilder::localization() const {
  return ports_->window.texts();
}

std::string OnboardingPageBuilder::text(std::string_view key) const {
  return localization().text(key);
}

QImage OnboardingPageBuilder::bundledRemoteImage(std::string_view resourceName) const {
  QImage image;
  if (const auto file = remoteCatalogPhotoFile(localization().resourceBundle(), resourceName)) {
    image.load(QString::fromStdString(file->string()));
  }
  return image;
}

QWidget* OnboardingPageBuilder::host(const Stack& stack) {
  return stack.layout()->parentWidget();
}

void OnboardingPageBuilder::addLeading(Stack& stack, QWidget* element) {
  stack.layout()->addWidget(element, 0, Qt::AlignLeft);
}

Text* OnboardingPageBuilder::paragraph(std::string_view text, FontSpec font, ColorSpec color,
                                       QWidget* parent) {
  auto* made = new Text(text, font, parent);
  made->setColor(color);
  made->setLineLimit(0);
  made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return made;
}

// ---- Controls that register with the probe ----

Button* OnboardingPageBuilder::onboardingActionButton(const std::string& id,
                                                      std::function<void()> action,
                                                      QWidget* parent) const {
  auto* button = new Button(ButtonStyle::plain, parent);
  button->setObjectName(QString::fromStdString(id));
  if (OnboardingInteractionProbe* probe = window().interactionProbe()) {
    probe->actions[id] = action;
  }
  button->setAction(std::move(action));
  return button;
}

Button* OnboardingPageBuilder::onboardingLink(const std::string& id, std::string destination,
                                              QWidget* parent) const {
  // The window hands the address to the probe when there is one, else to the workspace.
  return onboardingActionButton(
      id,
      [&requests = windowRequests(), destination = std::move(destination)] {
        requests.openAddress(destination);
      },
      parent);
}

Toggle* OnboardingPageBuilder::onboardingToggle(const std::string& id,
                                                lumaro::viewkit::Binding<bool> isOn,
                                                QWidget* parent) const {
  return onboardingToggle(id, std::move(isOn), parent, lumaro::viewkit::ToggleStyle::button);
}

Toggle* OnboardingPageBuilder::onboardingToggle(const std::string& id,
                                                lumaro::viewkit::Binding<bool> isOn,
                                                QWidget* parent,
                                                lumaro::viewkit::ToggleStyle style) const {
  auto* toggle = new Toggle(style, parent);
  toggle->setObjectName(QString::fromStdString(id));
  if (OnboardingInteractionProbe* probe = window().interactionProbe()) {
    probe->registerToggle(id, isOn.get(), isOn.set);
  }
  toggle->setIsOn(std::move(isOn));
  return toggle;
}

QWidget* OnboardingPageBuilder::symbolOnCircle(std::string_view symbol, FontSpec font,
                                               ColorSpec tint, ColorSpec circle, double diameter,
                                               QWidget* parent) {
  return new SymbolBadge(symbol, font, tint, circle, diameter, parent);
}

void OnboardingPageBuilder::onboardingFocusEffectDisabled(QWidget* control) {
  compatibilityFocusEffectDisabled(control);
}

// ---- Layout ----

Text* OnboardingPageBuilder::onboardingTitle(std::string_view title, QWidget* parent) const {
  auto* made = makeText(title, {30, FontWeight::bold}, ColorSpec{}, parent);
  lumaro::viewkit::setLetterTracking(made, -0.5);
  return made;
}

QWidget* OnboardingPageBuilder::featureLine(std::string_view symbol, std::string_view key,
                                            QWidget* parent) const {
  auto* line = new QWidget(parent);
  auto* image = new SymbolImage(symbol, {17, FontWeight::medium},
                                ColorSpec::system(SystemColor::accent), line);
  image->setObjectName("icon");
  lumaro::viewkit::setFixedFrame(image, 26, 17);
  auto* label = makeText(text(key), {14, FontWeight::medium}, ColorSpec{}, line);
  label->setObjectName("text");
  Stack::horizontal(line, 12, Qt::AlignVCenter).add(image).add(label, 1);
  return line;
}

QWidget* OnboardingPageBuilder::statusCard(std::string_view icon, std::string_view title,
                                           std::string_view detail, bool isComplete,
                                           const std::optional<ColorSpec>& pendingColor,
                                           bool compact, QWidget* parent) const {
  const OnboardingStatusCardLook look = statusCardLook(isComplete, pendingColor, compact);
  auto* card = new Surface(parent);
  card->setObjectName("statusCard");
  card->setSurfaceStyle(roundedFill(12, look.background));
  auto* badge = new SymbolBadge(icon, {look.symbolSize, FontWeight::medium}, look.tint,
                                look.iconBackground, look.iconSide, card);
  // The texts take the rest of the width, so that they wrap only when they must.
  Stack::horizontal(card, look.spacing, Qt::AlignVCenter, Insets::all(look.margin))
      .add(badge)
      .add(titleOverDetail(title, detail, 4, card), 1);
  return card;
}

Button* OnboardingPageBuilder::permissionRow(const std::string& id, std::string_view icon,
                                             std::string_view titleKey, std::string_view detailKey,
                                             bool granted, std::function<void()> action,
                                             QWidget* parent) const {
  Button* row = onboardingActionButton(id, std::move(action), parent);
  takeTheWholeWidth(row);
  row->setBackground(ColorSpec::system(SystemColor::primary, 0.035), 12);
  Stack label =
      conditionRowLabel(row, permissionRowMarks(granted), icon, text(titleKey), text(detailKey));
  label.add(new SymbolImage("chevron.right", {12, FontWeight::semibold},
                            lumaro::viewkit::tertiaryStyle(), row));
  return row;
}

Toggle* OnboardingPageBuilder::iphoneAppInstalledRow(QWidget* parent) const {
  OnboardingWindowSource& source = window();
  OnboardingWindowRequests& requests = windowRequests();
  const bool confirmed = source.phoneAppInstalledConfirmed();
  Toggle* row = onboardingToggle(
      "permission.iphone-app-installed",
      {[&source] { return source.phoneAppInstalledConfirmed(); },
       [&requests](const bool& value) { requests.setPhoneAppInstalledConfirmed(value); }},
      parent);
  lumaro::viewkit::setAccessibilityIdentifier(row, "onboarding.permissions.iphone_app_installed");
  takeTheWholeWidth(row);
  row->setContentShape(12);
  const OnboardingPhoneAppRowLook look = phoneAppInstalledRowLook(confirmed);
  auto* surface = new Surface(row);
  surface->setSurfaceStyle(roundedFill(12, look.background, look.border));
  conditionRowLabel(surface, look.marks, "iphone", text(kPhoneAppInstalledTitleKey),
                    text(look.detailKey));
  Stack::vertical(row, 0, Qt::Alignment()).add(surface);
  return row;
}

QWidget* OnboardingPageBuilder::sideCheck(std::string_view key, bool isComplete,
                                          QWidget* parent) const {
  const OnboardingSideCheckLook look = sideCheckLook(isComplete);
  auto* line = new Surface(parent);
  line->setSurfaceStyle(roundedFill(9, ColorSpec::system(SystemColor::primary, 0.055)));
  line->setMinimumHeight(36);
  auto* mark = new SymbolImage(look.symbol, {16}, look.color, line);
  mark->setObjectName("state");
  auto* label = makeText(text(key), {12}, secondary(), line);
  label->setObjectName("text");
  Stack::horizontal(line, 9, Qt::AlignVCenter, Insets::symmetric(10, 0)).add(mark).add(label, 1);
  return line;
}

QWidget* OnboardingPageBuilder::sidePanel(std::string_view titleKey,
                                          const std::function<void(Stack&)>& content,
                                          QWidget* parent) const {
  auto* panel = new Surface(parent);
  panel->setObjectName("sidePanel");
  panel->setSurfaceStyle(roundedFill(14, lumaro::viewkit::regularMaterial(),
                                     ColorSpec::system(SystemColor::primary, 0.1)));
  panel->setMaximumWidth(300);
  auto* title = makeText(text(titleKey), {14, FontWeight::semibold}, ColorSpec{}, panel);
  title->setObjectName("title");
  Stack column = Stack::vertical(panel, 10, Qt::Alignment(), Insets::all(16));
  column.add(title);
  content(column);
  return panel;
}

}  // namespace kestrune
