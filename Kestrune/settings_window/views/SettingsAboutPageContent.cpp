#include "Kestrune/settings_window/views/SettingsAboutPageContent.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/settings/LoginItemRegistrationStatus.h"
#include "Kestrune/settings_window/ports/AboutPageRecords.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsAboutPagePresenter.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kIconColumnWidth = 34;
constexpr double kHeaderIconSide = 72;
constexpr double kStateColumnWidth = 78;
constexpr double kActionColumnWidth = 126;
constexpr double kConfigurationButtonWidth = 92;
constexpr double kLanguagePickerWidth = 300;
constexpr double kLaunchDividerHeight = 34;
constexpr double kPermissionDividerInset = 48;

// The chosen language's segment stands out from the track as a raised face.
constexpr DynamicColor kSelectedSegment{
    "selectedSegment", {1.0, 1.0, 1.0, 1}, {0.39, 0.39, 0.4, 1}};

const FontSpec kSectionTitleFont{TextStyle::title3.size, FontWeight::semibold};
const FontSpec kRowTitleFont{TextStyle::subheadline.size, FontWeight::semibold};

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A one-point line in the hairline colour, `inset` in from the leading edge.
class Divider final : public QWidget {
 public:
  explicit Divider(double inset = 0, QWidget* parent = nullptr) : QWidget(parent), inset_(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRectF(inset_, 0, width() - inset_, 1),
                            resolveColor(this, ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
  }

 private:
  double inset_;
};

// A filled circle in a colour.
class Dot final : public QWidget {
 public:
  explicit Dot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(8, 8); }
  void setColor(ColorSpec color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(this, color_));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  ColorSpec color_ = ColorSpec::system(SystemColor::orange);
};

