// The pasteboard over Qt's clipboard on the run's private X server: another program, xclip,
// reads the report back from the clipboard selection while this process owns it. The X server
// asks the owner for the text, so the owner's event loop keeps turning until xclip exits.
// Qt runs on its X11 platform here, in a process of its own; without the server the cases skip
// (and fail under CI).

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <string>

#include "Kestrune/app/qt/QtPasteboard.h"
#include "tests/support/PasteboardContractTests.h"
#include "tests/support/X11TestDisplay.h"

// The contract itself runs offscreen in AppQtTests; this binary takes only its report text.
namespace lumaro::test {
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PasteboardContract);
}  // namespace lumaro::test

namespace kestrune {
namespace {

// One Qt application on the X server for the whole binary, made before the first case.
class X11ApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    const lumaro::test::X11TestDisplay display;
    if (!display.available()) {
      return;
    }
    qputenv("DISPLAY", display.name().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "lumaro-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> application_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new X11ApplicationEnvironment);

// What `xclip -o -selection clipboard` prints, read while this process's event loop turns; none
// when xclip could not run or did not finish within ten seconds.
std::optional<std::string> readWithXclip() {
  QProcess xclip;
  QEventLoop loop;
  QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&xclip, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  if (xclip.state() != QProcess::NotRunning) {
    loop.exec();
  }
  if (xclip.state() != QProcess::NotRunning) {
    xclip.kill();
    xclip.waitForFinished();
    return std::nullopt;
  }
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
    return std::nullopt;
  }
  return xclip.readAllStandardOutput().toStdString();
}

TEST(QtPasteboardOnX11, anotherProgramReadsTheTextThisProcessPutOnTheClipboard) {
  const lumaro::test::X11TestDisplay display;
  LUMARO_REQUIRE_X_DISPLAY(display);
  QtPasteboard pasteboard;
  pasteboard.clear();
  ASSERT_TRUE(pasteboard.putPlainText(lumaro::test::kPasteboardReport));
  EXPECT_EQ(readWithXclip(), std::optional<std::string>(lumaro::test::kPasteboardReport));

  // A later text replaces it for other programs too.
  ASSERT_TRUE(pasteboard.putPlainText("second"));
  EXPECT_EQ(readWithXclip(), std::optional<std::string>("second"));
}

}  // namespace
}  // namespace kestrune
