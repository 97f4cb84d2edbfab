#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"

#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"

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

void answerDeletionAlert(TranscriptHistorySectionModel& section,
                         TranscriptDeletionAlertAnswer answer) {
  std::optional<TranscriptDeletionRequest> request = section.deletionRequest.get();
  if (!request) {
    return;
  }
  if (answer == TranscriptDeletionAlertAnswer::confirm) {
    section.performDeletion(*request);
  }
  section.deletionRequest = std::nullopt;
}

// ---- The transcripts page ----

TranscriptsPageTexts transcriptsPageTexts(const LocalizationStore& texts) {
  return {.title = texts.text("statistics.transcripts.title"),
          .privacyNote = texts.text("statistics.transcripts.privacy"),
          .keepTranscriptsSwitch = texts.text("statistics.transcripts.enable"),
          .keepRecordingsSwitch = texts.text("statistics.transcripts.recording_enable")};
}

// ---- The history section ----

TranscriptHistorySectionLayout transcriptHistorySectionLayout(
    const TranscriptHistorySectionModel& section) {
  if (!section.hasHistory()) {
    return {};
  }
  return {.showsHistoryContent = true,
          .showsPlaybackBanner = section.playbackFailure().has_value(),
          .showsNoRecentPanel = section.dayGroups().empty()};
}

TranscriptHistoryEmptyState transcriptHistoryEmptyState(bool historyEnabled) {
  if (historyEnabled) {
    return {"text.bubble", "statistics.transcripts.empty"};
  }
  return {"text.bubble.fill", "statistics.transcripts.disabled"};
}

TranscriptHistoryHeader transcriptHistoryHeader(const TranscriptHistorySectionModel& section) {
  const LocalizationStore& texts = section.texts();
  TranscriptHistoryHeader header;
  header.deleteApplicationTitle = texts.text("statistics.transcripts.delete_application");
  if (const auto selected = section.selectedApplication()) {
    header.title = selected->name;
    header.countText = section.localizedEntryCount(selected->count);
    header.deleteApplication = TranscriptDeletionRequest{
        TranscriptDeletionRequest::Application{selected->id, selected->name}};
  } else {
    header.title = texts.text("statistics.transcripts.all_records");
    header.countText = section.localizedEntryCount(section.visibleTotalEntryCount());
  }
  return header;
}

// ---- The application switcher ----

TranscriptSwitcherToggle transcriptSwitcherToggle(bool isExpanded, const LocalizationStore& texts) {
  if (isExpanded) {
    return {texts.text("statistics.transcripts.collapse_applications"), "chevron.up"};
  }
  return {texts.text("statistics.transcripts.expand_applications"), "chevron.down"};
}

std::vector<TranscriptApplicationButton> transcriptApplicationButtons(
    const TranscriptHistorySectionModel& section) {
  const auto applications = section.applications();
  const auto active = section.activeApplicationKey();
  const int total = section.visibleTotalEntryCount();
  std::vector<TranscriptApplicationButton> buttons;
  buttons.reserve(applications.size() + 1);
  buttons.push_back({.applicationKey = std::nullopt,
                     .bundleIdentifier = {},
                     .name = section.texts().text("statistics.transcripts.all_applications"),
                     .countText = section.countText(total),
                     .accessibilityValue = section.localizedEntryCount(total),
                     .isSelected = !section.selectedApplicationKey.get().has_value()});
  for (const auto& application : applications) {
    buttons.push_back({.applicationKey = application.id,
                       .bundleIdentifier = application.bundleIdentifier,
                       .name = application.name,
                       .countText = section.countText(application.count),
                       .accessibilityValue = section.localizedEntryCount(application.count),
                       .isSelected = active == application.id});
  }
  return buttons;
}

void chooseApplication(TranscriptHistorySectionModel& section,
                       const TranscriptApplicationButton& button) {
  section.selectedApplicationKey = button.applicationKey;
}

std::optional<std::string> TranscriptSwitcherScroll::activeKeyChanged(
    const std::optional<std::string>& activeKey, bool stripShows) {
  if (activeKey == activeKey_) {
    return std::nullopt;
  }
  activeKey_ = activeKey;
  if (!stripShows || !activeKey) {
    return std::nullopt;
  }
  return activeKey;
}

}  // namespace kestrune
