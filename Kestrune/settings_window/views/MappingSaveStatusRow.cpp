#include "Kestrune/settings_window/views/MappingSaveStatusRow.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/MappingSaveStatusTimer.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Text;
using Metrics = MappingSaveStatusMetrics;

namespace {

// The success capsule behind the status text: a continuous capsule centred on the text, which
// it insets; without a fill it draws nothing and adds no inset.
class StatusCapsule final : public QWidget {
 public:
  explicit StatusCapsule(QWidget* parent)
      : QWidget(parent), box_(Stack::horizontal(this, 0, Qt::AlignCenter).layout()) {}

  void setContent(QWidget* content) { box_->addWidget(content, 0, Qt::AlignCenter); }

  void setFilled(bool filled) {
    filled_ = filled;
    const Insets inset =
        filled ? Insets::symmetric(Metrics::capsuleHorizontalInset, Metrics::capsuleVerticalInset)
               : Insets{};
    box_->setContentsMargins(
        lumaro::viewkit::points(inset.leading), lumaro::viewkit::points(inset.top),
        lumaro::viewkit::points(inset.trailing), lumaro::viewkit::points(inset.bottom));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!filled_) {
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const double radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, lumaro::viewkit::toQColor(kMappingSaveSuccessCapsule.resolved(
                                  lumaro::viewkit::environment(this).appearance)));
  }

 private:
  QBoxLayout* box_;
  bool filled_ = false;
};

Button* link(const TextLookup& texts, QWidget* parent) {
  auto* button = new Button(ButtonStyle::borderless, parent);
  button->setControlSize(lumaro::viewkit::ControlSize::small);
  button->setTitle(texts.text(kMappingSaveRetryKey));
  return button;
}

}  // namespace

MappingSaveStatusRow::MappingSaveStatusRow(const TextLookup& texts, QWidget* parent)
    : QWidget(parent), texts_(texts) {
  auto* capsule = new StatusCapsule(this);
  capsule_ = capsule;
  capsule_->setObjectName("capsule");
  status_ = new Text({}, {Metrics::fontSize}, capsule);
  status_->setObjectName("status");
  status_->setLineLimit(1);
  capsule->setContent(status_);
  retry_ = link(texts, this);
  retry_->setObjectName("retry");
  // Each link calls a copy of its callback: the click may show the row again, which replaces it.
  retry_->setAction([this] {
    if (auto onRetry = onRetry_) {
      onRetry();
    }
  });
  restore_ = link(texts, this);
  restore_->setObjectName("restore");
  restore_->setAction([this] {
    if (auto onRestore = onRestore_) {
      onRestore();
    }
  });
  // The capsule hugs its text; the row's spare width stays after its parts.
  capsule_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Stack::horizontal(this, Metrics::spacing, Qt::AlignVCenter)
      .add(capsule_)
      .add(retry_)
      .add(restore_)
      .layout()
      ->addStretch(1);
  // Nothing recorded yet, as a writable line shows it.
  MappingSaveStatusInputs nothingYet;
  nothingYet.writable = true;
  show(mappingSaveStatusLayout(nothingYet));
}

MappingSaveStatusRow::~MappingSaveStatusRow() = default;

void MappingSaveStatusRow::show(const MappingSaveStatusLayout& layout) {
  const bool success = layout.tone == MappingSaveStatusTone::success;
  static_cast<StatusCapsule*>(capsule_)->setFilled(success);
  const std::string text = texts_.text(layout.textKey);
  status_->setText(text);
  status_->setColor(mappingSaveStatusTextColor(layout.tone));
  lumaro::viewkit::setPlainToolTip(status_, layout.tipKey ? texts_.text(*layout.tipKey) : "");
  retry_->setVisible(layout.retryShown);
  restore_->setVisible(layout.restoreShown);
  lumaro::viewkit::setAccessibilityLabel(this, text);
}

void MappingSaveStatusRow::bind(MappingEditorPorts& ports, RemoteButton button,
                                std::optional<ButtonTrigger> trigger, bool holdOnly) {
  MappingEditorSource& source = ports.source;
  MappingEditorRequests& requests = ports.requests;
  timer_ = std::make_unique<MappingSaveStatusTimer>(requests, ports.mainQueue);
  auto refresh = [this, &source, &requests, button, trigger, holdOnly] {
    const MappingSaveStatus status = source.mappingSaveStatus(button, trigger, holdOnly);
    timer_->follow(status);
    show(mappingSaveStatusLayout(
        {status.shown, status.writable, status.profileEdited, status.holdOnly}));
    // The links act on the status as this build showed it.
    setOnRetry([&requests, status] { requests.retryMappingSave(status); });
    setOnRestore([&requests, status] { requests.restoreMappingHold(status); });
  };
  following_ = source.changed().connect(refresh);
  refresh();
}

}  // namespace kestrune
