#include "Kestrune/settings_window/views/ConnectionPage.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QShowEvent>
#include <string>

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/OutputVolumeSlider.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/RemoteDevicePanels.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::resolveColor;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
namespace TextStyle = lumaro::viewkit::TextStyle;

namespace {

constexpr double kLabelWidth = 92;
constexpr FontSpec kSmall{12, FontWeight::regular};
const ColorSpec kMuted = ColorSpec::system(SystemColor::secondary);
const ColorSpec kOrange = ColorSpec::system(SystemColor::orange);

Text* rowLabel(const std::string& value, FontSpec font, QWidget* parent) {
  Text* label = panelText(value, font, ColorSpec::system(SystemColor::primary), 1, parent);
  label->setFixedWidth(points(kLabelWidth));
  return label;
}

Button* standardButton(const std::string& title, const ConnectionPagePorts& ports,
                       QWidget* parent) {
  auto* button = new Button(ButtonStyle::bordered, parent);
  button->setTitle(title);
  compatibilityButtonStyle(button, CompatibilityButtonStyle::standard, ports.renderingPolicy);
  return button;
}

// A picker over the entries, showing `shown` (no entry when none); `chosen` is told every
// choice, the entry shown already included.
QComboBox* picker(const std::vector<ConnectionPickerEntry>& entries,
                  const std::optional<std::string>& shown,
                  std::function<void(const std::string&)> chosen, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (const ConnectionPickerEntry& entry : entries) {
    combo->addItem(QString::fromStdString(entry.title), QString::fromStdString(entry.value));
  }
  combo->setCurrentIndex(shown ? combo->findData(QString::fromStdString(*shown)) : -1);
  QObject::connect(combo, &QComboBox::activated, combo, [combo, chosen = std::move(chosen)](int i) {
    chosen(combo->itemData(i).toString().toStdString());
  });
  return combo;
}

// The status indicator's filled circle, 6 by 6, hidden from accessibility.
class Dot final : public QWidget {
 public:
  Dot(ColorSpec color, QWidget* parent) : QWidget(parent), color_(color) {
    lumaro::viewkit::setFixedFrame(this, 6, 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(this, color_));
    painter.drawEllipse(rect());
  }

 private:
  ColorSpec color_;
};

// Removes the widget's layout and children, for content made anew.
void clear(QWidget* widget) {
  delete widget->layout();
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child)) {
      childWidget->hide();
      childWidget->deleteLater();
      childWidget->setParent(nullptr);
    }
  }
}

}  // namespace

// ---- MacMicrophoneControls ----

