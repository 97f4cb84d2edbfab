// The short warning shown when a configured button action could not be carried out. Its texts
// follow the system's preferred languages, like every in-app notice's.

#include <string>
#include <utility>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {
namespace {

constexpr double kButtonActionFailureNoticeSeconds = 4.0;

}  // namespace

void BridgeAppModel::presentButtonActionFailureNotice() {
  // Shown on a later turn of the main queue: the caller never waits for the notice, and a
  // notice centre observer never runs inside a button callback.
  mainQueue_.post([this, alive = lifetime_.watch()] {
    if (!alive) {
      return;
    }
    const TextLookup& texts = dependencies_.preferredLanguageTexts;
    Notice notice;
    notice.id = lumaro::platform::randomUuid(dependencies_.random);
    notice.tier = NoticeTier::warning;
    notice.title = texts.text("button_mapping.action_failed.title");
    notice.text = texts.text("button_mapping.action_failed.detail");
    notice.dismissal = Notice::Automatic{kButtonActionFailureNoticeSeconds};
    notice.position = NoticePosition::bottom;
    // No seen-once key: shown every time an action fails.
    notice.dismissible = true;
    dependencies_.notices.show(std::move(notice));
  });
}

}  // namespace kestrune
