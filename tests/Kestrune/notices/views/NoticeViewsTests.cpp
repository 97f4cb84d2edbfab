// The notices' widgets on Qt's offscreen platform: what a bubble and an inline card show and
// read, how the host places the centre's notice and closes exactly that notice, and renders of
// every tier, light and dark, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh, sampled on their own by notice_render_colours.py) and
// kept under the build folder (renders/notices/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>
#include <string>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/notices/views/NoticeBubble.h"
#include "Kestrune/notices/views/NoticeHost.h"
#include "Kestrune/notices/views/NoticeInline.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "ViewKit/Text.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;
using Edge = NoticeTail::Edge;

test::TestTextTable noticeViewTexts() {
  return {{"notice.accessibility.dismiss", "Dismiss"},
          {"notice.accessibility.warning_prefix", "Warning: "},
          {"notice.accessibility.error_prefix", "Error: "}};
}

const char* const kLongNoticeText =
    "The action assigned to this button could not be carried out. Check the button mapping and "
    "the permissions, then try again.";

NoticeBubbleState bubbleState(NoticeTier tier, std::string title,
                              std::optional<std::string> text = std::nullopt) {
  NoticeBubbleState state;
  state.tier = tier;
  state.title = std::move(title);
  state.text = std::move(text);
  return state;
}

