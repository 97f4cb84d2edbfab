#include "Kestrune/settings_window/views/MappingVoiceSettingsPanel.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/ConnectionPage.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Surface.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Toggle;
using lumaro::viewkit::ToggleStyle;

namespace {

using VoiceMetrics = MappingVoiceSettingsMetrics;

const ColorSpec kVoicePrimary = ColorSpec::system(SystemColor::primary);
const ColorSpec kVoiceMuted = ColorSpec::system(SystemColor::secondary);

QString helpOf(const std::string& text) {
  return QString::fromStdString(text);
}

// A switch whose label is the widget given, reading and writing through the binding.
Toggle* labelledSwitch(QWidget* label, lumaro::viewkit::Binding<bool> isOn, QWidget* parent) {
  auto* toggle = new Toggle(ToggleStyle::switchStyle, parent);
  label->setParent(toggle);
  Stack::horizontal(toggle, 0, Qt::AlignVCenter).add(label, 1);
  toggle->setIsOn(std::move(isOn));
  return toggle;
}

}  // namespace

MappingVoiceSettingsPanel::MappingVoiceSettingsPanel(MappingPagePorts& ports,
                                                     ConnectionPagePorts connection,
                                                     bool includeSiriScrollArrow, QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      connection_(connection),
      includeSiriScrollArrow_(includeSiriScrollArrow) {
  setObjectName("mappingVoiceSettingsPanel");
  Stack::vertical(this, 0, {});
  changed_ = ports_.page.changed().connect([this] { refresh(); });
  refresh();
}

MappingVoiceSettingsPanel::~MappingVoiceSettingsPanel() = default;

void MappingVoiceSettingsPanel::refresh() {
  const MappingVoiceSettingsPresentation shown =
      MappingVoiceSettingsPresenter(ports_).panel(includeSiriScrollArrow_);
  if (shown_ == shown) {
    return;
  }
  shown_ = shown;
  makeContent(shown);
}

void MappingVoiceSettingsPanel::makeContent(const MappingVoiceSettingsPresentation& shown) {
  if (content_) {
    // Out of the panel at once; deleted once whatever runs in it (a segment's click) returns.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  MappingPagePorts& ports = ports_;
  const MappingPanelSource& panels = ports_.panels;
  const LocalizationStore& texts = ports_.texts;
  content_ = new QWidget(this);
  segments_.clear();
  notice_ = nullptr;
  noticeAction_ = nullptr;
  chromecast_ = nullptr;
  fnTap_ = nullptr;
  fnTapSwitch_ = nullptr;
  scrollArrow_ = nullptr;

  Stack column = Stack::vertical(content_, VoiceMetrics::spacing, Qt::AlignLeft);
  column.add(panelText(texts.text("button_mapping.action_filter.voice_key"), kVoicePanelTitleFont,
                       kVoicePrimary, 1, content_));
  const auto addRow = [&column, this](QWidget* row) {
    // Both across the panel's width.
    auto* divider = new PanelDivider(content_);
    column.add(divider);
    column.add(row);
    column.layout()->setAlignment(divider, Qt::Alignment());
    column.layout()->setAlignment(row, Qt::Alignment());
  };

  // The voice-key mode control.
  auto* voiceKey = new QWidget(content_);
  voiceKey->setObjectName("mappingVoiceKeyModeControl");
  voiceKey->setToolTip(helpOf(texts.text("connection.voice_key_mode.help")));
  auto* picker = new QWidget(voiceKey);
  picker->setAccessibleName(QString::fromStdString(texts.text("connection.voice_key_mode.title")));
  Stack segmentRow = Stack::horizontal(picker, 0, Qt::AlignVCenter);
  for (const VoiceKeyModeSegment& segment : shown.segments) {
    auto* button = new Button(
        segment.selected ? ButtonStyle::borderedProminent : ButtonStyle::bordered, picker);
    button->setControlSize(lumaro::viewkit::ControlSize::small);
    button->setTitle(texts.text(segment.titleKey));
    button->setAccessibleDescription(segment.selected ? "selected" : "");
    button->setAction([&ports, mode = segment.mode] {
      MappingVoiceSettingsPresenter(ports).voiceKeyModeChosen(mode);
    });
    segments_.push_back(button);
    segmentRow.add(button, 1);
  }
  Stack voiceKeyColumn = Stack::vertical(voiceKey, VoiceMetrics::controlSpacing, Qt::AlignLeft);
  voiceKeyColumn
      .add(panelText(texts.text("connection.voice_key_mode.title"), kVoiceControlTitleFont,
                     kVoicePrimary, 1, voiceKey))
      .add(picker)
      .add(panelText(texts.text("connection.voice_key_mode.help"), kVoiceSmallFont, kVoiceMuted,
                     VoiceMetrics::helpLineLimit, voiceKey));
  if (shown.mismatchMode) {
    const MappingVoiceSettingsPresenter presenter(ports);
    notice_ = new NoticeInline(
        NoticeTier::warning, presenter.mismatchTitle(*shown.mismatchMode),
        texts.text("connection.voice_key_mode.unverified_detail"),
        NoticeAction{texts.text("connection.voice_key_mode.mismatch.action")}, texts, voiceKey);
    noticeActionPressed_ = notice_->actionPressed().connect(
        [&ports] { MappingVoiceSettingsPresenter(ports).mismatchActionPressed(); });
    notice_->setObjectName("mappingVoiceKeyMismatchNotice");
    noticeAction_ = notice_->findChild<Button*>();
    voiceKeyColumn.add(notice_);
    voiceKey->layout()->setAlignment(notice_, Qt::Alignment());
  }
  addRow(voiceKey);

  if (shown.showsChromecastVoiceMode) {
    chromecast_ = new ChromecastVoiceModeControl(connection_, content_);
    addRow(chromecast_);
  }

  if (shown.showsFnTap) {
    auto* fnTap = new lumaro::viewkit::Surface(content_);
    fnTap->setObjectName("mappingVoiceFnTapControl");
    fnTap->setToolTip(helpOf(texts.text("connection.voice_fn_tap.hint")));
    fnTapSwitch_ = labelledSwitch(panelText(texts.text("connection.voice_fn_tap.enabled"),
                                            kVoiceControlTitleFont, kVoicePrimary, 1, nullptr),
                                  {[&panels] { return panels.isVoiceFnTapModeEnabled(); },
                                   [&ports](const bool& enabled) {
                                     MappingVoiceSettingsPresenter(ports).fnTapSwitched(enabled);
                                   }},
                                  fnTap);
    Stack::vertical(fnTap, VoiceMetrics::controlSpacing, Qt::AlignLeft)
        .add(fnTapSwitch_)
        .add(panelText(texts.text("connection.voice_fn_tap.hint_short"), kVoiceSmallFont,
                       kVoiceMuted, VoiceMetrics::fnTapHintLineLimit, fnTap));
    fnTap->setEnabled(shown.fnTapEnabled);
    fnTap->setContentOpacity(shown.fnTapOpacity);
    fnTap_ = fnTap;
    addRow(fnTap);
  }

  if (shown.showsScrollArrow) {
    auto* label = new QWidget;
    Stack::vertical(label, VoiceMetrics::scrollArrowLabelSpacing, Qt::AlignLeft)
        .add(panelText(texts.text("siri_remote.scroll_arrow.reverse.title"),
                       kVoiceScrollArrowTitleFont, kVoicePrimary, 1, label))
        .add(panelText(texts.text("siri_remote.scroll_arrow.reverse.detail"), kVoiceSmallFont,
                       kVoiceMuted, 0, label));
    scrollArrow_ =
        labelledSwitch(label,
                       {[&panels] { return panels.isSiriRemoteScrollArrowReversed(); },
                        [&ports](const bool& reversed) {
                          MappingVoiceSettingsPresenter(ports).scrollArrowSwitched(reversed);
                        }},
                       content_);
    scrollArrow_->setObjectName("siriRemoteScrollArrowControl");
    scrollArrow_->setToolTip(helpOf(texts.text("siri_remote.scroll_arrow.reverse.help")));
    addRow(scrollArrow_);
  }

  auto* restoreRow = new QWidget(content_);
  restore_ = new Button(ButtonStyle::bordered, restoreRow);
  restore_->setObjectName("mappingRestoreDefaultsButton");
  restore_->setTitle(texts.text("common.action.restore_defaults"));
  compatibilityButtonStyle(restore_, CompatibilityButtonStyle::standard, ports_.renderingPolicy);
  restore_->setEnabled(shown.restoreDefaultsEnabled);
  restore_->setAction([&ports] { MappingVoiceSettingsPresenter(ports).restoreDefaultsPressed(); });
  Stack::horizontal(restoreRow, 0, Qt::AlignVCenter).spacer().add(restore_);
  column.add(restoreRow);
  column.layout()->setAlignment(restoreRow, Qt::Alignment());

  layout()->addWidget(content_);
  content_->show();
}

}  // namespace kestrune
