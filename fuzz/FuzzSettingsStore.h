#pragma once

// A settings store loaded once per process over an empty in-memory domain, for the fuzz targets
// whose inputs act on a store rather than load one. Loading the store is most of the work of a
// run, so it is not repeated per input; instead an input that wrote the domain has the store
// loaded afresh before the next input, so every input meets the store as a first load leaves it
// and a saved input fails alone as it failed in the run.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro::fuzz {

class FuzzSettingsStore {
 public:
  // Runs `prepare` on every freshly loaded store (its writes do not count as the input's).
  FuzzSettingsStore(platform::Workspace& workspace,
                    std::function<void(kestrune::AppSettings&)> prepare = {})
      : workspace_(workspace), prepare_(std::move(prepare)) {
    load();
  }

  kestrune::AppSettings& settings() { return *settings_; }

  // Ends an input: loads the store afresh when the input changed what it stores.
  void restoreAfterInput() {
    if (backend_->changes != 0) {
      load();
    }
  }

 private:
  // The domain in memory, counting the writes and removals that reach it.
  class CountingBackend final : public platform::DefaultsBackend {
   public:
    std::optional<platform::PropertyList> value(std::string_view domain,
                                                std::string_view key) override {
      return memory_.value(domain, key);
    }
    void setValue(std::string_view domain, std::string_view key,
                  platform::PropertyList value) override {
      ++changes;
      memory_.setValue(domain, key, std::move(value));
    }
    void removeValue(std::string_view domain, std::string_view key) override {
      ++changes;
      memory_.removeValue(domain, key);
    }
    std::optional<platform::PropertyListDictionary> domain(std::string_view name) override {
      return memory_.domain(name);
    }
    void setDomain(std::string_view name, platform::PropertyListDictionary values) override {
      ++changes;
      memory_.setDomain(name, std::move(values));
    }
    void removeDomain(std::string_view name) override {
      ++changes;
      memory_.removeDomain(name);
    }
    Expected<void, platform::DefaultsError> synchronize(std::string_view name) override {
      return memory_.synchronize(name);
    }
    std::optional<platform::DefaultsError> loadError(std::string_view name) override {
      return memory_.loadError(name);
    }

    int changes = 0;

   private:
    platform::InMemoryDefaultsBackend memory_;
  };

  class DiscardingEventSink final : public kestrune::PublicDiagnosticEventSink {
   public:
    void record(const kestrune::PublicDiagnosticEvent&) override {}
  };

  // The same bytes for every load, so that every load makes the same first profile.
  class FixedRandomSource final : public platform::RandomSource {
   public:
    void fill(std::span<std::uint8_t> out) override {
      for (auto& byte : out) {
        byte = 0x3C;
      }
    }
  };

  void load() {
    settings_.reset();
    defaults_.reset();
    scrollRegions_ = std::make_unique<kestrune::ScrollRegionTargetStore>();
    backend_ = std::make_unique<CountingBackend>();
    defaults_ = std::make_unique<platform::UserDefaults>(*backend_, "com.fernwick.k4t4t");
    settings_ = std::make_unique<kestrune::AppSettings>(kestrune::AppSettings::Services{
        *defaults_, *scrollRegions_, events_, random_, clock_, workspace_});
    if (prepare_) {
      prepare_(*settings_);
    }
    backend_->changes = 0;
  }

  platform::Workspace& workspace_;
  std::function<void(kestrune::AppSettings&)> prepare_;
  DiscardingEventSink events_;
  FixedRandomSource random_;
  VirtualClock clock_;
  std::unique_ptr<kestrune::ScrollRegionTargetStore> scrollRegions_;
  std::unique_ptr<CountingBackend> backend_;
  std::unique_ptr<platform::UserDefaults> defaults_;
  std::unique_ptr<kestrune::AppSettings> settings_;
};

}  // namespace lumaro::fuzz
