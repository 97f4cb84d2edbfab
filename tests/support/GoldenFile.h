#pragma once

// Golden files: text a test produces, compared with a reviewed copy committed beside the test.
// With LUMARO_REGENERATE_GOLDEN set in the environment the test writes the file instead of
// comparing (the build target regenerate_golden_files runs every golden test so); the change is
// then reviewed in the diff like code.

#include <filesystem>
#include <string_view>

namespace lumaro::test {

// `relativePath` is relative to the source root
// ("tests/Kestrune/onboarding/StoredRawValues.golden").
void expectMatchesGoldenFile(const std::filesystem::path& relativePath, std::string_view actual);

}  // namespace lumaro::test
