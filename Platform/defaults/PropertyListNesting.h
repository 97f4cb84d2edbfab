#pragma once

// Checks of a property list's bytes made before libplist reads them. libplist builds the whole
// tree before it can be looked at and frees it recursively, so a list nested a few hundred
// thousand levels deep would exhaust the stack; and it copies every value a binary list shares,
// so a few hundred bytes could expand into billions of values. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>

#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

// The XML form: tooDeep when elements nest more than kMaxPropertyListDepth + 2 deep (the list's
// values, the "plist" element around them and the innermost scalar), malformed for markup that
// libplist would not read either (an unterminated tag, comment or quote, a closing tag that
// closes another element). Tags, comments, character data, processing instructions and the
// document type are told apart by libplist's own rules, so nothing libplist nests is missed.
std::optional<PropertyListReadError> xmlPropertyListNestingError(
    std::span<const std::uint8_t> bytes);

// The binary form ("bplist00"): tooDeep when the values reachable from the top object nest more
// than kMaxPropertyListDepth deep, tooLarge when shared values would expand into more values
// than the list has bytes, malformed for a trailer, offset or reference outside the list or an
// object that contains itself.
std::optional<PropertyListReadError> binaryPropertyListNestingError(
    std::span<const std::uint8_t> bytes);

}  // namespace lumaro::platform
