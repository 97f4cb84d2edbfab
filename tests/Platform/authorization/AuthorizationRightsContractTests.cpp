// The behaviour every authorization rights backend shares, the simulated one's scripted
// failures, and the file one's checks of the file it trusts.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/defaults/PropertyListXml.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/HeldFolderAt.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

constexpr std::string_view kRight = "com.apple.PacketLogger.HCI";

PropertyListDictionary userRule() {
  return {{"class", "user"}, {"group", "admin"}, {"timeout", 0}};
}

struct SimRightsHost {
  SimAuthorizationRights rights;
  AuthorizationRights& get() { return rights; }
};

struct FileRightsHost {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  PlistFileAuthorizationRights rights{folder / "rights.plist", writer};
  AuthorizationRights& get() { return rights; }
};

template <class Host>
class AuthorizationRightsContractTest : public ::testing::Test {
 protected:
  Host host;
};

using AuthorizationRightsHosts = ::testing::Types<SimRightsHost, FileRightsHost>;
TYPED_TEST_SUITE(AuthorizationRightsContractTest, AuthorizationRightsHosts);

TYPED_TEST(AuthorizationRightsContractTest, SetsReadsAndRemovesARight) {
  AuthorizationRights& rights = this->host.get();
  EXPECT_EQ(rights.rightGet(kRight).status, kAuthorizationDenied);

  auto created = rights.create();
  ASSERT_EQ(created.status, kAuthorizationSuccess);
  ASSERT_TRUE(created.reference.has_value());
  EXPECT_EQ(rights.rightSet(*created.reference, kRight, userRule(), "Allow it."),
            kAuthorizationSuccess);
  auto lookup = rights.rightGet(kRight);
  EXPECT_EQ(lookup.status, kAuthorizationSuccess);
  PropertyListDictionary withPrompt = userRule();
  withPrompt.emplace("default-prompt", PropertyListDictionary{{"", "Allow it."}});
  EXPECT_EQ(lookup.definition, withPrompt);

  // Set again without a description, the definition stands as given.
  EXPECT_EQ(rights.rightSet(*created.reference, kRight, userRule(), std::nullopt),
            kAuthorizationSuccess);
  EXPECT_EQ(rights.rightGet(kRight).definition, userRule());

  EXPECT_EQ(rights.rightRemove(*created.reference, kRight), kAuthorizationSuccess);
  EXPECT_EQ(rights.rightGet(kRight).status, kAuthorizationDenied);
  EXPECT_EQ(rights.rightRemove(*created.reference, kRight), kAuthorizationDenied);

  // A freed reference changes nothing any more.
  rights.free(*created.reference);
  EXPECT_EQ(rights.rightSet(*created.reference, kRight, userRule(), std::nullopt),
            kAuthorizationInvalidReference);
  EXPECT_EQ(rights.rightGet(kRight).status, kAuthorizationDenied);
}

