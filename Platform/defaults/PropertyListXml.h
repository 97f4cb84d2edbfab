#pragma once

// The XML property-list form (the "-//Apple//DTD PLIST 1.0//EN" document type), read and
// written through libplist. Dates are kept to the whole second, which is all the XML form
// holds; texts end at their first NUL character.

#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

enum class PropertyListReadError {
  malformed,    // not a well-formed XML property list
  unsupported,  // holds a kind of value a property list in this system never holds
  tooDeep,      // nested deeper than kMaxPropertyListDepth
};

constexpr int kMaxPropertyListDepth = 128;

Expected<PropertyList, PropertyListReadError> parsePropertyListXml(
    std::span<const std::uint8_t> bytes);

Bytes propertyListXml(const PropertyList& value);

}  // namespace lumaro::platform
