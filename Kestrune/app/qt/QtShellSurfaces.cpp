#include "Kestrune/app/qt/QtShellSurfaces.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>
#include <utility>

#include "Kestrune/app/ApplicationShortcuts.h"
#include "Kestrune/app/qt/QtAlerts.h"
#include "Kestrune/app/qt/QtStatusItemIcon.h"
#include "Kestrune/app/views/KestruneRootView.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingTranscriptEditor.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace {

// The settings window's frame and smallest size, in points.
constexpr int kSettingsWindowWidth = 1067;
constexpr int kSettingsWindowHeight = 760;

// Where the settings window keeps its frame: "<x> <y> <width> <height>" in points.
constexpr std::string_view kSettingsWindowFrameKey = "NSWindow Frame KestruneSettings";

std::optional<QRect> storedFrame(const lumaro::platform::UserDefaults& defaults) {
  const auto text = defaults.string(kSettingsWindowFrameKey);
  if (!text) {
    return std::nullopt;
  }
  const QStringList parts = QString::fromStdString(*text).split(' ', Qt::SkipEmptyParts);
  if (parts.size() != 4) {
    return std::nullopt;
  }
  int values[4];
  for (int index = 0; index < 4; ++index) {
    bool ok = false;
    values[index] = parts[index].toInt(&ok);
    if (!ok) {
      return std::nullopt;
    }
  }
  return QRect(values[0], values[1], values[2], values[3]);
}

// The keys the application's own shortcuts take: their menu entries only show them.
bool isMonitoredKey(const KeyEquivalent& key) {
  return !key.shift && !key.option && key.key.size() == 1 &&
         (key.key == "q" || key.key == "w" || key.key == "f" ||
          (key.key[0] >= '1' && key.key[0] <= '9'));
}

QKeySequence keySequence(const KeyEquivalent& key) {
  QString text;
  if (key.shift) {
    text += "Shift+";
  }
  if (key.option) {
    text += "Alt+";
  }
  return QKeySequence(text + "Ctrl+" + QString::fromStdString(key.key).toUpper());
}

// What the shortcuts read of a key press: Ctrl is the primary modifier, Meta the one beside it.
ShortcutKeyPress shortcutKeyPress(const QKeyEvent& event) {
  const auto modifiers = event.modifiers();
  ShortcutKeyPress press{.shift = modifiers.testFlag(Qt::ShiftModifier),
                         .control = modifiers.testFlag(Qt::MetaModifier),
                         .option = modifiers.testFlag(Qt::AltModifier),
                         .command = modifiers.testFlag(Qt::ControlModifier)};
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    press.charactersIgnoringModifiers = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    press.charactersIgnoringModifiers = std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  }
  return press;
}

const char* editSlot(MenuAction action) {
  switch (action) {
    case MenuAction::undo:
      return "undo";
    case MenuAction::redo:
      return "redo";
    case MenuAction::cut:
      return "cut";
    case MenuAction::copy:
      return "copy";
    case MenuAction::paste:
      return "paste";
    case MenuAction::selectAll:
      return "selectAll";
    default:
      return nullptr;
  }
}

}  // namespace

// The application-wide key filter that hands key presses to the shell's shortcuts.
class QtShellSurfaces::KeyMonitor final : public QObject {
 public:
  explicit KeyMonitor(ShellEvents& events) : events_(events) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      return events_.handleKeyPress(shortcutKeyPress(static_cast<QKeyEvent&>(*event)));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  ShellEvents& events_;
};

// The settings window: closing hides it (it is kept for the next show) and tells the shell;
// its frame is kept in the defaults as it moves and changes size.
class QtShellSurfaces::SettingsWindow final : public QMainWindow {
 public:
  SettingsWindow(ShellEvents& events, lumaro::platform::UserDefaults& defaults)
      : events_(events), defaults_(defaults) {}