// An image stretched to a fixed square.
class IconImage final : public QWidget {
 public:
  explicit IconImage(double side, QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(points(side), points(side));
  }
  void setImage(const QImage& image) {
    if (image_.cacheKey() != image.cacheKey()) {
      image_ = image;
      update();
    }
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

// A widget holding one stack as its layout.
QWidget* holder(QWidget* parent = nullptr) {
  return new QWidget(parent);
}

SymbolImage* rowSymbol(std::string_view name, FontSpec font) {
  auto* symbol = new SymbolImage(name, font, ColorSpec::system(SystemColor::accent));
  symbol->setFixedWidth(points(kIconColumnWidth));
  setAccessibilityHidden(symbol, true);
  return symbol;
}

}  // namespace

SettingsAboutPageContent::SettingsAboutPageContent(AboutPagePorts& ports,
                                                   const AppIconCatalog<QImage>& icons,
                                                   QWidget* parent)
    : QWidget(parent), ports_(ports), icons_(icons) {
  setObjectName("settingsAboutPage");
  auto column = Stack::vertical(this, 0, Qt::Alignment());
  column.add(makeHeader()).add(new Divider);
  column.add(makePermissionsSection()).add(new Divider);
  column.add(makeGeneralSection()).add(new Divider);
  column.add(makeDiagnosticsSection()).add(new Divider);
  column.add(makeSupportNote());

  subscriptions_.push_back(ports_.source.changed().connect([this] { refresh(); }));
  refresh();
}

Text* SettingsAboutPageContent::keyedText(std::string_view key, double size, FontWeight weight,
                                          bool secondary, int lineLimit) {
  auto* text = new Text(std::string_view{}, {size, weight});
  text->setLineLimit(lineLimit);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (secondary) {
    text->setColor(ColorSpec::system(SystemColor::secondary));
  }
  keyed_.push_back({text, nullptr, std::string(key)});
  return text;
}

Button* SettingsAboutPageContent::keyedButton(std::string_view key, const char* objectName) {
  auto* button = new Button(ButtonStyle::bordered);
  button->setObjectName(objectName);
  compatibilityButtonStyle(button, CompatibilityButtonStyle::standard, ports_.renderingPolicy);
  keyed_.push_back({nullptr, button, std::string(key)});
  return button;
}

// ---- The identity header ----

QWidget* SettingsAboutPageContent::makeHeader() {
  auto* header = holder();
  header->setObjectName("about.header");
  auto* icon = new IconImage(kHeaderIconSide);
  icon_ = icon;
  setAccessibilityHidden(icon, true);
  auto* texts = holder();
  // The platform's rounded design of the name is not available: the system font stands in.
  Stack::vertical(texts, 6, Qt::AlignLeft)
      .add(keyedText("app.name", 25, FontWeight::bold, false, 1))
      .add(keyedText("settings.application.tagline", 13, FontWeight::regular, true, 0));
  version_ = new Text(std::string_view{}, {12, FontWeight::regular, FontDesign::monospacedDigits});
  version_->setObjectName("about.version");
  version_->setColor(ColorSpec::system(SystemColor::secondary));
  texts->layout()->addWidget(version_);
  Stack::horizontal(header, 18, Qt::AlignVCenter, Insets{20, 0, 20, 0}).add(icon).add(texts, 1);
  return header;
}

// ---- Permissions ----

QWidget* SettingsAboutPageContent::makePermissionsSection() {
  auto* section = holder();
  section->setObjectName("about.permissions");
  auto stack = Stack::vertical(section, 0, Qt::Alignment(), Insets{12, 0, 12, 0});
  Text* title = keyedText("settings.permissions.title", kSectionTitleFont.size,
                          kSectionTitleFont.weight, false, 1);
  stack.add(title).gap(4);
  bool first = true;
  for (const std::string_view identifier : {"bluetooth", "input_monitoring", "accessibility"}) {
    if (!std::exchange(first, false)) {
      stack.add(new Divider(kPermissionDividerInset));
    }
    stack.add(makePermissionRow(identifier));
  }
  upgradeHint_ = holder();
  upgradeHint_->setObjectName("about.permissions.upgradeHint");
  auto* hintLabel = holder();
  auto* hintSymbol = new SymbolImage("arrow.triangle.2.circlepath", {12},
                                     ColorSpec::system(SystemColor::secondary));
  setAccessibilityHidden(hintSymbol, true);
  Stack::horizontal(hintLabel, 6, Qt::AlignTop, Insets{9, 0, 9, 0})
      .add(hintSymbol)
      .add(keyedText("permissions.upgrade_identity_help", 12, FontWeight::regular, true, 0), 1);
  Stack::vertical(upgradeHint_, 0, Qt::Alignment())
      .add(new Divider(kPermissionDividerInset))
      .add(hintLabel);
  stack.add(upgradeHint_);
  return section;
}

QWidget* SettingsAboutPageContent::makePermissionRow(std::string_view identifier) {
  // The row's symbol and texts are fixed; its state and action follow the permissions.
  const PermissionsSectionPresentation layout = permissionsSectionPresentation(
      lumaro::platform::BluetoothAuthorization::notDetermined, false, false, 0);
  const auto found =
      std::find_if(layout.rows.begin(), layout.rows.end(),
                   [identifier](const auto& row) { return row.identifier == identifier; });
  auto* row = holder();
  row->setObjectName(qText("about.permission." + std::string(identifier)));

  PermissionRow parts;
  parts.identifier = std::string(identifier);
  parts.note = new Text(std::string_view{}, {12, FontWeight::regular});
  parts.note->setLineLimit(0);
  parts.note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  parts.note->setColor(ColorSpec::system(SystemColor::orange));
  parts.note->setVisible(false);
  auto* texts = holder();
  Stack::vertical(texts, 3, Qt::AlignLeft)
      .add(keyedText(found->titleKey, kRowTitleFont.size, kRowTitleFont.weight, false, 1))
      .add(keyedText(found->detailKey, 12, FontWeight::regular, true, 0))
      .add(parts.note);

  auto* state = holder();
  state->setFixedWidth(points(kStateColumnWidth));
  auto* dot = new Dot;
  parts.dot = dot;
  parts.state = new Text(std::string_view{}, {12, FontWeight::medium});
  parts.state->setColor(ColorSpec::system(SystemColor::secondary));
  Stack::horizontal(state, 7, Qt::AlignVCenter).add(dot).add(parts.state).spacer();

  auto* action = holder();
  action->setFixedWidth(points(kActionColumnWidth));
  parts.button = new Button(ButtonStyle::bordered);
  parts.button->setObjectName("action");
  compatibilityButtonStyle(parts.button, CompatibilityButtonStyle::standard,
                           ports_.renderingPolicy);
  Stack::horizontal(action, 0, Qt::AlignVCenter).spacer().add(parts.button).spacer();

  Stack::horizontal(row, 12, Qt::AlignVCenter, Insets{8, 0, 8, 0})
      .add(rowSymbol(found->symbol, {21, FontWeight::medium}))
      .add(texts, 1)
      .gap(4)
      .add(state)
      .add(action);
  permissionRows_.push_back(parts);
  return row;
}

// ---- General options ----

QWidget* SettingsAboutPageContent::makeOptionRow(std::string_view symbol, std::string_view titleKey,
                                                 Text* help, QWidget* controls, double minimumGap) {
  auto* row = holder();
  auto* texts = holder();
  Stack::vertical(texts, 2, Qt::AlignLeft)
      .add(keyedText(titleKey, kRowTitleFont.size, kRowTitleFont.weight, false, 1))
      .add(help);
  auto stack = Stack::horizontal(row, 12, Qt::AlignVCenter);
  stack.add(rowSymbol(symbol, {TextStyle::title3.size})).add(texts, 1).gap(minimumGap);
  if (controls != nullptr) {
    stack.add(controls);
  }
  return row;
}

QWidget* SettingsAboutPageContent::makeGeneralSection() {
  auto* section = holder();
  section->setObjectName("about.general");
  auto stack = Stack::vertical(section, 8, Qt::Alignment(), Insets{12, 0, 12, 0});
  stack.add(keyedText("settings.general.title", kSectionTitleFont.size, kSectionTitleFont.weight,
                      false, 1));

  // 1. Configuration files: the backup written where the user chooses, and a file imported.
  auto* buttons = holder();
  auto buttonRow = Stack::horizontal(buttons, 8, Qt::AlignVCenter);
  // The panels run modally inside the action; the requests outlive the page that may be remade
  // meanwhile.
  AboutPageRequests& requests = ports_.requests;
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"about.configuration.export", [&requests] { requests.exportConfiguration(); }},
      {"about.configuration.import", [&requests] { requests.importConfiguration(); }},
  };
  for (const auto& [key, action] : actions) {
    Button* button = keyedButton(key, key);
    button->setFixedWidth(points(kConfigurationButtonWidth));
    button->setAction(action);
    buttonRow.add(button);
  }
  configurationHelp_ = new Text(std::string_view{}, {11});
  configurationHelp_->setObjectName("about.configuration.help");
  configurationHelp_->setColor(ColorSpec::system(SystemColor::secondary));
  configurationHelp_->setLineLimit(0);
  configurationHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  stack.add(makeOptionRow("arrow.up.arrow.down", "about.configuration.title", configurationHelp_,
                          buttons, 16));

  // 2. The status of the last export or import.
  statusRow_ = holder();
  statusRow_->setObjectName("about.configuration.status");
  Stack::vertical(statusRow_, 8, Qt::Alignment(), Insets{0, 0, 8, 0}).add(new Divider);
  stack.add(statusRow_);

  stack.add(new Divider).add(makeEntryPointsRow()).add(new Divider);
  stack.add(makeLaunchRow()).add(makeLoginMessageRow()).add(new Divider);
  stack.add(makeLanguageRow()).add(new Divider);

  restartOnboarding_ =
      keyedButton("about.preferences.restart_onboarding_action", "about.restartOnboarding");
  restartOnboarding_->setAction([this] { ports_.requests.restartOnboarding(); });
  stack.add(makeOptionRow(
      "arrow.counterclockwise.circle", "about.preferences.restart_onboarding",
      keyedText("about.preferences.restart_onboarding_help", 11, FontWeight::regular, true, 0),
      restartOnboarding_, 20));
  return section;
}

