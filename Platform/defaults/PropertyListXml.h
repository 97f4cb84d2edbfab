#pragma once

// The property-list file forms, read and written through libplist: the XML form (the
// "-//Apple//DTD PLIST 1.0//EN" document type) and the binary form ("bplist00"). Dates are kept
// to the whole second, which is all the XML form holds; texts end at their first NUL character.

#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

enum class PropertyListReadError {
  malformed,    // not a well-formed property list of the form read
  unsupported,  // holds a kind of value a property list in this system never holds
  tooDeep,      // nested deeper than kMaxPropertyListDepth
  tooLarge,     // a binary list whose shared values would expand past the list's own size
};

constexpr int kMaxPropertyListDepth = 128;

Expected<PropertyList, PropertyListReadError> parsePropertyListXml(
    std::span<const std::uint8_t> bytes);

Bytes propertyListXml(const PropertyList& value);

// Reads a property list in either form, told apart by its first bytes.
Expected<PropertyList, PropertyListReadError> parsePropertyList(
    std::span<const std::uint8_t> bytes);

// The binary form (format version 1.0).
Bytes propertyListBinary(const PropertyList& value);

}  // namespace lumaro::platform