 protected:
  void moveEvent(QMoveEvent* event) override {
    QMainWindow::moveEvent(event);
    storeFrame();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    storeFrame();
  }
  void closeEvent(QCloseEvent* event) override {
    events_.settingsWindowWillClose();
    event->accept();
  }
  void changeEvent(QEvent* event) override {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
      const bool minimized = isMinimized();
      if (std::exchange(minimized_, minimized) != minimized) {
        events_.settingsWindowMiniaturizedChanged(minimized);
      }
    }
  }

 private:
  void storeFrame() {
    if (!isVisible()) {
      return;
    }
    const QRect frame = geometry();
    defaults_.set(kSettingsWindowFrameKey, lumaro::platform::PropertyList(QString("%1 %2 %3 %4")
                                                                              .arg(frame.x())
                                                                              .arg(frame.y())
                                                                              .arg(frame.width())
                                                                              .arg(frame.height())
                                                                              .toStdString()));
  }

  ShellEvents& events_;
  lumaro::platform::UserDefaults& defaults_;
  bool minimized_ = false;
};

QtShellSurfaces::QtShellSurfaces(std::optional<std::filesystem::path> resourceFolder)
    : resourceFolder_(std::move(resourceFolder)), context_(std::make_unique<QObject>()) {}

QtShellSurfaces::~QtShellSurfaces() {
  setShortcutMonitorInstalled(false);
  delete tray_;
  delete statusMenu_;
  delete window_;
}

lumaro::platform::ApplicationActivationPolicy QtShellSurfaces::activationPolicy() const {
  return policy_;
}

bool QtShellSurfaces::setActivationPolicy(lumaro::platform::ApplicationActivationPolicy policy) {
  policy_ = policy;
  return true;
}

void QtShellSurfaces::applyApplicationIcon(const AppIconIdentifier& identifier,
                                           std::string_view source) {
  if (!appIcons_) {
    appIcons_ = makeAppIconController(resourceFolder_.value_or(std::filesystem::path()));
  }
  appIcons_->apply(identifier, source);
}

void QtShellSurfaces::activateApplication() {
  if (QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : window_) {
    window->raise();
    window->activateWindow();
  }
}

// ---- The status item ----

void QtShellSurfaces::createStatusItem() {
  tray_ = new QSystemTrayIcon();
  QObject::connect(tray_, &QSystemTrayIcon::activated, context_.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Context) {
                       pendingOpenSource_ = StatusMenuOpenSource::rightClick;
                     } else if (reason == QSystemTrayIcon::Trigger) {
                       pendingOpenSource_ = StatusMenuOpenSource::leftClick;
                       if (statusMenu_) {
                         statusMenu_->popup(QCursor::pos());
                       }
                     }
                   });
  if (statusMenu_) {
    tray_->setContextMenu(statusMenu_);
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_->show();
  }
}

void QtShellSurfaces::removeStatusItem() {
  delete std::exchange(tray_, nullptr);
  delete std::exchange(statusMenu_, nullptr);
  presentation_.reset();
  alpha_ = 1.0;
}

QImage QtShellSurfaces::statusItemImage(double devicePixelRatio) const {
  if (!presentation_) {
    return {};
  }
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  return statusItemIcon(*presentation_, resourceFolder_, alpha_, text, devicePixelRatio)
      .value_or(QImage());
}

void QtShellSurfaces::redrawStatusItem() {
  if (!tray_ || !presentation_) {
    return;
  }
  QIcon icon;
  for (const double ratio : {1.0, 2.0}) {
    const QImage image = statusItemImage(ratio);
    if (!image.isNull()) {
      icon.addPixmap(QPixmap::fromImage(image));
    }
  }
  tray_->setIcon(icon);
  tray_->setToolTip(QString::fromStdString(description_));
}

bool QtShellSurfaces::drawStatusItem(StatusItemPresentation presentation,
                                     const std::string& description) {
  presentation_ = presentation;
  description_ = description;
  redrawStatusItem();
  return !statusItemImage(1.0).isNull();
}

void QtShellSurfaces::setStatusItemAlpha(double alpha) {
  if (alpha_ != alpha) {
    alpha_ = alpha;
    redrawStatusItem();
  }
}

