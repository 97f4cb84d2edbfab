// The behaviour every user-defaults backend shares, run against each of them.

#include <gtest/gtest.h>

#include <memory>

#include "Foundation/files/Files.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

constexpr const char* kApplicationDomain = "com.fernwick.k4t4t";

struct InMemoryHost {
  InMemoryDefaultsBackend backend;
  DefaultsBackend& get() { return backend; }
};

struct PlistFileHost {
  test::TemporaryFolder folder;
  AtomicFileWriter writer;
  PlistFileDefaultsBackend backend{folder / "Preferences", writer};
  DefaultsBackend& get() { return backend; }
};

template <class Host>
class UserDefaultsContractTest : public ::testing::Test {
 protected:
  Host host;
  UserDefaults defaults{host.get(), kApplicationDomain};
};

using DefaultsHosts = ::testing::Types<InMemoryHost, PlistFileHost>;
TYPED_TEST_SUITE(UserDefaultsContractTest, DefaultsHosts);

TYPED_TEST(UserDefaultsContractTest, SetReadAndRemoveTypedValues) {
  auto& defaults = this->defaults;
  EXPECT_EQ(defaults.object("missing"), std::nullopt);
  EXPECT_FALSE(defaults.boolean("missing"));
  EXPECT_EQ(defaults.integer("missing"), 0);
  EXPECT_EQ(defaults.string("missing"), std::nullopt);

  defaults.set("volume", 42.5);
  defaults.set("name", "Living room");
  defaults.set("count", std::uint64_t{7});
  defaults.set("enabled", true);
  defaults.set("blob", Bytes{1, 2, 3});
  defaults.set("started", Date{1000});
  defaults.set("ids", std::vector<std::string>{"A", "B"});

  EXPECT_DOUBLE_EQ(defaults.real("volume"), 42.5);
  EXPECT_EQ(defaults.string("volume"), "42.5");
  EXPECT_EQ(defaults.string("name"), "Living room");
  EXPECT_EQ(defaults.data("name"), std::nullopt);
  EXPECT_EQ(defaults.unsignedInteger("count"), 7u);
  EXPECT_EQ(defaults.unsignedInteger("name"), std::nullopt);
  EXPECT_TRUE(defaults.boolean("enabled"));
  EXPECT_EQ(defaults.data("blob"), (Bytes{1, 2, 3}));
  EXPECT_EQ(defaults.date("started"), Date{1000});
  EXPECT_EQ(defaults.date("count"), std::nullopt);
  EXPECT_EQ(defaults.stringArray("ids"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(defaults.dictionaryRepresentation().size(), 7u);

  defaults.remove("name");
  EXPECT_EQ(defaults.object("name"), std::nullopt);
  EXPECT_TRUE(defaults.synchronize().has_value());
}

TYPED_TEST(UserDefaultsContractTest, SuitesAreSeparateDomainsAndReservedNamesAreRefused) {
  auto& defaults = this->defaults;
  for (const char* refused :
       {"", "NSGlobalDomain", kApplicationDomain, "..", ".", "a/b", "../escape"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(defaults.makeSuite(refused), nullptr);
  }
  auto suite = defaults.makeSuite("com.fernwick.k4t4t.agent-stage.1234");
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(suite->domainName(), "com.fernwick.k4t4t.agent-stage.1234");
  EXPECT_EQ(suite->makeSuite(kApplicationDomain), nullptr);

  defaults.set("key", "application");
  suite->set("key", "suite");
  EXPECT_EQ(defaults.string("key"), "application");
  EXPECT_EQ(suite->string("key"), "suite");
  EXPECT_EQ(defaults.persistentDomain(suite->domainName()),
            (PropertyListDictionary{{"key", PropertyList("suite")}}));
}

TYPED_TEST(UserDefaultsContractTest, WholeDomainsAreReadSetAndRemovedByName) {
  auto& defaults = this->defaults;
  auto suite = defaults.makeSuite("stage");
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(defaults.persistentDomain(kApplicationDomain), std::nullopt);
  EXPECT_EQ(suite->persistentDomain("stage"), std::nullopt);

  // An empty domain that was set exists.
  suite->setPersistentDomain({}, "stage");
  EXPECT_EQ(suite->persistentDomain("stage"), PropertyListDictionary{});

  defaults.set("old", 1);
  PropertyListDictionary staged{{"onboarding.agentConfigurationPending", PropertyList(true)},
                                {"voiceKeyMode", PropertyList("fn")}};
  suite->setPersistentDomain(staged, "stage");
  defaults.setPersistentDomain(*suite->persistentDomain("stage"), kApplicationDomain);
  EXPECT_EQ(defaults.persistentDomain(kApplicationDomain), staged);
  EXPECT_EQ(defaults.object("old"), std::nullopt);
  EXPECT_TRUE(defaults.boolean("onboarding.agentConfigurationPending"));

  suite->removePersistentDomain("stage");
  EXPECT_TRUE(suite->synchronize().has_value());
  EXPECT_EQ(suite->persistentDomain("stage"), std::nullopt);
  EXPECT_EQ(suite->object("voiceKeyMode"), std::nullopt);

  // Names that cannot name a domain read as absent and are never written.
  defaults.setPersistentDomain(staged, "../outside");
  EXPECT_EQ(defaults.persistentDomain("../outside"), std::nullopt);
}

TYPED_TEST(UserDefaultsContractTest, ADeferredValueIsAskedForOnlyWhenNeeded) {
  auto& defaults = this->defaults;
  auto& backend = this->host.get();
  int asked = 0;
  auto counter = [&asked](std::int64_t value) {
    return [&asked, value]() -> std::optional<PropertyList> {
      ++asked;
      return PropertyList(value);
    };
  };
  defaults.setDeferred("count", counter(1));
  defaults.setDeferred("count", counter(2));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(backend.value(kApplicationDomain, "count"), std::nullopt);
  // A read of the key stores the latest deferral, once.
  EXPECT_EQ(defaults.integer("count"), 2);
  EXPECT_EQ(defaults.integer("count"), 2);
  EXPECT_EQ(asked, 1);

  // Setting the key drops a deferral; removing it too.
  defaults.setDeferred("count", counter(3));
  defaults.set("count", std::int64_t{4});
  defaults.setDeferred("other", counter(5));
  defaults.remove("other");
  EXPECT_EQ(defaults.integer("count"), 4);
  EXPECT_EQ(defaults.object("other"), std::nullopt);
  EXPECT_EQ(asked, 1);

  // Synchronizing stores every deferral before the domain is written; an answer of nothing
  // leaves the key as it is.
  defaults.setDeferred("count", counter(6));
  defaults.setDeferred("kept", [] { return std::optional<PropertyList>(); });
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_FALSE(defaults.hasDeferredValues());
  EXPECT_EQ(backend.value(kApplicationDomain, "count"), PropertyList(std::int64_t{6}));
  EXPECT_EQ(backend.value(kApplicationDomain, "kept"), std::nullopt);

  // So does a read of the whole domain.
  defaults.setDeferred("count", counter(7));
  EXPECT_EQ(defaults.dictionaryRepresentation().at("count"), PropertyList(std::int64_t{7}));
  EXPECT_EQ(asked, 3);
}

TEST(InMemoryDefaultsBackendTest, SynchronizeFailsWhileToldTo) {
  InMemoryDefaultsBackend backend;
  UserDefaults defaults(backend, kApplicationDomain);
  backend.failSynchronize(DefaultsError{DefaultsErrorKind::writeFailed, {}, {}, {}});
  auto failed = defaults.synchronize();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().domain, kApplicationDomain);
  backend.failSynchronize(std::nullopt);
  EXPECT_TRUE(defaults.synchronize().has_value());
}

}  // namespace
}  // namespace lumaro::platform
