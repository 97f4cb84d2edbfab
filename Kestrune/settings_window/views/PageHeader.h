#pragma once

// The title at the top of a settings page, shown verbatim (the caller passes text it has
// already localised) in the page title's font, with no padding of its own. Main thread only.

#include <QWidget>
#include <string_view>

namespace lumaro::viewkit {
class Text;
}

namespace kestrune {

class PageHeader final : public QWidget {
 public:
  explicit PageHeader(std::string_view title, QWidget* parent = nullptr);

  QString title() const;

 private:
  lumaro::viewkit::Text* text_;
};

}  // namespace kestrune