TYPED_TEST(AuthorizationRightsContractTest, ObtainsRightsByTheirRules) {
  AuthorizationRights& rights = this->host.get();
  auto reference = *rights.create().reference;
  const std::vector<AuthorizationItem> trace{{std::string(kRight), 0}};
  constexpr std::uint32_t kExtend = kAuthorizationFlagExtendRights;

  EXPECT_EQ(rights.copyRights(reference, trace, kExtend).status, kAuthorizationDenied);
  ASSERT_EQ(rights.rightSet(reference, kRight, userRule(), std::nullopt), kAuthorizationSuccess);
  // A rule that asks the user needs a dialog.
  EXPECT_EQ(rights.copyRights(reference, trace, kExtend).status,
            kAuthorizationInteractionNotAllowed);

  ASSERT_EQ(rights.rightSet(reference, kRight, {{"class", "allow"}}, std::nullopt),
            kAuthorizationSuccess);
  // Without extending, only rights already held count.
  EXPECT_EQ(rights.copyRights(reference, trace, 0).status, kAuthorizationDenied);
  auto copied = rights.copyRights(reference, trace, kExtend);
  EXPECT_EQ(copied.status, kAuthorizationSuccess);
  EXPECT_EQ(copied.authorizedRights, trace);
  EXPECT_EQ(rights.copyRights(reference, trace, 0).status, kAuthorizationSuccess);

  // The external form stands for the same reference, until it is freed.
  auto form = rights.makeExternalForm(reference);
  ASSERT_EQ(form.status, kAuthorizationSuccess);
  auto taken = rights.createFromExternalForm(form.bytes);
  EXPECT_EQ(taken.status, kAuthorizationSuccess);
  EXPECT_EQ(taken.reference, reference);
  EXPECT_EQ(rights.createFromExternalForm(std::span(form.bytes).first(31)).status,
            kAuthorizationInvalidReference);
  auto forged = form.bytes;
  forged[20] ^= 0xFF;
  EXPECT_EQ(rights.createFromExternalForm(forged).status, kAuthorizationInvalidReference);

  rights.free(reference);
  EXPECT_EQ(rights.createFromExternalForm(form.bytes).status, kAuthorizationInvalidReference);
  EXPECT_EQ(rights.makeExternalForm(reference).status, kAuthorizationInvalidReference);
  EXPECT_EQ(rights.copyRights(reference, trace, kExtend).status, kAuthorizationInvalidReference);
}

TEST(SimAuthorizationRightsTest, TheDialogApprovesCancelsOrRefuses) {
  struct Case {
    AuthorizationDialogAnswer answer;
    AuthorizationStatus status;
  };
  for (const Case& dialog : {Case{AuthorizationDialogAnswer::approve, kAuthorizationSuccess},
                             Case{AuthorizationDialogAnswer::cancel, kAuthorizationCanceled},
                             Case{AuthorizationDialogAnswer::refuse, kAuthorizationDenied}}) {
    SCOPED_TRACE(dialog.status);
    SimAuthorizationRights rights;
    rights.placeRight(std::string(kRight), userRule());
    rights.answerDialogs(dialog.answer);
    auto reference = *rights.create().reference;
    EXPECT_EQ(rights
                  .copyRights(reference, {{std::string(kRight), 0}},
                              kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights)
                  .status,
              dialog.status);
    EXPECT_EQ(rights.holds(reference, kRight), dialog.status == kAuthorizationSuccess);
  }
}

TEST(SimAuthorizationRightsTest, ScriptedFailuresAnswerOnceAndChangeNothing) {
  SimAuthorizationRights rights;
  rights.failNextCreate(kAuthorizationInternal);
  EXPECT_EQ(rights.create().status, kAuthorizationInternal);
  auto reference = *rights.create().reference;

  rights.failNextSet(-60001);
  EXPECT_EQ(rights.rightSet(reference, kRight, userRule(), std::nullopt), -60001);
  EXPECT_EQ(rights.right(kRight), std::nullopt);
  rights.placeRight(std::string(kRight), userRule());
  rights.failNextRemove(kAuthorizationInternal);
  EXPECT_EQ(rights.rightRemove(reference, kRight), kAuthorizationInternal);
  rights.failNextLookup(-60008);
  EXPECT_EQ(rights.rightGet(kRight).status, -60008);
  EXPECT_EQ(rights.rightGet(kRight).definition, userRule());
  EXPECT_EQ(rights.lookupCount(), 2);
  EXPECT_EQ(rights.liveReferenceCount(), 1u);
}

class PlistFileAuthorizationRightsTest : public ::testing::Test {
 protected:
  test::TemporaryFolder folder;
  std::filesystem::path file = folder / "rights.plist";
  AtomicFileWriter writer;

  void placeDatabase(mode_t mode) {
    Bytes bytes =
        propertyListBinary(PropertyList(PropertyListDictionary{{std::string(kRight), userRule()}}));
    ASSERT_TRUE(writeFileAtomically(file, bytes, mode));
  }
};

