#pragma once

// The transcript history's widgets over a section on the settings window's fixture (the
// recording coordinator, the simulated workspace and pasteboard, a virtual main queue at the
// history fixture's now): a widget hosted alone at a width and its natural height in an
// appearance, and renders compared with reviewed references
// (tests/Kestrune/settings_window/views/references/), light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "Kestrune/settings_window/views/TranscriptHistoryTimeline.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"
#include "tests/support/settings_window/TranscriptHistoryFixture.h"

namespace kestrune::test {

class TranscriptHistoryViewTest : public SettingsViewTest {
 protected:
  static constexpr double kHostWidth = 640;
  static constexpr double kRenderScale = 2;

  TranscriptHistoryViewTest() { queue.virtualClock().setNow(kNow); }

  TranscriptHistorySectionModel& section() {
    if (!section_) {
      section_ = makeTranscriptHistorySection(coordinator.transcripts, *settings, texts, queue,
                                              transcriptHistory, pasteboard);
    }
    return *section_;
  }
  TranscriptTimelineContext context() { return {section(), texts, images}; }

  // The widget alone in a host of the given width, at its natural height, in the appearance.
  template <class Widget>
  Widget* host(Widget* widget,
               lumaro::viewkit::Appearance appearance = lumaro::viewkit::Appearance::light,
               double width = kHostWidth) {
    host_ = std::make_unique<QWidget>();
    lumaro::viewkit::setEnvironment(host_.get(), {appearance, K4T4TTheme::accent, true});
    widget->setParent(host_.get());
    lumaro::viewkit::Stack::vertical(host_.get(), 0, Qt::Alignment()).add(widget);
    width_ = width;
    layOut();
    return widget;
  }
  void layOut() {
    QApplication::processEvents();
    const int width = lumaro::viewkit::points(width_);
    host_->resize(width, host_->layout()->hasHeightForWidth()
                             ? host_->layout()->totalHeightForWidth(width)
                             : host_->sizeHint().height());
    host_->show();
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
  }

  void expectMatchesReference(const std::string& name, lumaro::viewkit::Appearance appearance) {
    const std::string full =
        name + (appearance == lumaro::viewkit::Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(full);
    layOut();
    const QImage image =
        lumaro::viewkit::renderWidget(
            host_.get(), kRenderScale,
            lumaro::viewkit::toQColor(K4T4TTheme::pageBackground.resolved(appearance)))
            .convertToFormat(QImage::Format_ARGB32);
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/settings_window/views/references/" + full + ".png",
        lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR"));
  }

  TranscriptApplicationIconImages images{applicationLocations};
  // Ends after the widgets, which observe it.
  std::unique_ptr<TranscriptHistorySectionModel> section_;
  std::unique_ptr<QWidget> host_;
  double width_ = kHostWidth;
};

}  // namespace kestrune::test
