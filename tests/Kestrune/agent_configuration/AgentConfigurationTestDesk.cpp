#include "tests/Kestrune/agent_configuration/AgentConfigurationTestDesk.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "Platform/defaults/UserDefaults.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {

void PrintTo(const AgentConfigurationResult& result, std::ostream* out) {
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : std::string("none");
  };
  const auto list = [](const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) {
      joined += (joined.empty() ? "" : ", ") + text;
    }
    return "[" + joined + "]";
  };
  *out << lumaro::toRaw(result.status) << " reason=" << optional(result.reason)
       << " source=" << optional(result.controlSource) << " tool=" << optional(result.voiceTool)
       << " gesture=" << optional(result.gesture) << " candidates=" << list(result.candidates)
       << " remaining=" << list(result.remaining);
}

}  // namespace kestrune

namespace kestrune::test {

namespace fs = std::filesystem;
using lumaro::platform::DefaultsError;
using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListDictionary;

std::optional<PropertyList> FaultyDefaultsBackend::value(std::string_view domain,
                                                         std::string_view key) {
  return inner_.value(domain, key);
}

void FaultyDefaultsBackend::setValue(std::string_view domain, std::string_view key,
                                     PropertyList value) {
  inner_.setValue(domain, key, std::move(value));
}

void FaultyDefaultsBackend::removeValue(std::string_view domain, std::string_view key) {
  inner_.removeValue(domain, key);
}

std::optional<PropertyListDictionary> FaultyDefaultsBackend::domain(std::string_view name) {
  return inner_.domain(name);
}

void FaultyDefaultsBackend::setDomain(std::string_view name, PropertyListDictionary values) {
  if (auto lost = lost_.find(name); lost != lost_.end()) {
    values.erase(lost->second);
  }
  inner_.setDomain(name, std::move(values));
}

void FaultyDefaultsBackend::removeDomain(std::string_view name) {
  inner_.removeDomain(name);
}

lumaro::Expected<void, DefaultsError> FaultyDefaultsBackend::synchronize(std::string_view name) {
  auto calls = synchronizeCalls_.find(name);
  if (calls == synchronizeCalls_.end()) {
    calls = synchronizeCalls_.emplace(std::string(name), 0).first;
  }
  const int call = ++calls->second;
  if (auto failing = failing_.find(name);
      failing != failing_.end() && failing->second.count(call)) {
    DefaultsError error;
    error.kind = lumaro::platform::DefaultsErrorKind::writeFailed;
    error.domain = name;
    return lumaro::unexpected(std::move(error));
  }
  return inner_.synchronize(name);
}

std::optional<DefaultsError> FaultyDefaultsBackend::loadError(std::string_view name) {
  return inner_.loadError(name);
}

AgentConfigurationDesk::AgentConfigurationDesk(lumaro::FileWriter* writer)
    : files(preferences, writer != nullptr ? *writer : atomicWriter,
            lumaro::platform::PlistFileDefaultsBackend::WriteBehind(queue),
            lumaro::platform::PlistFileDefaultsBackend::UnparsableFile::leaveInPlace) {}

AgentConfigurationContext AgentConfigurationDesk::context() {
  return AgentConfigurationContext{
      .defaults = defaults,
      .preferencesFolder = preferences,
      .applicationDomain = applicationDomain,
      .scrollRegionTargets = scrollRegions,
      .events = events,
      .random = random,
      .clock = queue.clock(),
      .workspace = workspace,
      .audioDevices = catalog,
      .voiceTools = voiceTools,
      .inputSources = switcher,
      .permissions = [this] { return permissions; },
  };
}

AgentConfigurationResult AgentConfigurationDesk::configure(
    AgentConfigurationCommand::Options options) {
  const auto fromHost = context();
  return AgentConfigurationCommand(fromHost).configure(options);
}

AgentConfigurationResult AgentConfigurationDesk::verify() {
  const auto fromHost = context();
  return AgentConfigurationCommand(fromHost).verify();
}

int AgentConfigurationDesk::run(const std::vector<std::string>& arguments) {
  const auto fromHost = context();
  const lumaro::FileDescriptor output(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return AgentConfigurationCommand(fromHost).run(arguments, output.get());
}

void AgentConfigurationDesk::storeDomain(const PropertyListDictionary& values) const {
  lumaro::AtomicFileWriter writer;
  lumaro::platform::PlistFileDefaultsBackend other(preferences, writer);
  other.setDomain(applicationDomain, values);
  (void)other.synchronize(applicationDomain);
}

PropertyListDictionary AgentConfigurationDesk::settingsDomain(
    const std::function<void(AppSettings&)>& edit) {
  SettingsDomain domain;
  auto settings = domain.load();
  edit(*settings);
  return domain.memory.domain(kApplicationDomain).value_or(PropertyListDictionary{});
}

std::optional<PropertyListDictionary> AgentConfigurationDesk::storedDomain() const {
  lumaro::AtomicFileWriter writer;
  lumaro::platform::PlistFileDefaultsBackend other(preferences, writer);
  return other.domain(applicationDomain);
}

fs::path AgentConfigurationDesk::domainFile() const {
  return preferences / (applicationDomain + ".plist");
}

std::vector<std::string> AgentConfigurationDesk::preferenceFiles() const {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(preferences, missing)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

std::string AgentConfigurationDesk::plistlib(const std::vector<std::string>& keys) const {
  std::string command =
      "/usr/bin/python3 '" +
      (lumaro::test::sourceRoot() / "tests/Kestrune/agent_configuration/read_domain.py").string() +
      "' '" + domainFile().string() + "'";
  for (const auto& key : keys) {
    command += " '" + key + "'";
  }
  return lumaro::test::commandOutput(command + " 2>&1");
}

void AgentConfigurationDesk::keepDomainCopy() const {
  fs::copy_file(domainFile(), folder / "before.plist", fs::copy_options::overwrite_existing);
}

std::string AgentConfigurationDesk::cmpWithDomainCopy() const {
  return lumaro::test::commandOutput("cmp '" + (folder / "before.plist").string() + "' '" +
                                     domainFile().string() + "' 2>&1 && echo identical");
}

void AgentConfigurationDesk::settle() {
  queue.advance(lumaro::fromSeconds(1));
}

void AgentConfigurationDesk::addOutputDevice(const std::string& uid, const std::string& name) {
  lumaro::platform::SimAudioDevice device;
  device.uid = uid;
  device.name = name;
  device.output.streams = {2};
  audio.addDevice(device);
}

void AgentConfigurationDesk::installDoubao(bool current) {
  const auto source = inputSources.install(kDoubaoInputSource);
  if (current) {
    inputSources.makeCurrent(source);
  }
}

void AgentConfigurationDesk::installTypeless(bool running) {
  const fs::path location = "/Applications/Typeless.app";
  workspace.installApplication("now.typeless.desktop", location);
  workspace.placeApplicationBundle(location, "now.typeless.desktop");
  if (running) {
    lumaro::platform::RunningApplication typeless;
    typeless.processIdentifier = 4242;
    typeless.bundleIdentifier = "now.typeless.desktop";
    workspace.launchApplication(typeless);
  }
}

}  // namespace kestrune::test
