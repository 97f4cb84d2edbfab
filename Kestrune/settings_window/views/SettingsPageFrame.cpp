#include "Kestrune/settings_window/views/SettingsPageFrame.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

// A widget filled with one theme colour.
class Fill final : public QWidget {
 public:
  Fill(const DynamicColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), resolveColor(this, ColorSpec::dynamic(color_)));
  }

 private:
  DynamicColor color_;
};

}  // namespace

SettingsPageFrame::SettingsPageFrame(QWidget* header, QWidget* content, double contentPadding,
                                     QWidget* parent)
    : QWidget(parent),
      headerBar_(new Fill(K4T4TTheme::headerBackground, this)),
      header_(header ? header : new QWidget),
      hairline_(new Fill(K4T4TTheme::hairlineBorder, this)),
      scrollView_(new ScrollView(this)),
      content_(content ? content : new QWidget) {
  setObjectName("settingsPageFrame");
  const auto& insets = kSettingsPageHeaderInsets;
  // The header takes the bar's whole width; its own content sits at its leading edge. The bar is
  // as high as the header needs at that width, so a text that wraps makes it higher.
  Stack::vertical(headerBar_, 0, {}, {insets.top, insets.leading, insets.bottom, insets.trailing})
      .add(header_);
  headerBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  hairline_->setFixedHeight(1);

  // The content is inset on every edge inside a holder on the page background that the area
  // scrolls; the holder fills the area's height, so short content leaves page background below.
  auto* holder = new Fill(K4T4TTheme::pageBackground, nullptr);
  holder->setObjectName("settingsPageContentHolder");
  Stack::vertical(holder, 0, {}, Insets::all(contentPadding)).add(content_).spacer();
  scrollView_->setShowsIndicators(false);
  scrollView_->setContent(holder);

  Stack::vertical(this, 0, {}).add(headerBar_).add(hairline_).add(scrollView_, 1);
}

}  // namespace kestrune
