#include "Kestrune/notices/views/NoticeHost.h"

#include <QEvent>
#include <QRegion>
#include <utility>

#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/notices/views/NoticeBubble.h"
#include "Kestrune/notices/views/NoticePlacement.h"

namespace kestrune {

NoticeHost::NoticeHost(NoticeCenter& center, const TextLookup& texts, QWidget* host)
    : QWidget(host), center_(center), texts_(texts) {
  setObjectName("noticeHost");
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(host->rect());
  host->installEventFilter(this);
  // Hidden while nothing is shown, so the view beneath takes every click.
  hide();
  subscription_ =
      center_.subscribeCurrent([this](const std::optional<Notice>& notice) { showNotice(notice); });
}

void NoticeHost::publishAnchor(const NoticeAnchorID& id, QWidget* view) {
  anchors_[id] = view;
  place();
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// The close button that removes a bubble runs inside the bubble: it goes once that returns.
void retireBubble(NoticeBubble* bubble) {
  if (bubble) {
    bubble->hide();
    bubble->deleteLater();
  }
}

}  // namespace

void NoticeHost::showNotice(const std::optional<Notice>& notice) {
  bubbleRequests_.clear();
  retireBubble(std::exchange(bubble_, nullptr));
  notice_ = notice;
  if (!notice_) {
    hide();
    return;
  }
  NoticeBubbleState state;
  state.tier = notice_->tier;
  state.title = notice_->title;
  state.text = notice_->text;
  state.action = notice_->action;
  state.closable = notice_->dismissible;
  bubble_ = new NoticeBubble(std::move(state), texts_, this);
  bubbleRequests_.push_back(bubble_->closeRequested().connect(
      [&center = center_, id = notice_->id] { center.dismiss(id); }));
  bubbleRequests_.push_back(bubble_->actionPressed().connect(
      [&center = center_, id = notice_->id] { center.pressAction(id); }));
  bubble_->setObjectName("noticeBubble");
  show();
  raise();
  place();
  bubble_->show();
}

void NoticeHost::place() {
  if (!notice_ || !bubble_) {
    return;
  }
  NoticeAnchors anchors;
  for (const auto& [id, view] : anchors_) {
    if (view && view->isVisible()) {
      const QRect rect(view->mapTo(parentWidget(), QPoint(0, 0)), view->size());
      anchors.emplace(id, lumaro::viewkit::Rect{{double(rect.x()), double(rect.y())},
                                                {double(rect.width()), double(rect.height())}});
    }
  }
  const lumaro::viewkit::Size hostSize{double(width()), double(height())};
  const lumaro::viewkit::Size measured{measured_.width(), measured_.height()};
  const NoticeHostLayout layout = noticeHostLayout(*notice_, anchors, hostSize, measured);
  bubble_->setTail(layout.tail);
  bubble_->layoutForOfferedWidth(hostSize.width);
  const QPoint origin(static_cast<int>(layout.origin.x - NoticeBubble::kOuterMargin),
                      static_cast<int>(layout.origin.y - NoticeBubble::kOuterMargin));
  bubble_->move(origin);
  // The first bubble stays hidden until measured; measuring it places it again at its size.
  if (!layout.visible || bubble_->cardSize() != measured_) {
    measured_ = bubble_->cardSize();
    place();
    return;
  }
  bubble_->setVisible(layout.visible);
  // Only the bubble takes clicks; the rest of the layer lets them through to the view.
  setMask(QRegion(bubble_->geometry()));
}

}  // namespace kestrune
