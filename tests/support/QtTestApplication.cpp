// Gives every view test binary one QApplication on Qt's offscreen platform, created before
// the first test and destroyed after the last, and English as Qt's default locale.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "tests/support/QtDefaultLocale.h"

namespace {

class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QLocale::setDefault(lumaro::test::englishTestLocale());
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "lumaro-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
