#include "Kestrune/app/SettingsStorageNotices.h"

#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace {

using lumaro::platform::DefaultsErrorKind;
using lumaro::platform::DefaultsFailure;
using lumaro::platform::DefaultsOperation;

std::string reasonOf(DefaultsErrorKind kind) {
  switch (kind) {
    case DefaultsErrorKind::unreadableFile:
      return "unreadable_file";
    case DefaultsErrorKind::readFailed:
      return "read_failed";
    case DefaultsErrorKind::writeFailed:
      return "write_failed";
    case DefaultsErrorKind::lockFailed:
      return "lock_failed";
  }
  return "unknown";
}

// "SETTINGS STORAGE load_failed domain=<domain> reason=<kind>", then the kept-aside file's name
// or the failing operation's error domain and code.
std::string logLine(const DefaultsFailure& failure) {
  const auto& error = failure.error;
  std::string line =
      std::string("SETTINGS STORAGE ") +
      (failure.operation == DefaultsOperation::load ? "load_failed" : "save_failed") +
      " domain=" + logtext::stableToken(error.domain) + " reason=" + reasonOf(error.kind);
  if (!error.keptAsidePath.empty()) {
    line += " kept_aside=" + logtext::stableToken(error.keptAsidePath.filename().string());
  }
  if (error.failure) {
    line += " " + logtext::errorFields(*error.failure);
  }
  return line;
}

}  // namespace

SettingsStorageNotices::SettingsStorageNotices(Dependencies dependencies)
    : dependencies_(dependencies), scope_(dependencies.mainQueue) {
  if (auto loaded = dependencies_.defaults.loadError()) {
    failed(DefaultsFailure{DefaultsOperation::load, std::move(*loaded)});
  }
  failures_ = dependencies_.backend.observeFailures(
      [this](const DefaultsFailure& failure) { failed(failure); });
}

void SettingsStorageNotices::failed(const DefaultsFailure& failure) {
  lumaro::writeLog(logLine(failure));
  if (failure.valuesKept) {
    return;  // nothing was reset: the settings held here stay
  }
  const bool told = failure.operation == DefaultsOperation::load ? toldReset_ : toldSaveFailure_;
  if (told || failure.error.domain != dependencies_.defaults.domainName()) {
    return;
  }
  scope_.post([this, operation = failure.operation] { tell(operation); });
}

void SettingsStorageNotices::tell(DefaultsOperation operation) {
  bool& told = operation == DefaultsOperation::load ? toldReset_ : toldSaveFailure_;
  if (told) {
    return;
  }
  const std::string key = operation == DefaultsOperation::load ? "settings.storage.reset"
                                                               : "settings.storage.save_failed";
  const TextLookup& texts = dependencies_.texts;
  Notice notice;
  notice.id = lumaro::platform::randomUuid(dependencies_.random);
  // Changes that may be lost outrank settings that started over.
  notice.tier = operation == DefaultsOperation::load ? NoticeTier::warning : NoticeTier::error;
  notice.title = texts.text(key + ".title");
  notice.text = texts.text(key + ".detail");
  notice.dismissal = Notice::Manual{};
  notice.position = NoticePosition::top;
  notice.dismissible = true;
  const lumaro::Uuid id = notice.id;
  dependencies_.notices.show(std::move(notice));
  // A notice that lost to one already shown is offered again at the next failure.
  const auto& current = dependencies_.notices.current();
  told = current && current->id == id;
}

}  // namespace kestrune
