#include "Kestrune/settings_window/views/ApplicationDetailPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/ApplicationDetailPanelSlots.h"
#include "Kestrune/settings_window/views/ApplicationsPagePresenter.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Geometry.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Truncation;

const ColorSpec kApplicationDetailPrimary = ColorSpec::system(SystemColor::primary);
const ColorSpec kApplicationDetailMuted = ColorSpec::system(SystemColor::secondary);
const ColorSpec kApplicationDetailAccent = ColorSpec::system(SystemColor::accent);

QString applicationDetailQText(const std::string& text) {
  return QString::fromStdString(text);
}

// A settings button of the style, titled.
Button* applicationDetailButton(const std::string& title, CompatibilityButtonStyle style,
                                const SettingsVisualRenderingPolicy& renderingPolicy,
                                QWidget* parent) {
  auto* button =
      new Button(style == CompatibilityButtonStyle::prominent ? ButtonStyle::borderedProminent
                                                              : ButtonStyle::bordered,
                 parent);
  button->setTitle(title);
  compatibilityButtonStyle(button, style, renderingPolicy);
  return button;
}

// A row with the widget at its trailing edge.
QWidget* applicationDetailTrailingRow(QWidget* trailing, QWidget* parent) {
  auto* row = new QWidget(parent);
  Stack::horizontal(row, 8, Qt::AlignVCenter).spacer().add(trailing);
  return row;
}

}  // namespace

// ---- ApplicationSectionCard ----

ApplicationSectionCard::ApplicationSectionCard(QWidget* parent) : QWidget(parent) {
  Stack::vertical(this, 10, Qt::AlignLeft, Insets::all(12));
}

void ApplicationSectionCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape =
      lumaro::viewkit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
  painter.fillPath(
      shape, lumaro::viewkit::resolveColor(this, kApplicationDetailPrimary.withOpacity(0.04)));
  painter.strokePath(
      shape,
      QPen(lumaro::viewkit::resolveColor(this, kApplicationDetailMuted.withOpacity(0.14)), 1));
}

// ---- ApplicationFocusOption ----

ApplicationFocusOption::ApplicationFocusOption(const std::string& title, QWidget* parent)
    : SelectionTile(profileSelectionLook(), parent) {
  setObjectName("applicationFocusOption");
  symbol_ = new SymbolImage("circle", {13}, kApplicationDetailPrimary);
  title_ = new Text(title, {13});
  title_->setLineLimit(1);
  Stack::horizontal(this, 6, Qt::AlignVCenter).spacer().add(symbol_).add(title_).spacer();
  setMinimumHeight(points(36));
  letClicksThrough(symbol_);
  letClicksThrough(title_);
  setText(applicationDetailQText(title));
  setAccessibleName(text());
}

void ApplicationFocusOption::setChosen(bool selected) {
  setSelected(selected);
  const ColorSpec foreground = selected ? kApplicationDetailAccent : kApplicationDetailPrimary;
  symbol_->setName(selected ? "checkmark.circle.fill" : "circle");
  symbol_->setColor(foreground);
  title_->setColor(foreground);
  title_->setFontSpec({13, selected ? FontWeight::semibold : FontWeight::regular});
}

// ---- ApplicationBindingSection ----

ApplicationBindingSection::ApplicationBindingSection(ApplicationsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("applicationBindingSection");
  const LocalizationStore& texts = ports_.texts;
  auto* title =
      new Text(texts.text("custom_application.bindings.title"), {14, FontWeight::semibold});
  empty_ =
      panelText(texts.text("custom_application.bindings.empty"), {12}, kApplicationDetailMuted, 0);
  list_ = new QWidget;
  Stack::vertical(list_, 8, Qt::Alignment());
  // The divider with 2 points above it.
  auto* divider = new QWidget;
  Stack::vertical(divider, 0, Qt::Alignment(), Insets{2, 0, 0, 0}).add(new PanelDivider(nullptr));
  blocked_ = panelText("", {11}, kApplicationDetailMuted, 0);

  remove_ = new Button(ButtonStyle::plain);
  remove_->setObjectName("applicationRemove");
  const std::string removeTitle = texts.text("custom_application.remove");
  auto* removeLabel = new Text(removeTitle, {12, FontWeight::semibold});
  removeLabel->setColor(ColorSpec::system(SystemColor::red));
  Stack::horizontal(remove_, 0, Qt::AlignVCenter).add(removeLabel);
  remove_->setText(applicationDetailQText(removeTitle));
  remove_->setAccessibleName(remove_->text());
  remove_->setAction([this] { ports_.requests.requestRemoval(profile_); });

  Stack::vertical(this, 8, Qt::AlignLeft)
      .add(title)
      .add(empty_)
      .add(list_)
      .add(divider)
      .add(blocked_)
      .add(remove_);
  for (QWidget* wide :
       {static_cast<QWidget*>(empty_), list_, divider, static_cast<QWidget*>(blocked_)}) {
    layout()->setAlignment(wide, Qt::Alignment());
  }
}

