#pragma once

// What the transcript history's confirmation alert says for each deletion: a title and a
// message by the kind of deletion (an application's message names it), a destructive delete
// button and a cancel button. Pure functions; main queue, like the text store it reads.

#include <string>
#include <string_view>

namespace kestrune {

class LocalizationStore;
struct TranscriptDeletionRequest;

struct TranscriptDeletionAlertKeys {
  std::string_view title;
  // For an application, a format with one text placeholder, the application's name.
  std::string_view message;
  friend bool operator==(const TranscriptDeletionAlertKeys&,
                         const TranscriptDeletionAlertKeys&) = default;
};

struct TranscriptDeletionAlert {
  std::string title;
  std::string message;
  // The destructive button, which carries out the deletion.
  std::string deleteButton;
  std::string cancelButton;
  friend bool operator==(const TranscriptDeletionAlert&, const TranscriptDeletionAlert&) = default;
};

TranscriptDeletionAlertKeys deletionAlertKeys(const TranscriptDeletionRequest& request);
TranscriptDeletionAlert deletionAlert(const TranscriptDeletionRequest& request,
                                      const LocalizationStore& texts);

}  // namespace kestrune
