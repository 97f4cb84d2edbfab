#include "Kestrune/app/ScreenshotSuite.h"

#include <utility>

#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

std::unique_ptr<ScreenshotSuite> ScreenshotSuite::make(
    const lumaro::platform::UserDefaults& standard, std::string_view prefix,
    lumaro::platform::RandomSource& random,
    std::optional<std::filesystem::path> preferencesFolder) {
  const std::string name = std::string(prefix) + lumaro::platform::randomUuid(random).uuidString();
  auto defaults = standard.makeSuite(name);
  if (!defaults) {
    return nullptr;
  }
  return std::unique_ptr<ScreenshotSuite>(
      new ScreenshotSuite(std::move(defaults), std::move(preferencesFolder)));
}

ScreenshotSuite::ScreenshotSuite(std::unique_ptr<lumaro::platform::UserDefaults> defaults,
                                 std::optional<std::filesystem::path> preferencesFolder)
    : defaults_(std::move(defaults)), preferencesFolder_(std::move(preferencesFolder)) {}

ScreenshotSuite::~ScreenshotSuite() {
  dispose();
}

const std::string& ScreenshotSuite::name() const {
  return defaults_->domainName();
}

void ScreenshotSuite::dispose() {
  if (std::exchange(disposed_, true)) {
    return;
  }
  const std::string& suite = name();
  defaults_->removePersistentDomain(suite);
  // Whatever the storage did with the removal, the file goes next.
  (void)defaults_->synchronize();
  TemporaryUserDefaults::removeSuite(preferencesFolder_, suite);
}

}  // namespace kestrune
