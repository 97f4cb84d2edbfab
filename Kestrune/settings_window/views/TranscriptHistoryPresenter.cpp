#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"

#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"

namespace kestrune {

TranscriptDeletionAlertKeys deletionAlertKeys(const TranscriptDeletionRequest& request) {
  using Request = TranscriptDeletionRequest;
  struct Keys {
    TranscriptDeletionAlertKeys operator()(const Request::Record&) const {
      return {"statistics.transcripts.delete_record_confirm.title",
              "statistics.transcripts.delete_record_confirm.message"};
    }
    TranscriptDeletionAlertKeys operator()(const Request::Entry&) const {
      return {"statistics.transcripts.delete_entry_confirm.title",
              "statistics.transcripts.delete_entry_confirm.message"};
    }
    TranscriptDeletionAlertKeys operator()(const Request::Recording&) const {
      return {"statistics.transcripts.recording_delete_confirm.title",
              "statistics.transcripts.recording_delete_confirm.message"};
    }
    TranscriptDeletionAlertKeys operator()(const Request::Application&) const {
      return {"statistics.transcripts.delete_application_confirm.title",
              "statistics.transcripts.delete_application_confirm.message"};
    }
    TranscriptDeletionAlertKeys operator()(const Request::All&) const {
      return {"statistics.transcripts.delete_all_confirm.title",
              "statistics.transcripts.delete_all_confirm.message"};
    }
  };
  return std::visit(Keys{}, request.request);
}

TranscriptDeletionAlert deletionAlert(const TranscriptDeletionRequest& request,
                                      const LocalizationStore& texts) {
  const TranscriptDeletionAlertKeys keys = deletionAlertKeys(request);
  const auto* application = std::get_if<TranscriptDeletionRequest::Application>(&request.request);
  return {.title = texts.text(keys.title),
          .message = application ? texts.formatted(keys.message, {application->name})
                                 : texts.text(keys.message),
          .deleteButton = texts.text("common.action.delete"),
          .cancelButton = texts.text("common.action.cancel")};
}

}  // namespace kestrune
