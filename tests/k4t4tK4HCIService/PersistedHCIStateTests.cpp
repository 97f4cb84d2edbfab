// The journal record's coding: each form it takes round-trips, and Python's plistlib reads it
// with its keys present or absent.

#include "k4t4tK4HCIService/PersistedHCIState.h"

#include <gtest/gtest.h>

#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace lumaro::hci {
namespace {

struct JournalForm {
  const char* name;
  PersistedHCIState state;
  // What plistlib reads: each key with its value's Python type and value.
  const char* plistlib;
};

const JournalForm kJournalForms[] = {
    {"taken, with the original file and right",
     {.active = true,
      .originalPlistPresent = true,
      .originalPlistData = Bytes{1, 2},
      .originalAuthorizationRightPresent = true,
      .originalAuthorizationRightData = Bytes{3}},
     "active bool True\noriginalAuthorizationRightData bytes b'\\x03'\n"
     "originalAuthorizationRightPresent bool True\noriginalPlistData bytes b'\\x01\\x02'\n"
     "originalPlistPresent bool True\n"},
    {"taken, with neither",
     {.active = true, .originalPlistPresent = false, .originalAuthorizationRightPresent = false},
     "active bool True\noriginalAuthorizationRightPresent bool False\n"
     "originalPlistPresent bool False\n"},
    {"sealed",
     {.active = true,
      .originalPlistPresent = false,
      .originalAuthorizationRightPresent = false,
      .authorizationRestored = true},
     "active bool True\nauthorizationRestored bool True\n"
     "originalAuthorizationRightPresent bool False\noriginalPlistPresent bool False\n"},
    {"restored", {}, "active bool False\noriginalPlistPresent bool False\n"},
};

TEST(PersistedHCIStateTest, EachJournalFormRoundTripsAndPlistlibReadsIt) {
  test::TemporaryFolder folder;
  for (const auto& form : kJournalForms) {
    SCOPED_TRACE(form.name);
    Bytes encoded = encodePersistedHCIState(form.state);
    EXPECT_EQ(decodePersistedHCIState(encoded), form.state);
    test::writeText(folder / "state.plist", std::string(encoded.begin(), encoded.end()));
    std::string output = test::commandOutput(
        "/usr/bin/python3 -c \"import plistlib, sys; d = plistlib.load(open(sys.argv[1], 'rb'), "
        "fmt=plistlib.FMT_BINARY); [print(k, type(d[k]).__name__, d[k]) for k in sorted(d)]\" '" +
        (folder / "state.plist").string() + "'");
    EXPECT_EQ(output, form.plistlib);
  }
}

}  // namespace
}  // namespace lumaro::hci