void QtShellSurfaces::setStatusMenu(const std::vector<MenuEntry>& entries, std::uint64_t menuID) {
  if (!statusMenu_) {
    statusMenu_ = new QMenu();
    QObject::connect(statusMenu_, &QMenu::aboutToShow, context_.get(), [this] {
      if (events_) {
        events_->statusMenuWillOpen(statusMenuID_,
                                    std::exchange(pendingOpenSource_, StatusMenuOpenSource::other));
      }
    });
    QObject::connect(statusMenu_, &QMenu::aboutToHide, context_.get(), [this] {
      if (events_) {
        events_->statusMenuDidClose(statusMenuID_);
      }
    });
    if (tray_) {
      tray_->setContextMenu(statusMenu_);
    }
  }
  statusMenuID_ = menuID;
  fillMenu(statusMenu_, entries);
}

void QtShellSurfaces::fillMenu(QMenu* menu, const std::vector<MenuEntry>& entries) {
  menu->clear();
  for (const auto& entry : entries) {
    if (entry.separator) {
      menu->addSeparator();
      continue;
    }
    if (!entry.submenu.empty()) {
      auto* submenu = menu->addMenu(QString::fromStdString(entry.title));
      fillMenu(submenu, entry.submenu);
      continue;
    }
    auto* action = menu->addAction(QString::fromStdString(entry.title));
    action->setEnabled(entry.enabled);
    action->setVisible(!entry.hidden);
    action->setToolTip(QString::fromStdString(entry.toolTip));
    if (entry.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (entry.emphasized) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
    if (entry.keyEquivalent) {
      action->setShortcut(keySequence(*entry.keyEquivalent));
      // The keys the shortcut monitor takes, and the edit commands the focused control
      // handles itself, are only shown here.
      const bool shownOnly = isMonitoredKey(*entry.keyEquivalent) || editSlot(entry.action);
      action->setShortcutContext(shownOnly ? Qt::WidgetShortcut : Qt::ApplicationShortcut);
    }
    if (entry.action == MenuAction::focusSearchField) {
      findAction_ = action;
      action->setEnabled(findEnabled_);
    }
    if (entry.action != MenuAction::none) {
      QObject::connect(action, &QAction::triggered, context_.get(),
                       [this, action = entry.action, object = entry.representedObject] {
                         if (events_) {
                           events_->performMenuAction(action, object);
                         }
                       });
    }
  }
}

// ---- The application menu ----

void QtShellSurfaces::setApplicationMenu(const std::vector<MenuDescription>& menus) {
  pendingMenus_ = menus;
  if (!window_) {
    return;
  }
  QMenuBar* bar = window_->menuBar();
  bar->clear();
  findAction_ = nullptr;
  for (std::size_t index = 0; index < menus.size(); ++index) {
    QMenu* menu = bar->addMenu(QString::fromStdString(menus[index].title));
    fillMenu(menu, menus[index].entries);
    if (index == kGoMenuIndex) {
      goMenu_ = menu;
      QObject::connect(menu, &QMenu::aboutToShow, context_.get(), [this] {
        if (events_) {
          events_->goMenuWillOpen();
        }
      });
    } else {
      QObject::connect(menu, &QMenu::aboutToShow, context_.get(), [this] {
        if (events_) {
          events_->applicationMenuWillOpen();
        }
      });
    }
  }
}

void QtShellSurfaces::setGoMenu(const std::vector<MenuEntry>& entries) {
  if (goMenu_) {
    fillMenu(goMenu_, entries);
  }
}

void QtShellSurfaces::setFindEnabled(bool enabled) {
  findEnabled_ = enabled;
  if (findAction_) {
    findAction_->setEnabled(enabled);
  }
}

void QtShellSurfaces::setShortcutMonitorInstalled(bool installed) {
  if (installed && !keyMonitor_ && events_) {
    keyMonitor_ = std::make_unique<KeyMonitor>(*events_);
    qApp->installEventFilter(keyMonitor_.get());
  } else if (!installed && keyMonitor_) {
    qApp->removeEventFilter(keyMonitor_.get());
    keyMonitor_.reset();
  }
}

// ---- The settings window ----

bool QtShellSurfaces::showSettingsWindow(const SettingsWindowContents& contents) {
  if (!events_) {
    return false;
  }
  if (!window_) {
    window_ = new SettingsWindow(*events_, contents.defaults);
    window_->setObjectName("KestruneSettings");
    window_->setMinimumSize(kSettingsWindowWidth, kSettingsWindowHeight);
    // The kept frame gives the size; the window is centred last, whatever it kept.
    const auto kept = storedFrame(contents.defaults);
    window_->resize(kept ? kept->size().expandedTo(window_->minimumSize())
                         : QSize(kSettingsWindowWidth, kSettingsWindowHeight));
    if (!appIcons_) {
      appIcons_ = makeAppIconController(resourceFolder_.value_or(std::filesystem::path()));
    }
    // The onboarding page reads its controller and the stores through an adapter.
    auto makeOnboardingPage = [&settings = contents.settings, &localization = contents.localization,
                               make = contents.makeOnboardingController] {
      return std::make_unique<OnboardingPageAdapter>(make(), settings, localization);
    };
    window_->setCentralWidget(new KestruneRootView(
        contents.settings.onboarding(), contents.notices, contents.localization,
        contents.preferredLanguageTexts,
        [&events = *events_] { events.coordinatorStartRequested(); }, std::move(makeOnboardingPage),
        contents.makeSettingsView, appIcons_->catalog(), contents.initialSection, window_));
    if (!pendingMenus_.empty()) {
      setApplicationMenu(pendingMenus_);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      window_->move(area.center() - window_->rect().center());
    }
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return true;
}

bool QtShellSurfaces::isSettingsWindowKey() const {
  return window_ && window_->isActiveWindow();
}

bool QtShellSurfaces::isTranscriptEditorHandlingKeyboardKey() const {
  return OnboardingTranscriptEditor::isHandlingHardwareKeyPress();
}

void QtShellSurfaces::releaseWindowContents() {
  if (window_) {
    if (auto* root = dynamic_cast<KestruneRootView*>(window_->centralWidget())) {
      root->releaseContents();
    }
  }
}

void QtShellSurfaces::setSettingsWindowTitle(const std::string& title) {
  if (window_) {
    window_->setWindowTitle(QString::fromStdString(title));
  }
}

void QtShellSurfaces::closeKeyWindow() {
  if (QWidget* window = QApplication::activeWindow()) {
    window->close();
  }
}

void QtShellSurfaces::minimizeKeyWindow() {
  if (QWidget* window = QApplication::activeWindow()) {
    window->showMinimized();
  }
}

void QtShellSurfaces::hideApplicationWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->isWindow() && !qobject_cast<QMenu*>(window)) {
      hiddenWindows_.emplace_back(window);
      window->hide();
    }
  }
}

