#include "Platform/bundle/ResourceBundle.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "Foundation/files/Files.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

namespace fs = std::filesystem;

namespace {

using StringTable = std::map<std::string, std::string, std::less<>>;

bool isFolder(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

StringTable readStringTable(const fs::path& file) {
  StringTable table;
  auto bytes = readFile(file);
  if (!bytes) {
    return table;
  }
  auto list = parsePropertyListXml(*bytes);
  if (!list) {
    return table;
  }
  if (const auto* dictionary = list->dictionaryIfAny()) {
    for (const auto& [key, value] : *dictionary) {
      if (value.isString()) {
        table.emplace(key, *value.asString());
      }
    }
  }
  return table;
}

std::string fileName(std::string_view name, std::string_view type) {
  std::string result(name);
  if (!type.empty()) {
    result += '.';
    result += type;
  }
  return result;
}

// A name that stays inside the folder it is looked up in.
bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

struct ResourceBundle::State {
  fs::path folder;
  std::map<std::string, StringTable, std::less<>> tables;
  std::map<fs::path, std::shared_ptr<State>> nested;
};

ResourceBundle::ResourceBundle() : state_(std::make_shared<State>()) {}

ResourceBundle::ResourceBundle(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::optional<ResourceBundle> ResourceBundle::open(const fs::path& folder) {
  if (!isFolder(folder)) {
    return std::nullopt;
  }
  auto state = std::make_shared<State>();
  state->folder = folder;
  return ResourceBundle(std::move(state));
}

const fs::path& ResourceBundle::folder() const {
  return state_->folder;
}

std::vector<std::string> ResourceBundle::localizations() const {
  std::vector<std::string> names;
  if (!isFolder(state_->folder)) {
    return names;
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(state_->folder, error)) {
    std::error_code kindError;
    if (entry.path().extension() == ".lproj" && entry.is_directory(kindError)) {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> ResourceBundle::pathForResource(
    std::string_view name, std::string_view type,
    std::optional<std::string_view> localization) const {
  if (state_->folder.empty() || !isPlainName(fileName(name, type))) {
    return std::nullopt;
  }
  fs::path folder = state_->folder;
  if (localization) {
    if (!isPlainName(*localization)) {
      return std::nullopt;
    }
    folder /= fileName(*localization, "lproj");
  }
  fs::path path = folder / fileName(name, type);
  std::error_code error;
  if (!fs::exists(path, error)) {
    return std::nullopt;
  }
  return path;
}

std::optional<ResourceBundle> ResourceBundle::openBundle(const fs::path& folder) const {
  fs::path key = folder.lexically_normal();
  if (auto found = state_->nested.find(key); found != state_->nested.end()) {
    return ResourceBundle(found->second);
  }
  auto bundle = open(folder);
  if (bundle) {
    state_->nested.emplace(std::move(key), bundle->state_);
  }
  return bundle;
}

std::string ResourceBundle::localizedString(std::string_view key,
                                            std::optional<std::string_view> value,
                                            std::string_view table) const {
  auto loaded = state_->tables.find(table);
  if (loaded == state_->tables.end()) {
    StringTable texts;
    if (isPlainName(table) && !state_->folder.empty()) {
      texts = readStringTable(state_->folder / fileName(table, "strings"));
    }
    loaded = state_->tables.emplace(std::string(table), std::move(texts)).first;
  }
  if (auto found = loaded->second.find(key); found != loaded->second.end()) {
    return found->second;
  }
  if (value && !value->empty()) {
    return std::string(*value);
  }
  return std::string(key);
}

}  // namespace lumaro::platform
