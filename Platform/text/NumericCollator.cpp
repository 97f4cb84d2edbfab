#include "Platform/text/NumericCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform::text {

struct NumericCollator::State {
  std::unique_ptr<icu::Collator> collator;
};

NumericCollator::NumericCollator(std::span<const std::string> preferredLanguages)
    : state_(std::make_unique<State>()) {
  icu::Locale locale = icu::Locale::getRoot();
  if (!preferredLanguages.empty()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale preferred = icu::Locale::forLanguageTag(preferredLanguages.front(), status);
    if (U_FAILURE(status) || preferred.isBogus() || preferred.getLanguage()[0] == '\0') {
      preferred = icu::Locale::createCanonical(preferredLanguages.front().c_str());
    }
    if (!preferred.isBogus()) {
      locale = preferred;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (collator && U_SUCCESS(status)) {
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
    state_->collator = std::move(collator);
  }
}

NumericCollator::~NumericCollator() = default;

std::strong_ordering NumericCollator::compare(std::string_view left, std::string_view right) const {
  if (state_->collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = state_->collator->compareUTF8(
        icu::StringPiece(left.data(), static_cast<std::int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<std::int32_t>(right.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) {
      return result == UCOL_LESS ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  // Texts that collate alike (or no collation data): byte order, which is code point order,
  // keeps the order total.
  return left <=> right;
}

}  // namespace lumaro::platform::text