std::string appearanceName(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

bool hasTitleSymbol(const QWidget& widget) {
  return widget.findChild<QWidget*>("notice.icon") != nullptr;
}

std::string label(const QWidget* widget) {
  return lumaro::viewkit::accessibilityLabel(widget).toStdString();
}

class NoticeViewsTests : public ::testing::Test {
 protected:
  static std::filesystem::path renderFolder() {
    return lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  }

  void expectMatchesReference(const QImage& image, const std::string& name) {
    SCOPED_TRACE(name);
    std::filesystem::create_directories(renderFolder());
    lumaro::test::expectMatchesReferenceImage(
        image, "tests/Kestrune/notices/views/references/" + name + ".png", renderFolder());
  }

  test::TestTextTable texts_ = noticeViewTexts();
};

TEST_F(NoticeViewsTests, BubblesShowTheirPartsAndInsets) {
  // Only an error has the icon; an empty text is neither shown nor read.
  NoticeBubble error(bubbleState(NoticeTier::error, "Not saved", "Disk full"), texts_);
  EXPECT_TRUE(hasTitleSymbol(error));
  EXPECT_EQ(label(&error), "Error: Not saved。Disk full");
  NoticeBubble warning(bubbleState(NoticeTier::warning, "Not sent", ""), texts_);
  EXPECT_FALSE(hasTitleSymbol(warning));
  EXPECT_EQ(warning.findChild<QWidget*>("notice.text"), nullptr);
  EXPECT_EQ(label(&warning), "Warning: Not sent");
  NoticeBubble tip(bubbleState(NoticeTier::tip, "Saved", "As Work"), texts_);
  EXPECT_FALSE(hasTitleSymbol(tip));
  EXPECT_EQ(label(&tip), "Saved。As Work");

  // A long text wraps inside the 360 limit, or the narrower width offered; the right inset
  // leaves room for the close button.
  NoticeBubbleState closable =
      bubbleState(NoticeTier::warning, "Button action failed", kLongNoticeText);
  closable.closable = true;
  NoticeBubble withClose(closable, texts_);
  EXPECT_EQ(withClose.cardSize().width(), 360);
  const QRect text = withClose.findChild<QWidget*>("notice.text")->geometry();
  EXPECT_EQ(text.left(), NoticeBubble::kOuterMargin + 18);
  EXPECT_EQ(text.width(), 360 - 18 - 31);
  auto* close = withClose.findChild<QWidget*>("notice.close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(label(close), "Dismiss");
  const int margin = static_cast<int>(NoticeBubble::kOuterMargin);
  EXPECT_EQ(close->geometry(), QRect(margin + 360 - 7 - 24, margin + 7, 24, 24));

  NoticeBubble withoutClose(bubbleState(NoticeTier::warning, "T", kLongNoticeText), texts_);
  EXPECT_EQ(withoutClose.findChild<QWidget*>("notice.close"), nullptr);
  EXPECT_EQ(withoutClose.findChild<QWidget*>("notice.text")->width(), 360 - 18 - 18);
  withoutClose.layoutForOfferedWidth(250);
  EXPECT_EQ(withoutClose.cardSize().width(), 250);
  EXPECT_GT(withoutClose.findChild<QWidget*>("notice.text")->height(),
            withClose.findChild<QWidget*>("notice.text")->height());
}

TEST_F(NoticeViewsTests, PressingTheActionRunsItAndKeepsTheNotice) {
  int performed = 0;
  NoticeBubbleState state = bubbleState(NoticeTier::tip, "Saved");
  state.action = NoticeAction{"Undo"};
  NoticeBubble bubble(state, texts_);
  const lumaro::Subscription pressed =
      bubble.actionPressed().connect([&performed] { ++performed; });
  bubble.show();
  auto* action = bubble.findChild<QWidget*>("notice.action");
  ASSERT_NE(action, nullptr);
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(performed, 1);
  EXPECT_TRUE(action->isVisible());
}

class NoticeHostTests : public NoticeViewsTests {
 protected:
  NoticeHostTests() {
    window_.resize(1067, 760);
    host_ = new NoticeHost(center_, texts_, &window_);
    window_.show();
    QApplication::processEvents();
  }

  static Notice notice(std::uint8_t id, NoticeTier tier, NoticePosition position,
                       bool dismissible) {
    lumaro::Uuid::Bytes bytes{};
    bytes[15] = id;
    Notice made;
    made.id = lumaro::Uuid(bytes);
    made.tier = tier;
    made.title = "Notice " + std::to_string(id);
    made.position = position;
    made.dismissible = dismissible;
    return made;
  }

  // The card's top-left corner in the window.
  QPointF cardOrigin() const {
    return host_->bubble()->cardRect().topLeft() + host_->bubble()->pos();
  }

  lumaro::VirtualMainQueue queue_;
  lumaro::platform::InMemoryDefaultsBackend backend_;
  lumaro::platform::UserDefaults defaults_{backend_, "com.example.notices"};
  NoticeCenter center_{defaults_, queue_};
  QWidget window_;
  NoticeHost* host_ = nullptr;
};

TEST_F(NoticeHostTests, PlacesTheCurrentNoticeByItsPositionOrAnchor) {
  // Nothing shown: the layer stays out of the way of the view beneath.
  EXPECT_EQ(host_->bubble(), nullptr);
  EXPECT_FALSE(host_->isVisible());
  center_.show(notice(1, NoticeTier::tip, NoticePosition::top, false));
  ASSERT_NE(host_->bubble(), nullptr);
  EXPECT_TRUE(host_->bubble()->isVisible());
  const QSizeF card = host_->bubble()->cardSize();
  EXPECT_EQ(cardOrigin(), QPointF(std::floor((1067 - card.width()) / 2), 12));
  EXPECT_EQ(host_->bubble()->state().tail, std::nullopt);

  center_.show(notice(2, NoticeTier::warning, NoticePosition::bottom, false));
  EXPECT_EQ(cardOrigin().y(), 760 - host_->bubble()->cardSize().height() - 12);

  // A published anchor with room on its right gets the bubble there, tail on its leading side.
  auto* anchor = new QWidget(&window_);
  anchor->setGeometry(100, 300, 80, 30);
  anchor->show();
  host_->publishAnchor(NoticeAnchorID{"saveButton"}, anchor);
  Notice anchored = notice(3, NoticeTier::warning, NoticePosition::top, false);
  anchored.anchor = NoticeAnchorID{"saveButton"};
  center_.show(anchored);
  EXPECT_EQ(host_->bubble()->state().tail, NoticeTail{Edge::leading});
  EXPECT_EQ(cardOrigin().x(), 188);

  center_.dismiss(std::nullopt);
  EXPECT_EQ(host_->bubble(), nullptr);
  EXPECT_FALSE(host_->isVisible());
}

TEST_F(NoticeHostTests, TheCloseButtonRemovesExactlyItsNotice) {
  center_.show(notice(1, NoticeTier::tip, NoticePosition::top, false));
  EXPECT_EQ(host_->bubble()->findChild<QWidget*>("notice.close"), nullptr);

  center_.show(notice(2, NoticeTier::warning, NoticePosition::top, true));
  const QPointer<NoticeBubble> first = host_->bubble();
  ASSERT_TRUE(first->state().closable);
  center_.show(notice(3, NoticeTier::warning, NoticePosition::top, true));
  ASSERT_TRUE(first);              // retired, not yet gone
  first->closeRequested().emit();  // a late close of the replaced notice
  ASSERT_TRUE(center_.current());
  EXPECT_EQ(center_.current()->title, "Notice 3");

  auto* close = host_->bubble()->findChild<QWidget*>("notice.close");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    close->mapTo(&window_, close->rect().center()));
  QApplication::processEvents();
  EXPECT_FALSE(center_.current());
  EXPECT_EQ(host_->bubble(), nullptr);
}

TEST_F(NoticeHostTests, TheActionIsToldThroughTheCentreWithItsNotice) {
  std::vector<lumaro::Uuid> pressed;
  const lumaro::Subscription heard = center_.actionPressed().connect(
      [&pressed](const lumaro::Uuid& id) { pressed.push_back(id); });
  Notice undo = notice(4, NoticeTier::tip, NoticePosition::top, false);
  undo.action = NoticeAction{"Undo"};
  center_.show(undo);
  auto* action = host_->bubble()->findChild<QWidget*>("notice.action");
  ASSERT_NE(action, nullptr);
  QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    action->mapTo(&window_, action->rect().center()));
  QApplication::processEvents();
  EXPECT_EQ(pressed, std::vector{undo.id});
  EXPECT_EQ(center_.current()->id, undo.id);
}

