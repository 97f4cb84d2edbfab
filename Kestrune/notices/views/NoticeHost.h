#pragma once

// The layer that shows a notice centre's current notice over a view: a transparent child that
// covers the view, places the bubble beside the anchor the notice names (when that view is
// published here) or by the notice's position, and gives a dismissible bubble its close
// operation. Only the bubble takes clicks; the rest of the view stays usable. Main thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/notices/Notice.h"

namespace kestrune {

class NoticeBubble;
class NoticeCenter;
class TextLookup;

class NoticeHost final : public QWidget {
 public:
  // Lays the layer over `host`, following its size. The centre and the texts outlive the layer.
  NoticeHost(NoticeCenter& center, const TextLookup& texts, QWidget* host);

  // Publishes a view a notice may point at under `id`; a later view under the same identifier
  // replaces it. A view that goes away is no longer an anchor.
  void publishAnchor(const NoticeAnchorID& id, QWidget* view);

  // The bubble shown now; null when the centre shows nothing.
  NoticeBubble* bubble() const { return bubble_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showNotice(const std::optional<Notice>& notice);
  void place();

  NoticeCenter& center_;
  const TextLookup& texts_;
  std::map<NoticeAnchorID, QPointer<QWidget>> anchors_;
  std::optional<Notice> notice_;
  NoticeBubble* bubble_ = nullptr;
  // The shown bubble's close and action, answered for its notice.
  std::vector<lumaro::Subscription> bubbleRequests_;
  // The last measured card size; zero until the first bubble was measured, never reset.
  QSizeF measured_;
  lumaro::Subscription subscription_;
};

}  // namespace kestrune
