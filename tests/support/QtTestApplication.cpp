// Gives every view test binary one QApplication on Qt's offscreen platform, created before
// the first test and destroyed after the last, and English as Qt's default locale. The offscreen
// platform's notices of what it leaves out ("This plugin does not support propagateSizeHints()",
// hundreds a run) are dropped, so that a failure stays in sight in the log; every other message
// goes through as before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <memory>

#include "tests/support/QtDefaultLocale.h"

namespace {

QtMessageHandler previousHandler = nullptr;

void dropPlatformNotices(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
    return;
  }
  previousHandler(type, context, message);
}

class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    previousHandler = qInstallMessageHandler(dropPlatformNotices);
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QLocale::setDefault(lumaro::test::englishTestLocale());
  }
  void TearDown() override {
    application_.reset();
    qInstallMessageHandler(previousHandler);
  }

 private:
  int argc_ = 1;
  char name_[16] = "lumaro-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
