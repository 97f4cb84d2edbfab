#include "Kestrune/settings_window/views/TranscriptsPage.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/PageHeader.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"
#include "Kestrune/settings_window/views/TranscriptHistorySection.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

namespace {

using lumaro::viewkit::Binding;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using lumaro::viewkit::ToggleStyle;

constexpr double kTranscriptsHeaderSpacing = 14;
constexpr double kTranscriptsHeaderGap = 16;
constexpr double kTranscriptsPageContentSpacing = 14;

// A switch at its natural size, its label in 13-point medium text, bound to one setting.
Toggle* transcriptsPageSwitch(TranscriptsPagePorts& ports, TranscriptsPageSwitch which,
                              Text** label, QWidget* parent) {
  auto* toggle = new Toggle(ToggleStyle::switchStyle, parent);
  const TranscriptsPageSource& source = ports.source;
  TranscriptsPageRequests& requests = ports.requests;
  toggle->setIsOn(
      Binding<bool>{[&source, which] { return source.switchIsOn(which); },
                    [&requests, which](const bool& isOn) { requests.setSwitch(which, isOn); }});
  *label =
      panelText({}, {13, FontWeight::medium}, ColorSpec::system(SystemColor::primary), 1, toggle);
  Stack::horizontal(toggle, 0, Qt::AlignVCenter).add(*label, 1);
  toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return toggle;
}

}  // namespace

// ---- TranscriptsPageHeader ----

TranscriptsPageHeader::TranscriptsPageHeader(TranscriptsPagePorts& ports, QWidget* parent)
    : QWidget(parent), ports_(ports) {
  setObjectName("transcriptsPageHeader");
  title_ = new PageHeader(ports_.texts.text("statistics.transcripts.title"), this);
  // Never narrower than its text.
  title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  note_ = panelText({}, {13}, ColorSpec::system(SystemColor::secondary), 2, this);
  note_->setObjectName("transcriptsPrivacyNote");
  QSizePolicy notePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  notePolicy.setHeightForWidth(true);
  note_->setSizePolicy(notePolicy);
  keepTranscripts_ = transcriptsPageSwitch(ports_, TranscriptsPageSwitch::keepTranscripts,
                                           &keepTranscriptsLabel_, this);
  keepTranscripts_->setObjectName("transcriptsKeepTranscripts");
  keepRecordings_ = transcriptsPageSwitch(ports_, TranscriptsPageSwitch::keepRecordings,
                                          &keepRecordingsLabel_, this);
  keepRecordings_->setObjectName("transcriptsKeepRecordings");
  Stack::horizontal(this, kTranscriptsHeaderSpacing, Qt::AlignVCenter)
      .add(title_)
      .add(note_)
      .spacer(kTranscriptsHeaderGap)
      .add(keepTranscripts_)
      .add(keepRecordings_);
  changed_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptsPageHeader::refresh() {
  const TranscriptsPageTexts texts = transcriptsPageTexts(ports_.texts);
  note_->setText(texts.privacyNote);
  keepTranscriptsLabel_->setText(texts.keepTranscriptsSwitch);
  lumaro::viewkit::setAccessibilityLabel(keepTranscripts_, texts.keepTranscriptsSwitch);
  keepRecordingsLabel_->setText(texts.keepRecordingsSwitch);
  lumaro::viewkit::setAccessibilityLabel(keepRecordings_, texts.keepRecordingsSwitch);
  keepTranscripts_->updateGeometry();
  keepRecordings_->updateGeometry();
  keepTranscripts_->update();
  keepRecordings_->update();
}

// ---- TranscriptsPageContent ----

TranscriptsPageContent::TranscriptsPageContent(TranscriptsPagePorts& ports, QWidget* parent)
    : QWidget(parent) {
  setObjectName("transcriptsPage");
  section_ = ports.source.makeHistorySection();
  icons_ = std::make_unique<TranscriptApplicationIconImages>(ports.applications);
  view_ = new TranscriptHistorySectionView({*section_, ports.texts, *icons_});
  container_ =
      compatibilityGlassContainer(view_, kTranscriptsPageContentSpacing, ports.renderingPolicy);
  Stack::vertical(this, 0, Qt::Alignment{}).add(container_);
  changed_ = ports.source.changed().connect([this] {
    view_->refresh();
    view_->header()->refresh();
    view_->switcher()->refresh();
  });
}

TranscriptsPageContent::~TranscriptsPageContent() {
  changed_ = {};
  delete container_;
}

SettingsFramedPage makeTranscriptsPage(TranscriptsPagePorts& ports) {
  return {new TranscriptsPageHeader(ports), new TranscriptsPageContent(ports)};
}

}  // namespace kestrune