QWidget* SettingsAboutPageContent::makeEntryPointsRow() {
  auto* row = holder();
  row->setObjectName("about.entryPoints");
  auto cards = Stack::horizontal(row, 24, Qt::AlignVCenter);
  const AboutPageSource& source = ports_.source;
  AboutPageRequests& actions = ports_.requests;
  const auto card = [&](std::string_view symbol, std::string_view titleKey,
                        std::string_view helpKey, Binding<bool> isOn, const char* name) {
    auto* toggle = new Toggle(ToggleStyle::switchStyle);
    toggle->setObjectName(name);
    setAccessibilityLabel(toggle, ports_.texts.text(titleKey));
    toggle->setIsOn(std::move(isOn));
    cards.add(makeOptionRow(symbol, titleKey, keyedText(helpKey, 11, FontWeight::regular, true, 0),
                            toggle, 12),
              1);
    return toggle;
  };
  statusBarSwitch_ =
      card("menubar.rectangle", "about.preferences.show_status_bar_icon",
           "about.preferences.show_status_bar_icon_help",
           {[&source] { return source.showsStatusBarIcon(); },
            [&actions](const bool& visible) { actions.setStatusBarIconVisible(visible); }},
           "about.statusBarIcon");
  dockSwitch_ = card("dock.rectangle", "about.preferences.show_dock_icon",
                     "about.preferences.show_dock_icon_help",
                     {[&source] { return source.showsDockIcon(); },
                      [&actions](const bool& visible) { actions.setDockIconVisible(visible); }},
                     "about.dockIcon");
  return row;
}

