#pragma once

// Qt's default locale in the view tests. The system font draws in the faces of its language, so
// every view test binary starts in English, the language of the fixtures' texts
// (QtTestApplication.cpp), whatever the machine's locale; a test that draws another language
// holds a DefaultLocaleScope.

#include <QLocale>

namespace lumaro::test {

// The locale the view tests start in.
inline QLocale englishTestLocale() {
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Qt's default locale for one scope, put back as it was after it.
class DefaultLocaleScope {
 public:
  explicit DefaultLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocaleScope() { QLocale::setDefault(previous_); }
  DefaultLocaleScope(const DefaultLocaleScope&) = delete;
  DefaultLocaleScope& operator=(const DefaultLocaleScope&) = delete;

 private:
  QLocale previous_;
};

}  // namespace lumaro::test