TEST_F(PlistFileAuthorizationRightsTest, KeepsRightsInOneOwnerOnlyBinaryFile) {
  PlistFileAuthorizationRights rights(file, writer);
  auto reference = *rights.create().reference;
  ASSERT_EQ(rights.rightSet(reference, kRight, userRule(), std::nullopt), kAuthorizationSuccess);
  rights.free(reference);

  struct stat status {};
  ASSERT_EQ(::lstat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  auto parsed = parsePropertyList(*readFile(file));
  EXPECT_EQ(parsed, PropertyList(PropertyListDictionary{{std::string(kRight), userRule()}}));
  PlistFileAuthorizationRights reader(file, writer);
  EXPECT_EQ(reader.rightGet(kRight).definition, userRule());
}

TEST_F(PlistFileAuthorizationRightsTest, DistrustedFilesFailEveryCall) {
  struct Case {
    const char* name;
    std::function<void()> place;
  };
  const Case cases[] = {
      {"group-writable", [&] { placeDatabase(0620); }},
      {"a link to a good file",
       [&] {
         auto target = folder / "elsewhere.plist";
         Bytes bytes = propertyListBinary(PropertyList(PropertyListDictionary{}));
         ASSERT_TRUE(writeFileAtomically(target, bytes, 0600));
         std::filesystem::create_symlink(target, file);
       }},
      {"owned by nobody",
       [&] {
         placeDatabase(0600);
         const passwd* nobody = ::getpwnam("nobody");
         ASSERT_NE(nobody, nullptr);
         ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
       }},
      {"not a property list", [&] { test::writeText(file, "rights"); }},
      {"a folder", [&] { std::filesystem::create_directory(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file);
    c.place();
    PlistFileAuthorizationRights rights(file, writer);
    EXPECT_EQ(rights.rightGet(kRight).status, kAuthorizationInternal);
    auto reference = *rights.create().reference;
    EXPECT_EQ(rights.rightRemove(reference, kRight), kAuthorizationInternal);
    EXPECT_EQ(rights.rightSet(reference, kRight, userRule(), std::nullopt), kAuthorizationInternal);
  }
}

TEST_F(PlistFileAuthorizationRightsTest, ThroughHeldFoldersTheFileStaysTheHeldOne) {
  // The folder moves aside and a link to another database's folder takes its place.
  placeDatabase(0600);
  const auto database = folder / "db";
  const auto other = folder / "other";
  std::filesystem::create_directories(database);
  std::filesystem::create_directories(other);
  std::filesystem::rename(file, database / "rights.plist");
  HeldFolders held = test::heldFolderAt(database);
  PlistFileAuthorizationRights rights(database / "rights.plist", held, held);
  std::filesystem::rename(database, folder / "moved");
  std::filesystem::create_directory_symlink(other, database);

  EXPECT_EQ(rights.rightGet(kRight).definition, userRule());
  auto reference = *rights.create().reference;
  ASSERT_EQ(rights.rightSet(reference, "com.example.added", userRule(), std::nullopt),
            kAuthorizationSuccess);
  rights.free(reference);
  EXPECT_EQ(parsePropertyList(*readFile(folder / "moved/rights.plist")),
            PropertyList(PropertyListDictionary{{std::string(kRight), userRule()},
                                                {"com.example.added", userRule()}}));
  EXPECT_TRUE(std::filesystem::is_empty(other));
}

TEST_F(PlistFileAuthorizationRightsTest, AFailedWriteIsAnInternalError) {
  test::FailingFileWriter failing;
  PlistFileAuthorizationRights rights(file, failing);
  auto reference = *rights.create().reference;
  EXPECT_EQ(rights.rightSet(reference, kRight, userRule(), std::nullopt), kAuthorizationInternal);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace lumaro::platform