TEST_F(NoticeViewsTests, InlineCardsReadOneText) {
  NoticeInline tip(NoticeTier::tip, "Saved", std::nullopt, std::nullopt, texts_);
  EXPECT_EQ(label(&tip), "Saved");
  NoticeInline warning(NoticeTier::warning, "Not sent", "", std::nullopt, texts_);
  EXPECT_EQ(label(&warning), "Warning: Not sent");
  EXPECT_EQ(warning.findChild<QWidget*>("notice.text"), nullptr);
  NoticeInline error(NoticeTier::error, "", "", std::nullopt, texts_);
  EXPECT_EQ(label(&error), "Error: ");
  EXPECT_EQ(tip.findChild<QWidget*>("notice.action"), nullptr);
}

TEST_F(NoticeViewsTests, RendersEveryTierInBothAppearances) {
  for (const NoticeTier tier : {NoticeTier::tip, NoticeTier::warning, NoticeTier::error}) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      const std::string suffix =
          std::string(lumaro::toRaw(tier)) + "-" + appearanceName(appearance);
      const QColor background =
          appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(246, 246, 246);

      NoticeBubbleState state =
          bubbleState(tier, "Button action failed", "Check the mapping and try again.");
      state.action = NoticeAction{"Open Settings"};
      state.tail = NoticeTail{Edge::bottom};
      state.closable = true;
      NoticeBubble bubble(state, texts_);
      lumaro::viewkit::setEnvironment(&bubble, {.appearance = appearance});
      expectMatchesReference(lumaro::viewkit::renderWidget(&bubble, 2.0, background),
                             "bubble-" + suffix);

      NoticeInline card(tier, "Button action failed", "Check the mapping and try again.",
                        NoticeAction{"Retry"}, texts_);
      card.resize(420, card.heightForWidth(420));
      lumaro::viewkit::setEnvironment(&card, {.appearance = appearance});
      expectMatchesReference(lumaro::viewkit::renderWidget(&card, 2.0, background),
                             "inline-" + suffix);
    }
  }
}

}  // namespace
}  // namespace kestrune
