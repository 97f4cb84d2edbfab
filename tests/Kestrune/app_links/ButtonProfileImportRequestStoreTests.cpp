#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {

TEST(ButtonProfileImportRequestStoreTest, RecognisesProfileFilesByExtensionInAnyCase) {
  for (const char* url : {"/tmp/a.lumaro", "/tmp/X.LUMARO", "/tmp/two.dots.Lumaro",
                          "file:///home/me/My%20Remote.lumaro", "FILE:///a.lumaro"}) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(isButtonProfileFile(url));
  }
  for (const char* url :
       {"/tmp/a.lumaro.json", "/tmp/.lumaro", "/tmp/lumaro", "a.lumaro", "k4t4t://launch/a.lumaro",
        "https://example.com/a.lumaro", "file:///tmp/a.lumaro/", ""}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(isButtonProfileFile(url));
  }
}

TEST(ButtonProfileImportRequestStoreTest, NewerRequestReplacesThePendingOneWithTheNextNumber) {
  ButtonProfileImportRequestStore store;
  std::vector<std::optional<ButtonProfileImportRequest>> seen;
  auto subscription = store.pendingRequest.subscribe(
      [&seen](const std::optional<ButtonProfileImportRequest>& request) {
        seen.push_back(request);
      });
  EXPECT_EQ(store.request("/tmp/a.lumaro").operationID, 1u);
  EXPECT_EQ(store.request("file:///tmp/b%20c.lumaro").operationID, 2u);
  EXPECT_EQ(store.pendingRequest.get(),
            (ButtonProfileImportRequest{"file:///tmp/b%20c.lumaro", 2}));
  EXPECT_EQ(store.pendingRequest.get()->filePath(), "/tmp/b c.lumaro");
  // The settings window takes it; the numbers go on.
  store.pendingRequest = std::nullopt;
  EXPECT_EQ(store.request("/tmp/d.lumaro").operationID, 3u);
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.front(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
