#pragma once

// The frame of an ordinary settings page: the page's header in a bar on the header background
// (inset 22 points at the sides and 8 above and below), a hairline under it, and a vertically
// scrolling area on the page background holding the page's content, inset by the page's padding
// on every edge and kept at the top left when it is short. Only the area scrolls, never
// sideways: the content gets the page's width. The frame holds no state of its own and takes
// the header and content as its children. Main thread only.

#include <QWidget>

namespace lumaro::viewkit {
class ScrollView;
}

namespace kestrune {

class SettingsPageFrame final : public QWidget {
 public:
  // An absent header or content leaves its place empty.
  SettingsPageFrame(QWidget* header, QWidget* content, double contentPadding,
                    QWidget* parent = nullptr);

  QWidget* headerBar() const { return headerBar_; }
  QWidget* header() const { return header_; }
  QWidget* hairline() const { return hairline_; }
  lumaro::viewkit::ScrollView* scrollView() const { return scrollView_; }
  QWidget* content() const { return content_; }

 private:
  QWidget* headerBar_;
  QWidget* header_;
  QWidget* hairline_;
  lumaro::viewkit::ScrollView* scrollView_;
  QWidget* content_;
};

}  // namespace kestrune
