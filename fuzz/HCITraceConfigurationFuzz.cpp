// Fuzzes the live-button trace transforms over arbitrary preference bytes: what installs reads
// back with the live trace, its undo gives the original trace value back, and every write an
// undo asks for is a property list.

#include <cstdint>
#include <cstdlib>

#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
#include "Platform/defaults/PropertyListXml.h"
#include "fuzz/FuzzTarget.h"

namespace {

using lumaro::Bytes;
using lumaro::hci::AppleRemoteHCIRestoreAction;
using lumaro::hci::RestoreWrite;
using lumaro::platform::PropertyList;

const PropertyList* traceValueOf(const PropertyList& preferences) {
  const auto* dictionary = preferences.dictionaryIfAny();
  if (dictionary == nullptr) {
    return nullptr;
  }
  auto found = dictionary->find("HCITraces");
  return found != dictionary->end() ? &found->second : nullptr;
}

// A write's bytes must be a dictionary; returns it, or stops the run.
PropertyList writtenDictionary(const AppleRemoteHCIRestoreAction& action) {
  const auto* write = std::get_if<RestoreWrite>(&action);
  if (write == nullptr) {
    return PropertyList();
  }
  auto parsed = lumaro::platform::parsePropertyList(write->data);
  if (!parsed || !parsed->isDictionary()) {
    std::abort();
  }
  return std::move(*parsed);
}

}  // namespace

LUMARO_FUZZ_TARGET(hci_trace_configuration)(const std::uint8_t* data, std::size_t size) {
  using Configuration = lumaro::hci::AppleRemoteHCITraceConfiguration;
  const Bytes input(data, data + size);
  if (auto undo = Configuration::restoreLiveButtonAction(false, std::nullopt, input)) {
    (void)writtenDictionary(*undo);
  }
  auto installed = Configuration::liveButtonPreferencesData(input);
  if (!installed) {
    return 0;
  }
  auto original = lumaro::platform::parsePropertyList(input);
  auto live = lumaro::platform::parsePropertyList(*installed);
  if (!original || !live || traceValueOf(*live) == nullptr) {
    std::abort();
  }
  auto undo = Configuration::restoreLiveButtonAction(true, input, *installed);
  if (!undo || !std::holds_alternative<RestoreWrite>(*undo)) {
    std::abort();  // what the lease installed is always undone by a write
  }
  PropertyList restored = writtenDictionary(*undo);
  const PropertyList* before = traceValueOf(*original);
  const PropertyList* after = traceValueOf(restored);
  // Compared as written, where a NaN equals itself.
  if ((before == nullptr) != (after == nullptr) ||
      (before != nullptr && lumaro::platform::propertyListBinary(*before) !=
                                lumaro::platform::propertyListBinary(*after))) {
    std::abort();
  }
  return 0;
}