QWidget* SettingsAboutPageContent::makeLaunchRow() {
  const AboutPageSource& source = ports_.source;
  AboutPageRequests& actions = ports_.requests;
  const auto labelled = [&](std::string_view key, Binding<bool> isOn, const char* name) {
    auto* column = holder();
    auto* toggle = new Toggle(ToggleStyle::switchStyle);
    toggle->setObjectName(name);
    setAccessibilityLabel(toggle, ports_.texts.text(key));
    toggle->setIsOn(std::move(isOn));
    Stack::vertical(column, 4, Qt::AlignRight)
        .add(keyedText(key, 12, FontWeight::medium, false, 1))
        .add(toggle);
    return std::pair{column, toggle};
  };
  auto [login, loginToggle] =
      labelled("about.preferences.launch_at_login",
               {[&source] { return launchAtLoginSwitchIsOn(source.loginItemStatus()); },
                [&actions](const bool& enabled) { actions.setLaunchAtLogin(enabled); }},
               "about.launchAtLogin");
  auto [window, windowToggle] =
      labelled("about.preferences.open_main_window_at_launch",
               {[&source] { return source.opensMainWindowAtLaunch(); },
                [&actions](const bool& open) { actions.setOpenMainWindowAtLaunch(open); }},
               "about.openMainWindowAtLaunch");
  launchAtLoginSwitch_ = loginToggle;
  openMainWindowSwitch_ = windowToggle;
  auto* controls = holder();
  Stack::horizontal(controls, 16, Qt::AlignVCenter)
      .add(login)
      .add(new PanelVerticalDivider(kLaunchDividerHeight))
      .add(window);
  return makeOptionRow(
      "power", "settings.general.launch_behavior",
      keyedText("settings.general.launch_behavior_help", 11, FontWeight::regular, true, 0),
      controls, 16);
}

QWidget* SettingsAboutPageContent::makeLoginMessageRow() {
  loginMessageRow_ = holder();
  loginMessageRow_->setObjectName("about.loginItemMessage");
  loginMessage_ = new Text(std::string_view{}, {12});
  loginMessage_->setLineLimit(0);
  loginMessage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  loginSettingsButton_ = keyedButton("about.preferences.launch_at_login_open_system_settings",
                                     "about.openLoginItemsSettings");
  loginSettingsButton_->setAction([this] { ports_.requests.openLoginItemsSettings(); });
  Stack::horizontal(loginMessageRow_, 10, Qt::AlignVCenter, Insets{0, 0, 8, 0})
      .spacer()
      .add(loginMessage_)
      .add(loginSettingsButton_);
  return loginMessageRow_;
}