ApplicationBindingSection::~ApplicationBindingSection() {
  closeConfirmation();
}

void ApplicationBindingSection::setProfile(const CustomApplicationProfile& profile) {
  profile_ = profile;
  showBindings(ports_.source.bindings(profile_));
  followConfirmation();
}

void ApplicationBindingSection::showBindings(std::vector<ApplicationBindingRef> bindings) {
  if (shown_ == bindings) {
    return;
  }
  const LocalizationStore& texts = ports_.texts;
  for (Button* row : rows_) {
    delete row;
  }
  rows_.clear();
  const std::string actionTitle = texts.text("action.open_custom_application");
  const std::string goTitle = texts.text("custom_application.bindings.go_mapping");
  for (const ApplicationBindingRef& binding : bindings) {
    auto* row = new Button(ButtonStyle::plain, list_);
    row->setObjectName(applicationDetailQText(binding.id()));
    row->setBackground(kApplicationDetailPrimary.withOpacity(0.045), 8);
    const std::string title = applicationBindingTitle(binding, texts);
    auto* name = new Text(title, {12, FontWeight::semibold});
    auto* action = panelText(actionTitle, {12}, kApplicationDetailMuted, 1);
    auto* go = panelText(goTitle, {12, FontWeight::semibold}, kApplicationDetailAccent, 1);
    Stack::horizontal(row, 8, Qt::AlignVCenter, Insets::symmetric(10, 0))
        .add(name)
        .add(action)
        .spacer(8)
        .add(go);
    row->setMinimumHeight(points(34));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setText(applicationDetailQText(title));
    row->setAccessibleName(row->text());
    row->setAction([this, binding] { ports_.requests.openBinding(binding); });
    list_->layout()->addWidget(row);
    rows_.push_back(row);
  }
  const std::optional<std::string> blocked = applicationRemoveBlockedText(bindings.size(), texts);
  empty_->setVisible(bindings.empty());
  list_->setVisible(!bindings.empty());
  blocked_->setText(blocked.value_or(""));
  blocked_->setVisible(blocked.has_value());
  remove_->setVisible(!blocked);
  shown_ = std::move(bindings);
}

