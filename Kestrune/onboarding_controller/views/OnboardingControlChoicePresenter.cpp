#include "Kestrune/onboarding_controller/views/OnboardingControlChoicePresenter.h"

#include "Kestrune/onboarding/OnboardingPolicies.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

namespace {

OnboardingCardSurface cardSurface(bool selected, double unselectedFillOpacity) {
  if (selected) {
    return {ColorSpec::system(SystemColor::accent, 0.09),
            ColorSpec::system(SystemColor::accent, 0.65)};
  }
  return {ColorSpec::system(SystemColor::primary, unselectedFillOpacity),
          ColorSpec::system(SystemColor::primary, 0.08)};
}

std::string_view sourceSymbol(OnboardingControlSource source) {
  switch (source) {
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
      return "appletvremote.gen4.fill";
    case OnboardingControlSource::chromecastRemote:
      return "tv.and.hifispeaker.fill";
    case OnboardingControlSource::appleCompanion:
      return "iphone.and.arrow.forward";
    case OnboardingControlSource::webRemote:
      return "safari.fill";
    case OnboardingControlSource::unselected:
      return "circle";
  }
  return "circle";
}

std::string_view methodSymbol(OnboardingControlMethod method) {
  switch (method) {
    case OnboardingControlMethod::physicalRemote:
      return "appletvremote.gen4.fill";
    case OnboardingControlMethod::iPhoneApp:
      return "iphone";
    case OnboardingControlMethod::webRemote:
      return "safari.fill";
    case OnboardingControlMethod::unselected:
      return "circle";
  }
  return "circle";
}

}  // namespace

OnboardingSelectionMark selectionMark(bool selected) {
  if (selected) {
    return {"checkmark.circle.fill", ColorSpec::system(SystemColor::accent)};
  }
  return {"circle", ColorSpec::system(SystemColor::secondary)};
}

std::vector<OnboardingControlSourceCard> physicalControlSourceCards(
    const std::vector<OnboardingControlSource>& physical) {
  std::vector<OnboardingControlSourceCard> cards;
  for (const OnboardingControlSource source : physical) {
    if (source == OnboardingControlSource::siriRemote) {
      for (const OnboardingAppleRemoteGeneration generation : kOfferedAppleRemoteGenerations) {
        cards.push_back({source, generation, true});
      }
    } else {
      cards.push_back({source, std::nullopt, true});
    }
  }
  return cards;
}

std::vector<OnboardingControlSourceCard> alternativeControlSourceCards(
    const std::vector<OnboardingControlSource>& alternatives) {
  std::vector<OnboardingControlSourceCard> cards;
  for (const OnboardingControlSource source : alternatives) {
    cards.push_back({source, std::nullopt, false});
  }
  return cards;
}

double controlSourceGridRowSpacing(bool compact) {
  return compact ? 8 : 10;
}

OnboardingControlSourceCardLook controlSourceCardLook(const OnboardingControlSourceCard& card,
                                                      bool compact,
                                                      const OnboardingStoredControlSource& stored) {
  OnboardingControlSourceCardLook look;
  const std::string raw(lumaro::toRaw(card.source));
  look.identifier = "control-source." + raw;
  look.titleKey = titleKey(card.source);
  if (card.generation) {
    const std::string generation(lumaro::toRaw(*card.generation));
    look.identifier += "." + generation;
    look.titleKey = "onboarding.control_source.apple_remote." + generation + ".title";
  }
  look.detailKey = detailKey(card.source);
  if (card.source == OnboardingControlSource::xiaomiRemote) {
    look.badgeKey = kControlSourceRecommendedKey;
  }
  look.selected =
      stored.source == card.source && (card.source != OnboardingControlSource::siriRemote ||
                                       stored.appleGeneration == card.generation);
  look.mark = selectionMark(look.selected);
  look.surface = cardSurface(look.selected, card.emphasized ? 0.04 : 0.025);
  look.inset = compact ? 10 : 12;
  look.minimumHeight = !card.emphasized ? 72 : (compact ? 116 : 104);
  look.detailLineLimit = compact ? 2 : 3;
  return look;
}

std::optional<OnboardingCardPhoto> controlSourcePhoto(
    OnboardingControlSource source, bool emphasized,
    std::optional<XiaomiRemoteModel> selectedModel) {
  if (source != OnboardingControlSource::xiaomiRemote) {
    return std::nullopt;
  }
  const OnboardingRemotePhotoKind kind = OnboardingRemotePhotoKind::resolve(source, selectedModel);
  const auto* photo = std::get_if<OnboardingRemotePhotoKind::ResourcePhoto>(&kind.value);
  if (photo == nullptr) {
    return std::nullopt;
  }
  return OnboardingCardPhoto{photo->name, emphasized ? 42.0 : 30.0, emphasized ? 72.0 : 50.0};
}

OnboardingSymbolTile controlSourceSymbolTile(OnboardingControlSource source, bool emphasized) {
  return {sourceSymbol(source), emphasized ? 21.0 : 17.0, emphasized ? 40.0 : 34.0};
}

std::optional<OnboardingAlternativeSourcesRow> alternativeSourcesRow(std::size_t alternatives,
                                                                     bool expanded) {
  if (alternatives == 0) {
    return std::nullopt;
  }
  return OnboardingAlternativeSourcesRow{expanded ? "chevron.down" : "chevron.right",
                                         std::to_string(alternatives)};
}

OnboardingControlMethodCardLook controlMethodCardLook(OnboardingControlMethod method,
                                                      OnboardingControlMethod stored) {
  OnboardingControlMethodCardLook look;
  look.identifier = "control-method." + std::string(lumaro::toRaw(method));
  look.titleKey = titleKey(method);
  look.detailKey = detailKey(method);
  look.tile = {methodSymbol(method), 20, 38};
  if (method == OnboardingControlMethod::iPhoneApp) {
    look.badge = OnboardingMethodBadge{"onboarding.control_method.recommended", true};
  } else if (method == OnboardingControlMethod::webRemote) {
    look.badge = OnboardingMethodBadge{"onboarding.control_method.no_iphone", false};
  }
  look.selected = method == stored;
  look.mark = selectionMark(look.selected);
  look.surface = cardSurface(look.selected, 0.035);
  return look;
}

}  // namespace kestrune