QWidget* SettingsAboutPageContent::makeLanguageRow() {
  auto* picker = new Surface;
  picker->setObjectName("about.language");
  SurfaceStyle track;
  track.cornerRadius = 7;
  track.fills = {ColorSpec::system(SystemColor::quaternaryFill)};
  picker->setSurfaceStyle(track);
  picker->setFixedWidth(points(kLanguagePickerWidth));
  auto segments = Stack::horizontal(picker, 2, Qt::AlignVCenter, Insets::all(2));
  for (const LanguageSegment& segment : kestrune::languageSegments(ports_.texts)) {
    auto* button = new Button(ButtonStyle::plain, picker);
    button->setObjectName(qText("language." + std::string(lumaro::toRaw(segment.language))));
    button->setFont(systemFont(12, FontWeight::medium));
    button->setMinimumHeight(22);
    button->setFocusEffectEnabled(false);
    // Choosing the segment already chosen changes nothing.
    button->setAction(
        [this, language = segment.language] { ports_.requests.selectLanguage(language); });
    languageSegments_.push_back(button);
    segments.add(button, 1);
  }
  return makeOptionRow("globe", "about.preferences.language",
                       keyedText("about.preferences.language_description", TextStyle::caption.size,
                                 FontWeight::regular, true, 0),
                       picker, 20);
}

// ---- Diagnostics and the closing note ----

QWidget* SettingsAboutPageContent::makeDiagnosticsSection() {
  auto* section = holder();
  section->setObjectName("about.diagnostics");
  auto stack = Stack::vertical(section, 8, Qt::Alignment(), Insets{12, 0, 12, 0});
  stack.add(keyedText("settings.diagnostics.title", kSectionTitleFont.size,
                      kSectionTitleFont.weight, false, 1));
  stack.add(keyedText("diagnostics.logs.privacy", 12, FontWeight::regular, true, 0));

  auto* texts = holder();
  Stack::vertical(texts, 2, Qt::AlignLeft)
      .add(keyedText("diagnostics.logs.title", kRowTitleFont.size, kRowTitleFont.weight, false, 1))
      .add(keyedText("diagnostics.logs.last_entry", 12, FontWeight::regular, true, 0));
  showLogFolder_ = keyedButton("diagnostics.logs.show_in_finder", "about.showLogFolder");
  showLogFolder_->setAction([this] { ports_.requests.showLogFolder(); });
  copySummary_ = keyedButton("diagnostics.logs.copy_summary", "about.copySummary");
  copySummary_->setAction([this] { ports_.requests.copyDiagnosticSummary(); });
  auto* buttons = holder();
  Stack::vertical(buttons, 8, Qt::AlignRight).add(showLogFolder_).add(copySummary_);
  auto* row = holder();
  Stack::horizontal(row, 12, Qt::AlignVCenter)
      .add(rowSymbol("doc.text", {21, FontWeight::medium}))
      .add(texts, 1)
      .add(buttons);
  stack.add(row);
  return section;
}

QWidget* SettingsAboutPageContent::makeSupportNote() {
  auto* note = holder();
  note->setObjectName("about.support");
  auto* texts = holder();
  Stack::vertical(texts, 3, Qt::AlignLeft)
      .add(keyedText("k4t4t.about.local.title", 13, FontWeight::semibold, false, 1))
      .add(keyedText("k4t4t.about.local.detail", 12, FontWeight::regular, true, 0));
  auto* icon = new SymbolImage("curlybraces", {TextStyle::title3.size},
                               ColorSpec::system(SystemColor::accent));
  setAccessibilityHidden(icon, true);
  Stack::horizontal(note, 12, Qt::AlignVCenter, Insets{16, 0, 16, 0})
      .add(icon)
      .add(texts, 1)
      .gap(16)
      .add(keyedText("k4t4t.about.upstream", 12, FontWeight::regular, true, 1));
  return note;
}

// ---- Refreshing ----

