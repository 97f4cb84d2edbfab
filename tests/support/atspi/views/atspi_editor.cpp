// An editor for the AT-SPI tests, on the run's private X server and session bus: a window
// "Editor" with a text edit "Notes" (its text at start given, the caret at its end, the focus in
// it), a line edit "Title", a password field "Password" and a button "Presses: 0" that counts
// its presses. It also stands in for the voice tool: 400 ms after the right Alt key is let go it
// types its phrase into whichever field has the focus. Qt's accessibility bridge is always on,
// on the xcb platform (the offscreen one has none). It prints "READY <pid> <window id>" once its
// window is shown, and ends when its standard input closes.
//
//   atspi_editor [--notes TEXT] [--phrase TEXT]

#include <unistd.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <string>

// Qt's own allocations outlive its exit; the stand-in's leaks are no test's concern.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

// The right Alt key's X keycode: the input layer's KEY_RIGHTALT (100) plus 8.
constexpr quint32 kRightAltKeycode = 108;
constexpr int kTypingDelayMilliseconds = 400;

class VoiceToolKey final : public QObject {
 public:
  explicit VoiceToolKey(QString phrase) : phrase_(std::move(phrase)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->nativeScanCode() == kRightAltKeycode && !key->isAutoRepeat() && !phrase_.isEmpty() &&
          watched == QApplication::focusWidget()) {
        QTimer::singleShot(kTypingDelayMilliseconds, this, [phrase = phrase_] { type(phrase); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void type(const QString& phrase) {
    QWidget* focused = QApplication::focusWidget();
    if (auto* notes = qobject_cast<QPlainTextEdit*>(focused)) {
      notes->insertPlainText(phrase);
    } else if (auto* line = qobject_cast<QLineEdit*>(focused)) {
      line->insert(phrase);
    }
  }

  QString phrase_;
};

QString argument(int argc, char** argv, const char* name, const char* fallback) {
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::string(argv[index]) == name) {
      return QString::fromUtf8(argv[index + 1]);
    }
  }
  return QString::fromUtf8(fallback);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication application(argc, argv);
  QApplication::setApplicationName("editor");

  QMainWindow window;
  window.setWindowTitle("Editor");
  auto* content = new QWidget(&window);
  window.setCentralWidget(content);
  auto* layout = new QVBoxLayout(content);
  auto* notes = new QPlainTextEdit(content);
  notes->setAccessibleName("Notes");
  notes->setPlainText(argument(argc, argv, "--notes", "Shopping list: "));
  notes->moveCursor(QTextCursor::End);
  auto* title = new QLineEdit(content);
  title->setAccessibleName("Title");
  auto* password = new QLineEdit(content);
  password->setAccessibleName("Password");
  password->setEchoMode(QLineEdit::Password);
  password->setText("hunter2");
  auto* button = new QPushButton("Presses: 0", content);
  QObject::connect(button, &QPushButton::clicked, button, [button, presses = 0]() mutable {
    button->setText(QString("Presses: %1").arg(++presses));
  });
  for (QWidget* widget : {static_cast<QWidget*>(notes), static_cast<QWidget*>(title),
                          static_cast<QWidget*>(password), static_cast<QWidget*>(button)}) {
    layout->addWidget(widget);
  }

  VoiceToolKey voiceTool(argument(argc, argv, "--phrase", ""));
  application.installEventFilter(&voiceTool);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &application, [&input] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      QApplication::quit();
    }
  });

  window.resize(480, 360);
  window.show();
  window.activateWindow();
  notes->setFocus();
  std::printf("READY %d %llu\n", static_cast<int>(::getpid()),
              static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  return QApplication::exec();
}