MacMicrophoneControls::MacMicrophoneControls(ConnectionPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("macMicrophoneControls");
  content_ = new QWidget(this);
  Stack::vertical(this, 0, Qt::Alignment()).add(content_);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

MacMicrophoneControls::~MacMicrophoneControls() = default;

void MacMicrophoneControls::refresh() {
  const MacMicrophoneControlsPresentation shown =
      ConnectionPagePresenter(ports_).macMicrophoneControls();
  if (shown == shown_) {
    return;
  }
  shown_ = shown;
  const LocalizationStore& texts = ports_.texts;
  // The row's parts depend on one another (the arm button, its help, the failure): made anew.
  clear(content_);
  arm_ = nullptr;
  failure_ = nullptr;
  openSettings_ = nullptr;
  tooltip_ = nullptr;

  auto* current = new QWidget(content_);
  Stack::horizontal(current, 6, Qt::AlignVCenter)
      .add(panelText(texts.text("audio.mac_microphone.current"), kSmall, kMuted, 1, current))
      .add(panelText(texts.text("audio.mac_microphone.current.remote"), kSmall, kMuted, 1, current))
      .spacer();

  auto* controlRow = new QWidget(content_);
  picker_ = picker(
      shown.inputEntries, shown.shownInput,
      [ports = ports_](const std::string& uid) {
        ConnectionPagePresenter(ports).macMicrophoneInputChosen(uid);
      },
      controlRow);
  picker_->setObjectName("audio.mac_microphone.input");
  picker_->setAccessibleName(QString::fromStdString(texts.text("audio.mac_microphone.input")));
  picker_->setEnabled(!shown.inputPickerDisabled);
  picker_->setToolTip(QString::fromStdString(shown.inputTooltip));
  picker_->setMinimumWidth(points(50));
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* indicatorRow = new QWidget(controlRow);
  auto* dot = new Dot(shown.indicatorColor, indicatorRow);
  dot->setObjectName("macMicrophoneDot");
  indicator_ =
      panelText(texts.text(shown.indicatorKey), kSmall, shown.indicatorColor, 1, indicatorRow);
  Stack::horizontal(indicatorRow, 5, Qt::AlignVCenter).add(dot).add(indicator_);
  indicatorRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  Stack row = Stack::horizontal(controlRow, 14, Qt::AlignVCenter);
  row.add(rowLabel(texts.text("audio.mac_microphone.fallback"), kSmall, controlRow))
      .add(picker_, 1)
      .add(indicatorRow);
  if (shown.armButton) {
    arm_ = standardButton(shown.armButton->title, ports_, controlRow);
    arm_->setObjectName("macMicrophoneArm");
    if (shown.armButton->titleColor != ColorSpec::system(SystemColor::primary)) {
      // The bezel's own title is drawn in the primary colour: a title of another colour is laid
      // out inside the button, which then draws only its bezel.
      auto* title = panelText(shown.armButton->title, FontSpec{13, FontWeight::regular},
                              shown.armButton->titleColor, 1, arm_);
      title->setObjectName("title");
      title->setAttribute(Qt::WA_TransparentForMouseEvents);
      Stack::horizontal(arm_, 0, Qt::AlignCenter, Insets::symmetric(12, 3)).add(title);
      arm_->setAccessibleName(QString::fromStdString(shown.armButton->title));
      arm_->setText({});
    }
    arm_->setEnabled(!shown.armButton->disabled);
    arm_->setAccessibleDescription(QString::fromStdString(texts.text("audio.mac_microphone.help")));
    arm_->setAction([ports = ports_] { ConnectionPagePresenter(ports).macMicrophoneArmPressed(); });
    arm_->installEventFilter(this);
    row.add(arm_);
  }

  Stack column = Stack::vertical(content_, 9, Qt::AlignLeft);
  column.add(current).add(controlRow);
  // The control row spans the column, so that the picker takes what the others leave.
  column.layout()->setAlignment(controlRow, Qt::Alignment());
  column.add(
      panelText(texts.text("audio.mac_microphone.fallback_help"), kSmall, kMuted, 0, content_));
  if (shown.failureKey) {
    failure_ = panelText(texts.text(*shown.failureKey), kSmall, kMuted, 0, content_);
    failure_->setObjectName("macMicrophoneFailure");
    column.add(failure_);
  }
  if (shown.offersOpenSettings) {
    openSettings_ = standardButton(texts.text("permission.action.open_settings"), ports_, content_);
    openSettings_->setAction(
        [ports = ports_] { ConnectionPagePresenter(ports).macMicrophoneOpenSettingsPressed(); });
    column.add(openSettings_);
  }
  auto* voiceKeyRow = new QWidget(content_);
  Stack::horizontal(voiceKeyRow, 14, Qt::AlignVCenter)
      .add(rowLabel(texts.text("audio.mac_microphone.voice_key"), kSmall, voiceKeyRow))
      .add(panelText(texts.text(shown.voiceKeyKey), kSmall, ColorSpec::system(SystemColor::primary),
                     1, voiceKeyRow))
      .add(panelText(texts.text(shown.gestureKey), kSmall, kMuted, 1, voiceKeyRow))
      .spacer();
  column.add(voiceKeyRow);

  if (arm_ != nullptr) {
    // Drawn above its neighbours, ignoring the pointer.
    auto* help = panelText(texts.text("audio.mac_microphone.help"), kSmall,
                           ColorSpec::system(SystemColor::primary), 1, nullptr);
    auto* bubble = new QWidget(nullptr);
    Stack::vertical(bubble, 0, Qt::Alignment(), Insets::symmetric(9, 6)).add(help);
    tooltip_ = new GlassPanel(bubble, this);
    tooltip_->setObjectName("macMicrophoneTooltip");
    tooltip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tooltip_->setVisible(hoveringArm_);
    tooltip_->raise();
    placeTooltip();
  }
}

bool MacMicrophoneControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == arm_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    hoveringArm_ = event->type() == QEvent::Enter;
    if (tooltip_ != nullptr) {
      tooltip_->setVisible(hoveringArm_);
      placeTooltip();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MacMicrophoneControls::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTooltip();
}

void MacMicrophoneControls::placeTooltip() {
  if (tooltip_ == nullptr || arm_ == nullptr) {
    return;
  }
  tooltip_->adjustSize();
  // Its bottom edge on the button's, centred, then moved 34 up.
  const QPoint buttonBottom = arm_->mapTo(this, QPoint(arm_->width() / 2, arm_->height()));
  tooltip_->move(buttonBottom.x() - tooltip_->width() / 2,
                 buttonBottom.y() - tooltip_->height() - points(34));
  tooltip_->raise();
}

// ---- AudioSettingsPanel ----

AudioSettingsPanel::AudioSettingsPanel(ConnectionPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("audioSettingsPanel");
  const LocalizationStore& texts = ports_.texts;
  microphone_ = new MacMicrophoneControls(ports_, this);
  outputRow_ = new QWidget(this);
  Stack::horizontal(outputRow_, 14, Qt::AlignVCenter);
  notice_ = nullptr;

  auto* level = new QWidget(this);
  slider_ = new OutputVolumeSlider(
      OutputVolumeSlider::Fields{
          .level = ports_.source.outputVolumePercent(),
          .labelWidth = kSliderLabelWidth,
          .valueWidth = kSliderValueWidth,
          .spacing = kSliderSpacing,
          .labelFont = TextStyle::body,
          .accessibilityIdentifier = std::string(kSliderIdentifier),
      },
      texts, level);
  sliderLevel_ = slider_->levelChangeRequested().connect([ports = ports_](double percent) {
    ConnectionPagePresenter(ports).outputVolumeChanged(percent);
  });
  Stack::vertical(level, 5, Qt::AlignLeft)
      .add(slider_)
      .add(Stack::vertical(nullptr, 0, Qt::AlignLeft, Insets{0, 106, 0, 0})
               .add(panelText(texts.text("audio.volume.help"), TextStyle::caption, kMuted, 0,
                              level)));

  auto* statusRow = new QWidget(this);
  status_ = panelText("", kSmall, kMuted, 0, statusRow);
  status_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Stack::horizontal(statusRow, 8, Qt::AlignTop)
      .add(rowLabel(texts.text("audio.status.title"), TextStyle::body, statusRow))
      .spacer(10)
      .add(status_);

  auto* refreshRow = new QWidget(this);
  refresh_ = standardButton(texts.text("audio.action.refresh_devices"), ports_, refreshRow);
  refresh_->setAction([ports = ports_] { ConnectionPagePresenter(ports).refreshDevicesPressed(); });
  Stack::horizontal(refreshRow, 10, Qt::AlignVCenter).add(refresh_).spacer();

  Stack::vertical(this, 13, Qt::AlignLeft)
      .add(panelText(texts.text("audio.voice_output.section_title"), TextStyle::headline,
                     ColorSpec::system(SystemColor::primary), 1, this))
      .add(microphone_)
      .add(new PanelDivider(this))
      .add(outputRow_)
      .add(level)
      .add(statusRow)
      .add(refreshRow)
      .add(panelText(texts.text("audio.output.privacy_help"), TextStyle::caption, kMuted, 0, this));
  // These span the panel: the picker rows grow and the status keeps to the trailing edge.
  for (QWidget* row : {static_cast<QWidget*>(microphone_), outputRow_, statusRow}) {
    layout()->setAlignment(row, Qt::Alignment());
  }
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

AudioSettingsPanel::~AudioSettingsPanel() = default;

void AudioSettingsPanel::refresh() {
  const AudioPanelPresentation shown = ConnectionPagePresenter(ports_).audioPanel();
  if (shown == shown_) {
    return;
  }
  showOutputs(shown);
  if (!shown_ || shown.showsCompatibilityNotice != shown_->showsCompatibilityNotice) {
    showCompatibilityNotice(shown.showsCompatibilityNotice);
  }
  if (!shown_ || shown.statusText != shown_->statusText) {
    status_->setText(shown.statusText);
  }
  shown_ = shown;
}

void AudioSettingsPanel::showOutputs(const AudioPanelPresentation& shown) {
  if (shown_ && shown.outputEntries == shown_->outputEntries) {
    // The same list: the picker stays, its choice and state follow.
    if (shown.shownOutput != shown_->shownOutput) {
      picker_->setCurrentIndex(
          shown.shownOutput ? picker_->findData(QString::fromStdString(*shown.shownOutput)) : -1);
    }
    picker_->setEnabled(!shown.outputPickerDisabled);
    return;
  }
  // Another list: the picker is made anew, sized to its new entries.
  const LocalizationStore& texts = ports_.texts;
  clear(outputRow_);
  picker_ = picker(
      shown.outputEntries, shown.shownOutput,
      [ports = ports_](const std::string& uid) {
        ConnectionPagePresenter(ports).outputDeviceChosen(uid);
      },
      outputRow_);
  picker_->setObjectName("audio.output");
  picker_->setMaximumWidth(points(270));
  picker_->setEnabled(!shown.outputPickerDisabled);
  Stack::horizontal(outputRow_, 14, Qt::AlignVCenter)
      .add(rowLabel(texts.text("audio.output.title"), TextStyle::body, outputRow_))
      .add(picker_, 1)
      .spacer();
}

void AudioSettingsPanel::showCompatibilityNotice(bool shows) {
  const LocalizationStore& texts = ports_.texts;
  auto* layout = static_cast<QBoxLayout*>(this->layout());
  if (notice_ != nullptr) {
    layout->removeWidget(notice_);
    delete notice_;
    notice_ = nullptr;
  }
  if (shows) {
    notice_ = new QWidget(this);
    notice_->setObjectName("audioCompatibilityNotice");
    auto* symbol = new SymbolImage("exclamationmark.triangle.fill", kSmall, kOrange, notice_);
    auto* message =
        panelText(texts.text("audio.compatibility.missing_notice"), kSmall, kOrange, 0, notice_);
    auto* guide =
        standardButton(texts.text("audio.compatibility.open_install_guide"), ports_, notice_);
    guide->setAction([ports = ports_] { ConnectionPagePresenter(ports).installGuidePressed(); });
    Stack::horizontal(notice_, 10, Qt::AlignTop)
        .add(Stack::horizontal(nullptr, 6, Qt::AlignTop).add(symbol).add(message, 1), 1)
        .gap(8)
        .add(guide);
    // After the output row.
    layout->insertWidget(layout->indexOf(outputRow_) + 1, notice_);
    layout->setAlignment(notice_, Qt::Alignment());
  }
}

// ---- ChromecastConnectionCard ----

ChromecastConnectionCard::ChromecastConnectionCard(ConnectionPagePorts& ports,
                                                   const TextLookup& preferredLanguageTexts,
                                                   QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("chromecastConnectionCard");
  const LocalizationStore& texts = ports_.texts;
  const RemoteCatalogPhoto::BundleResolver bundle = [&texts] { return texts.resourceBundle(); };
  auto* photo = new ChromecastConnectionPhoto(bundle, preferredLanguageTexts, this);
  column_ = new QWidget(this);
  Stack::horizontal(this, 14, Qt::AlignTop).add(photo).add(column_, 1).spacer(0);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

ChromecastConnectionCard::~ChromecastConnectionCard() = default;

void ChromecastConnectionCard::refresh() {
  const ChromecastCardPresentation shown = ConnectionPagePresenter(ports_).chromecastCard();
  if (shown == shown_) {
    return;
  }
  shown_ = shown;
  const LocalizationStore& texts = ports_.texts;
  clear(column_);
  statusLine_ = connectionStatusLine(
      {"antenna.radiowaves.left.and.right", texts.text(shown.statusKey), shown.tint}, column_);
  reconnect_ = standardButton(texts.text("chromecast.action.reconnect"), ports_, column_);
  reconnect_->setAction(
      [ports = ports_] { ConnectionPagePresenter(ports).reconnectChromecastPressed(); });
  Stack::vertical(column_, 9, Qt::AlignLeft)
      .add(panelText(texts.text("chromecast.section_title"), TextStyle::headline,
                     ColorSpec::system(SystemColor::primary), 1, column_))
      .add(panelText(texts.text("chromecast.section_subtitle"), TextStyle::caption, kMuted, 1,
                     column_))
      .add(statusLine_)
      .add(panelText(texts.text("chromecast.help.plain"), TextStyle::caption, kMuted, 0, column_))
      .add(reconnect_);
  // The status line fills the column's width.
  column_->layout()->setAlignment(statusLine_, Qt::Alignment());
}

// ---- ChromecastVoiceModeControl ----

ChromecastVoiceModeControl::ChromecastVoiceModeControl(ConnectionPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("chromecastVoiceModeControl");
  const LocalizationStore& texts = ports_.texts;
  picker_ = new QWidget(this);
  picker_->setMaximumWidth(points(320));
  Stack::vertical(this, 10, Qt::AlignLeft)
      .add(panelText(texts.text("chromecast.mode.title"), FontSpec{13, FontWeight::medium},
                     ColorSpec::system(SystemColor::primary), 1, this))
      .add(picker_)
      .add(panelText(texts.text("chromecast.mode.hold.detail"), kSmall, kMuted, 0, this));
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

ChromecastVoiceModeControl::~ChromecastVoiceModeControl() = default;

void ChromecastVoiceModeControl::refresh() {
  const ChromecastVoiceModePresentation shown =
      ConnectionPagePresenter(ports_).chromecastVoiceMode();
  if (shown == shown_) {
    return;
  }
  shown_ = shown;
  const LocalizationStore& texts = ports_.texts;
  clear(picker_);
  segments_.clear();
  Stack row = Stack::horizontal(picker_, 0, Qt::AlignVCenter);
  for (const ChromecastVoiceMode mode : shown.modes) {
    const bool selected = mode == shown.shown;
    auto* segment =
        new Button(selected ? ButtonStyle::borderedProminent : ButtonStyle::bordered, picker_);
    segment->setControlSize(lumaro::viewkit::ControlSize::small);
    segment->setTitle(texts.text("chromecast.mode." + std::string(lumaro::toRaw(mode))));
    segment->setCheckable(true);
    segment->setChecked(selected);
    segment->setEnabled(!shown.disabled);
    segment->setAction(
        [ports = ports_, mode] { ConnectionPagePresenter(ports).chromecastVoiceModeChosen(mode); });
    segments_.push_back(segment);
    row.add(segment, 1);
  }
}

// ---- ConnectionPageContent ----

ConnectionPageContent::ConnectionPageContent(ConnectionPagePorts& ports,
                                             const TextLookup& preferredLanguageTexts,
                                             QWidget* parent)
    : QWidget(parent), ports_(ports), preferredLanguageTexts_(preferredLanguageTexts) {
  setObjectName("connectionPage");
  auto* row = new QWidget(nullptr);
  left_ = new QWidget(row);
  left_->setObjectName("connectionLeftColumn");
  left_->setFixedWidth(points(kLeftColumnWidth));
  Stack::vertical(left_, 14, Qt::Alignment())
      .add(new ConnectionDevicePanel(ports_, preferredLanguageTexts_, left_))
      .add(new DevicesPanel(ports_, left_))
      .spacer();
  right_ = new QWidget(row);
  right_->setObjectName("connectionRightColumn");
  audio_ = new AudioSettingsPanel(ports_, right_);
  Stack::vertical(right_, 14, Qt::AlignLeft).add(audio_).spacer();
  right_->layout()->setAlignment(audio_, Qt::Alignment());
  Stack::horizontal(row, 14, Qt::AlignTop).add(left_).add(right_, 1);
  container_ = compatibilityGlassContainer(row, 14, ports_.renderingPolicy);
  container_->setParent(this);
  Stack::vertical(this, 14, Qt::Alignment()).add(container_);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

ConnectionPageContent::~ConnectionPageContent() = default;

void ConnectionPageContent::refresh() {
  const ConnectionPagePresentation shown = ConnectionPagePresenter(ports_).page();
  if (shown == shown_) {
    return;
  }
  if (!shown_ || shown.warningMessageKey != shown_->warningMessageKey) {
    showWarning(shown.warningMessageKey);
  }
  shown_ = shown;

  auto* rightLayout = static_cast<QBoxLayout*>(right_->layout());
  if (shown.showsChromecastCard && card_ == nullptr) {
    card_ = new ChromecastConnectionCard(ports_, preferredLanguageTexts_, right_);
    rightLayout->insertWidget(1, card_);
  } else if (!shown.showsChromecastCard && card_ != nullptr) {
    rightLayout->removeWidget(card_);
    delete card_;
    card_ = nullptr;
  }
}

void ConnectionPageContent::showWarning(const std::optional<std::string>& messageKey) {
  const LocalizationStore& texts = ports_.texts;
  auto* layout = static_cast<QBoxLayout*>(this->layout());
  if (warning_ != nullptr) {
    layout->removeWidget(warning_);
    delete warning_;
    warning_ = nullptr;
    warningMessage_ = nullptr;
    recheck_ = nullptr;
  }
  if (messageKey) {
    auto* content = new QWidget(nullptr);
    auto* label = new QWidget(content);
    Stack::horizontal(label, 6, Qt::AlignVCenter)
        .add(new SymbolImage("exclamationmark.triangle.fill", FontSpec{13, FontWeight::semibold},
                             kOrange, label))
        .add(panelText(texts.text("connection.voice_key_compatibility.title"),
                       FontSpec{13, FontWeight::semibold}, ColorSpec::system(SystemColor::primary),
                       1, label))
        .spacer();
    warningMessage_ = panelText(texts.text(*messageKey), kSmall, kMuted, 0, content);
    recheck_ =
        standardButton(texts.text("connection.voice_key_compatibility.recheck"), ports_, content);
    recheck_->setAction([ports = ports_] { ConnectionPagePresenter(ports).recheckPressed(); });
    Stack::vertical(content, 10, Qt::AlignLeft).add(label).add(warningMessage_).add(recheck_);
    warning_ = new GlassPanel(content, this);
    warning_->setObjectName("voiceKeyCompatibilityWarning");
    layout->insertWidget(0, warning_);
  }
}

void ConnectionPageContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    ConnectionPagePresenter(ports_).appeared();
  }
}

SettingsFramedPage makeConnectionPage(ConnectionPagePorts& ports,
                                      const TextLookup& preferredLanguageTexts) {
  return {new PageHeader(ports.texts.text("connection.page.title")),
          new ConnectionPageContent(ports, preferredLanguageTexts)};
}

}  // namespace kestrune