void ApplicationBindingSection::followConfirmation() {
  if (!ports_.source.awaitsRemoval(profile_)) {
    closeConfirmation();
    return;
  }
  if (confirmation_) {
    return;
  }
  const LocalizationStore& texts = ports_.texts;
  const QString title = applicationDetailQText(applicationRemoveConfirmTitle(profile_, texts));
  auto* dialog = new QMessageBox(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setIcon(QMessageBox::Warning);
  dialog->setWindowTitle(title);
  dialog->setText(title);
  dialog->setInformativeText(
      applicationDetailQText(texts.text("custom_application.remove_confirm_message")));
  // The box guesses the message's format; the texts are plain, whatever they contain.
  if (auto* message = dialog->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    message->setTextFormat(Qt::PlainText);
  }
  QPushButton* remove = dialog->addButton(
      applicationDetailQText(texts.text("custom_application.remove_confirm_action")),
      QMessageBox::DestructiveRole);
  QPushButton* cancel = dialog->addButton(
      applicationDetailQText(texts.text("common.action.cancel")), QMessageBox::RejectRole);
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  // Whatever ends the dialog but its remove button (its cancel button, Escape, closing it) is
  // the cancel.
  QObject::connect(dialog, &QMessageBox::finished, this, [this, dialog, remove] {
    const bool removing = dialog->clickedButton() == remove;
    confirmation_ = nullptr;
    if (removing) {
      ports_.requests.removeProfile(profile_);
    } else {
      ports_.requests.cancelRemoval();
    }
  });
  confirmation_ = dialog;
  dialog->open();
}

void ApplicationBindingSection::closeConfirmation() {
  if (confirmation_) {
    confirmation_->disconnect(this);
    confirmation_->close();
    confirmation_ = nullptr;
  }
}

// ---- ApplicationDetailPanel ----

ApplicationDetailPanel::ApplicationDetailPanel(ApplicationsPagePorts& ports,
                                               ApplicationDetailPanelSlots& slots, QWidget* parent)
    : QWidget(parent), ports_(ports), slots_(slots) {
  setObjectName("applicationDetailPanel");
  content_ = new QWidget;
  notConfigured_ = panelText(ports_.texts.text("custom_application.not_configured"), {12},
                             kApplicationDetailAccent, 0, content_);
  Stack::vertical(content_, 0, Qt::Alignment()).add(notConfigured_);
  Stack::vertical(this, 0, Qt::Alignment()).add(new GlassPanel(content_));
  refresh();
}

void ApplicationDetailPanel::refresh() {
  const auto resolved = ports_.source.shownProfileID();
  std::optional<CustomApplicationProfile> profile =
      resolved ? ports_.source.profile(*resolved) : std::nullopt;
  const bool another = !profile || !profile_ || profile->id != profile_->id;
  profile_ = std::move(profile);
  if (another) {
    delete body_;
    body_ = nullptr;
    shortcutEditor_ = learning_ = scrollRegion_ = SlotPlace{};
    if (profile_) {
      makeBody();
    }
  }
  notConfigured_->setVisible(!profile_);
  if (profile_) {
    showProfile();
  }
}

void ApplicationDetailPanel::makeBody() {
  const LocalizationStore& texts = ports_.texts;
  const auto& policy = ports_.renderingPolicy;
  const lumaro::Uuid id = profile_->id;
  body_ = new QWidget(content_);
  body_->setObjectName("applicationDetailBody");

  // The header row, its texts on the name's first baseline.
  auto* header = new QWidget(body_);
  name_ = new Text("", {18, FontWeight::semibold});
  path_ = panelText("", {11}, kApplicationDetailMuted, 1);
  path_->setTruncation(Truncation::middle);
  const double drop = std::max(
      0.0,
      lumaro::viewkit::baselineInLine(lumaro::viewkit::systemFont({18, FontWeight::semibold})) -
          lumaro::viewkit::baselineInLine(lumaro::viewkit::systemFont({11})));
  auto* pathBox = new QWidget(header);
  Stack::vertical(pathBox, 0, Qt::Alignment(), Insets{drop, 0, 0, 0}).add(path_);
  Stack::horizontal(header, 10, Qt::AlignTop).add(name_).add(pathBox, 1);
  auto* scopeNote = panelText(texts.text("custom_application.focus.scope_note"), {12},
                              kApplicationDetailMuted, 0);

  // The focus card.
  auto* focusCard = new ApplicationSectionCard;
  focusCard->setObjectName("applicationFocusCard");
  auto* focusTitle =
      new Text(texts.text("custom_application.focus_strategy"), {14, FontWeight::semibold});
  auto* options = new QWidget;
  none_ = new ApplicationFocusOption(texts.text("custom_application.focus.none"));
  recorded_ = new ApplicationFocusOption(texts.text("custom_application.focus.recorded"));
  QObject::connect(none_, &QAbstractButton::clicked, this, [this, id] {
    ports_.requests.chooseFocusOption(id, CustomApplicationFocusStrategy::none);
  });
  QObject::connect(recorded_, &QAbstractButton::clicked, this, [this, id] {
    ports_.requests.chooseFocusOption(id, CustomApplicationFocusStrategy::recordedAccessibility);
  });
  Stack::horizontal(options, 8, Qt::AlignVCenter).add(none_, 1).add(recorded_, 1);

  learningPlace_ = new QWidget;
  learningPlace_->setObjectName("applicationLearningPlace");
  learnHint_ = panelText(texts.text("custom_application.focus.learn_hint"), {12},
                         kApplicationDetailMuted, 0);
  Stack::vertical(learningPlace_, 10, Qt::Alignment()).add(learnHint_);

  shortcutPlace_ = new QWidget;
  shortcutPlace_->setObjectName("applicationShortcutPlace");
  back_ = applicationDetailButton(texts.text("custom_application.focus.shortcut_back"),
                                  CompatibilityButtonStyle::standard, policy, nullptr);
  back_->setAction([this, id] { ports_.requests.leaveFocusShortcut(id); });
  Stack::vertical(shortcutPlace_, 10, Qt::Alignment())
      .add(applicationDetailTrailingRow(back_, nullptr));

  shortcutHintPlace_ = new QWidget;
  shortcutHintPlace_->setObjectName("applicationShortcutHintPlace");
  useShortcut_ = applicationDetailButton(texts.text("custom_application.focus.shortcut_use"),
                                         CompatibilityButtonStyle::standard, policy, nullptr);
  useShortcut_->setAction([this, id] { ports_.requests.useFocusShortcut(id); });
  Stack::vertical(shortcutHintPlace_, 8, Qt::AlignLeft, Insets{2, 0, 0, 0})
      .add(panelText(texts.text("custom_application.focus.shortcut_hint"), {12},
                     kApplicationDetailMuted, 0))
      .add(useShortcut_);
  shortcutHintPlace_->layout()->setAlignment(shortcutHintPlace_->layout()->itemAt(0)->widget(),
                                             Qt::Alignment());

  test_ = applicationDetailButton(texts.text("custom_application.test"),
                                  CompatibilityButtonStyle::prominent, policy, nullptr);
  test_->setObjectName("applicationTest");
  test_->setAction([this] {
    if (profile_) {
      ports_.requests.testProfile(*profile_);
    }
  });
  auto* testRow = applicationDetailTrailingRow(test_, nullptr);
  for (QWidget* item : {static_cast<QWidget*>(focusTitle), options, learningPlace_, shortcutPlace_,
                        shortcutHintPlace_, testRow}) {
    focusCard->layout()->addWidget(item);
  }
  focusCard->layout()->setAlignment(focusTitle, Qt::AlignLeft);

  // The scroll-region card, with its editor in place from the start.
  scrollCard_ = new ApplicationSectionCard;
  scrollCard_->setObjectName("applicationScrollRegionCard");
  fillPlace(scrollCard_, scrollRegion_, true, &ApplicationDetailPanelSlots::scrollRegionEditor);
  // An empty card is not shown.
  scrollCard_->setVisible(scrollRegion_.widget != nullptr);

  auto* bindingsCard = new ApplicationSectionCard;
  bindingsCard->setObjectName("applicationBindingsCard");
  bindings_ = new ApplicationBindingSection(ports_);
  bindingsCard->layout()->addWidget(bindings_);

  Stack::vertical(body_, 14, Qt::Alignment())
      .add(header)
      .add(scopeNote)
      .add(focusCard)
      .add(scrollCard_)
      .add(bindingsCard);
  content_->layout()->addWidget(body_);
}

void ApplicationDetailPanel::showProfile() {
  const CustomApplicationProfile& profile = *profile_;
  name_->setText(profile.displayName);
  path_->setText(profile.applicationPath);
  // While the shortcut focuses the application, neither option is selected.
  none_->setChosen(profile.focusStrategy == CustomApplicationFocusStrategy::none);
  recorded_->setChosen(profile.focusStrategy ==
                       CustomApplicationFocusStrategy::recordedAccessibility);
  const ApplicationFocusCardPlaces places = applicationFocusCardPlaces(profile);
  learningPlace_->setVisible(places.inputTargetLearning);
  learnHint_->setVisible(places.learnHint);
  fillPlace(learningPlace_, learning_, places.inputTargetLearning,
            &ApplicationDetailPanelSlots::inputTargetLearning);
  shortcutPlace_->setVisible(places.shortcutEditor);
  fillPlace(shortcutPlace_, shortcutEditor_, places.shortcutEditor,
            &ApplicationDetailPanelSlots::shortcutEditor);
  shortcutHintPlace_->setVisible(!places.shortcutEditor);
  bindings_->setProfile(profile);
}

void ApplicationDetailPanel::fillPlace(
    QWidget* place, SlotPlace& filled, bool shown,
    QWidget* (ApplicationDetailPanelSlots::*slot)(ApplicationsPagePorts&,
                                                  const CustomApplicationProfile&)) {
  if (!shown) {
    delete filled.widget;
    filled = SlotPlace{};
    return;
  }
  if (filled.asked) {
    return;
  }
  filled.asked = true;
  filled.widget = (slots_.*slot)(ports_, *profile_);
  if (filled.widget != nullptr) {
    static_cast<QBoxLayout*>(place->layout())->insertWidget(0, filled.widget);
  }
}

}  // namespace kestrune