void SettingsAboutPageContent::refresh() {
  const AboutPageSource& source = ports_.source;
  const LocalizationStore& texts = ports_.texts;
  for (const KeyedText& keyed : keyed_) {
    const std::string text = texts.text(keyed.key);
    if (keyed.text != nullptr) {
      keyed.text->setText(text);
    } else {
      keyed.button->setTitle(text);
    }
  }
  static_cast<IconImage*>(icon_)->setImage(icons_.image(source.appIcon()));
  version_->setText(
      currentVersionWithBuild(source.version(), source.build(), texts, texts.locale()));

  const PermissionsSectionPresentation section = permissionsSectionPresentation(
      source.bluetoothAuthorization(), source.inputMonitoringGranted(),
      source.accessibilityGranted(), source.onboardingCompletedVersion(),
      source.settingsPaneAvailability());
  for (std::size_t index = 0; index < permissionRows_.size(); ++index) {
    const PermissionRow& row = permissionRows_[index];
    const PermissionRowPresentation& shown = section.rows[index];
    static_cast<Dot*>(row.dot)->setColor(permissionStateColor(shown.state));
    row.state->setText(texts.text(permissionStateKey(shown.state)));
    row.button->setTitle(texts.text(shown.actionTitleKey));
    row.button->setAction(
        [this, action = shown.action] { ports_.requests.performPermissionAction(action); });
    row.button->setVisible(shown.showsAction);
    row.note->setText(shown.noteKey ? texts.text(*shown.noteKey) : std::string());
    row.note->setVisible(shown.noteKey.has_value());
  }
  upgradeHint_->setVisible(section.showsUpgradeHint);

  configurationHelp_->setText(
      texts.text(configurationDescriptionKey(source.macroFeatureVisible())));
  refreshStatus();

  const LoginItemMessage message =
      loginItemMessage(source.loginItemStatus(), source.loginItemFailedToUpdate());
  loginMessageRow_->setVisible(message != LoginItemMessage::none);
  loginSettingsButton_->setVisible(message == LoginItemMessage::requiresApproval);
  if (message == LoginItemMessage::requiresApproval) {
    loginMessage_->setText(texts.text("about.preferences.launch_at_login_requires_approval"));
    loginMessage_->setColor(ColorSpec::system(SystemColor::orange));
  } else if (message == LoginItemMessage::updateFailed) {
    loginMessage_->setText(texts.text("about.preferences.launch_at_login_update_failed"));
    loginMessage_->setColor(ColorSpec::system(SystemColor::red));
  }

  const auto segments = kestrune::languageSegments(texts);
  for (std::size_t index = 0; index < languageSegments_.size() && index < segments.size();
       ++index) {
    Button* button = languageSegments_[index];
    const bool selected = segments[index].language == texts.language();
    button->setTitle(segments[index].title);
    button->setBackground(
        selected ? std::optional(ColorSpec::dynamic(kSelectedSegment)) : std::nullopt, 5.0);
    setAccessibilitySelected(button, selected);
  }
  for (Toggle* toggle :
       {statusBarSwitch_, dockSwitch_, launchAtLoginSwitch_, openMainWindowSwitch_}) {
    toggle->update();
  }
}

void SettingsAboutPageContent::refreshStatus() {
  const LocalizationStore& texts = ports_.texts;
  const std::optional<ConfigurationStatus> status = ports_.source.configurationStatus();
  const std::string title =
      status ? configurationStatusTitle(*status, texts, texts.locale()) : std::string();
  statusRow_->setVisible(status.has_value());
  if (status == shownStatus_ && title == shownStatusTitle_) {
    return;
  }
  shownStatus_ = status;
  shownStatusTitle_ = title;
  delete std::exchange(statusNotice_, nullptr);
  if (status) {
    statusNotice_ =
        new NoticeInline(status->tier, title, std::nullopt, std::nullopt, texts, statusRow_);
    statusNotice_->setObjectName("about.configuration.notice");
    statusRow_->layout()->addWidget(statusNotice_);
  }
}

Button* SettingsAboutPageContent::permissionButton(std::string_view identifier) const {
  for (const PermissionRow& row : permissionRows_) {
    if (row.identifier == identifier) {
      return row.button;
    }
  }
  return nullptr;
}

Text* SettingsAboutPageContent::permissionNoteText(std::string_view identifier) const {
  for (const PermissionRow& row : permissionRows_) {
    if (row.identifier == identifier) {
      return row.note;
    }
  }
  return nullptr;
}

Text* SettingsAboutPageContent::permissionStateText(std::string_view identifier) const {
  for (const PermissionRow& row : permissionRows_) {
    if (row.identifier == identifier) {
      return row.state;
    }
  }
  return nullptr;
}

SettingsFramedPage makeSettingsAboutPage(AboutPagePorts& ports,
                                         const AppIconCatalog<QImage>& icons) {
  auto* content = new SettingsAboutPageContent(ports, icons);
  return {new PageHeader(ports.texts.text("settings.page.title")),
          compatibilityGlassContainer(content, 0, ports.renderingPolicy)};
}

}  // namespace kestrune