void QtShellSurfaces::showHiddenApplicationWindows() {
  for (const auto& window : std::exchange(hiddenWindows_, {})) {
    if (window) {
      window->show();
    }
  }
}

void QtShellSurfaces::performEditAction(MenuAction action) {
  QWidget* focus = QApplication::focusWidget();
  if (const char* slot = editSlot(action); focus && slot) {
    QMetaObject::invokeMethod(focus, slot);
  }
}

void QtShellSurfaces::beginSettingsWindowSheet(const lumaro::platform::AlertContent& alert) {
  if (!events_) {
    return;
  }
  if (!window_) {
    events_->settingsWindowSheetEnded(std::nullopt);
    return;
  }
  auto* box = new QMessageBox(window_);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  setPlainAlertTexts(*box, alert);
  auto buttons = std::make_shared<std::vector<QPushButton*>>();
  for (const auto& title : alert.buttons) {
    buttons->push_back(box->addButton(QString::fromStdString(title), QMessageBox::ActionRole));
  }
  if (!buttons->empty()) {
    box->setDefaultButton(buttons->front());
  }
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, context_.get(), [this, box, buttons](int) {
    std::optional<std::size_t> chosen;
    for (std::size_t index = 0; index < buttons->size(); ++index) {
      if (box->clickedButton() == (*buttons)[index]) {
        chosen = index;
      }
    }
    if (events_) {
      events_->settingsWindowSheetEnded(chosen);
    }
  });
  box->open();
}

void QtShellSurfaces::runAlert(const lumaro::platform::AlertContent& alert) {
  QMessageBox box(window_);
  setPlainAlertTexts(box, alert);
  for (const auto& title : alert.buttons) {
    box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole);
  }
  box.exec();
}

void QtShellSurfaces::openURL(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void QtShellSurfaces::openFolder(const std::filesystem::path& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace kestrune
