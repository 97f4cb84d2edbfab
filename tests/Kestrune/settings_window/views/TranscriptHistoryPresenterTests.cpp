#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using Request = TranscriptDeletionRequest;

std::vector<Request> everyKindOfRequest() {
  return {Request{Request::Record{}}, Request{Request::Entry{}}, Request{Request::Recording{}},
          Request{Request::Application{"notes", "Notes"}}, Request{Request::All{}}};
}

TEST(TranscriptHistoryPresenter, EachDeletionHasItsOwnTitleAndMessageInBothTables) {
  std::set<std::string_view> keys;
  for (const auto& request : everyKindOfRequest()) {
    const auto alertKeys = deletionAlertKeys(request);
    keys.insert(alertKeys.title);
    keys.insert(alertKeys.message);
  }
  EXPECT_EQ(keys.size(), 2 * everyKindOfRequest().size());
  for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
    const auto table =
        test::readStringTable(test::resourcesFolder() / language / "Localizable.strings");
    for (const auto key : keys) {
      EXPECT_TRUE(table.contains(std::string(key))) << language << ": " << key;
    }
  }
}

TEST(TranscriptHistoryPresenter, TheApplicationsAlertNamesIt) {
  test::SettingsDomain domain;
  const auto settings = domain.load();
  const LocalizationStore texts{
      *settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; }};
  const auto alert = deletionAlert(Request{Request::Application{"a b=c", "Notes 2"}}, texts);
  EXPECT_EQ(alert.title, texts.text("statistics.transcripts.delete_application_confirm.title"));
  EXPECT_EQ(
      alert.message,
      texts.formatted("statistics.transcripts.delete_application_confirm.message", {"Notes 2"}));
  EXPECT_NE(alert.message.find("Notes 2"), std::string::npos);
  EXPECT_EQ(alert.deleteButton, "Delete");
  EXPECT_EQ(alert.cancelButton, "Cancel");
  EXPECT_EQ(deletionAlert(Request{Request::All{}}, texts).message,
            texts.text("statistics.transcripts.delete_all_confirm.message"));
}

}  // namespace
}  // namespace kestrune
