#include "Kestrune/settings_window/views/MappingHoldEditorPresenter.h"

#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"

namespace kestrune {

namespace {

using Mode = RemoteButtonHoldMode;
using Blocker = RemoteButtonHoldBlocker;

constexpr std::array kOfferedModes{Mode::repeatSingle, Mode::repeatLong, Mode::singleHold,
                                   Mode::longHold};

bool holdsLongPress(Mode mode) {
  return mode == Mode::repeatLong || mode == Mode::longHold;
}

bool isClearLongOffer(Mode mode, const std::vector<Blocker>& blockers,
                      const RemoteButtonInteractionSnapshot& snapshot) {
  if (mode != Mode::repeatSingle || blockers.size() != 1) {
    return false;
  }
  const auto* configured = std::get_if<Blocker::LongPressConfigured>(&blockers.front().reason);
  return configured != nullptr && configured->action == snapshot.longPress;
}

std::vector<std::string> cardNotes(Mode mode, const RemoteButtonInteractionSnapshot& snapshot,
                                   const LocalizationStore& texts) {
  std::vector<std::string> notes;
  if (mode == Mode::singleHold) {
    notes.push_back(texts.text("button_mapping.hold.single_action"));
  } else if (mode == Mode::longHold) {
    notes.push_back(texts.text("button_mapping.hold.long_action"));
  }
  if (holdsLongPress(mode)) {
    notes.push_back(texts.text("button_mapping.hold.timing_help"));
  }
  if (mode == Mode::singleHold &&
      (snapshot.opaqueDouble || snapshot.doubleClick.action != ButtonAction::disabled)) {
    notes.push_back(texts.text("button_mapping.hold.wait_double"));
  }
  return notes;
}

}  // namespace

std::vector<RemoteButtonHoldMode> availableHoldModes(
    const RemoteButtonInteractionSnapshot& snapshot, bool profileEdited) {
  std::vector<Mode> modes;
  if (profileEdited) {
    return modes;
  }
  for (Mode mode : kOfferedModes) {
    if (!isHoldDown(mode) || snapshot.allowsKeyHold) {
      modes.push_back(mode);
    }
  }
  return modes;
}

std::string holdBlockerText(const RemoteButtonHoldBlocker& blocker,
                            const MappingEditorSource& source, const LocalizationStore& texts) {
  struct Visitor {
    const MappingEditorSource& editor;
    const LocalizationStore& texts;
    std::string operator()(const Blocker::ActionNotRepeatable& reason) const {
      return texts.formatted("button_mapping.hold.blocker.action_not_repeatable",
                             {editor.actionSummary(reason.action)});
    }
    std::string operator()(const Blocker::ActionNotHoldable& reason) const {
      return texts.formatted("button_mapping.hold.blocker.action_not_holdable",
                             {editor.actionSummary(reason.action)});
    }
    std::string operator()(const Blocker::LongPressConfigured& reason) const {
      return texts.formatted("button_mapping.hold.blocker.long_configured",
                             {editor.actionSummary(reason.action)});
    }
    std::string operator()(const Blocker::TimingInvalid&) const {
      return texts.text("button_mapping.hold.blocker.timing_invalid");
    }
    std::string operator()(const Blocker::ProfileOwned&) const {
      return texts.text("button_mapping.hold.blocker.profile_owned");
    }
    std::string operator()(const Blocker::ActionUnset&) const {
      return texts.text("button_mapping.hold.blocker.action_unset");
    }
    std::string operator()(const Blocker::ButtonNotHoldable&) const {
      return texts.text("button_mapping.hold_button_unavailable");
    }
    std::string operator()(const Blocker::LongPressOwnedByProfile&) const {
      return texts.text("button_mapping.hold.blocker.long_owned_by_profile");
    }
  };
  return std::visit(Visitor{source, texts}, blocker.reason);
}

std::string mappingHoldOptionTitle(RemoteButtonHoldMode mode, RemoteButton button,
                                   const MappingEditorSource& editor,
                                   const LocalizationStore& texts) {
  const ButtonTrigger held =
      holdsLongPress(mode) ? ButtonTrigger::longPress : ButtonTrigger::singleClick;
  return texts.text(localizationKey(mode)) + " " + editor.mappingHoldActionSummary(button, held);
}

std::string mappingHoldOptionDescription(RemoteButtonHoldMode mode, RemoteButton button,
                                         const MappingEditorSource& editor,
                                         const LocalizationStore& texts) {
  switch (mode) {
    case Mode::once:
      return {};
    case Mode::repeatLong:
      return texts.text("button_mapping.hold.repeat_long.description");
    case Mode::repeatSingle:
      return texts.text("button_mapping.hold.repeat_single.description");
    case Mode::singleHold:
      return texts.formatted("button_mapping.hold.single_hold.description",
                             {editor.mappingHoldActionSummary(button, ButtonTrigger::singleClick)});
    case Mode::longHold: {
      const std::string summary = editor.mappingHoldActionSummary(button, ButtonTrigger::longPress);
      return texts.formatted("button_mapping.hold.long_hold.description", {summary, summary});
    }
  }
  return {};
}

MappingHoldEditorLayout mappingHoldEditorLayout(const MappingEditorSource& editor,
                                                const LocalizationStore& texts, RemoteButton button,
                                                bool profileUnsupported) {
  const bool profileEdited = editor.isProfileEdited();
  const bool canWrite = editor.canWriteMappingHold(button);
  const RemoteButtonInteractionSnapshot snapshot = editor.mappingHoldSnapshot(button);
  const Mode stored = snapshot.mode.value_or(Mode::once);

  MappingHoldEditorLayout layout;
  layout.button = button;
  layout.symbol = systemImage(button);
  layout.buttonName = displayName(button, texts);
  layout.clearEnabled = !profileUnsupported && stored != Mode::once && !profileEdited;
  for (Mode mode : availableHoldModes(snapshot, profileEdited)) {
    const std::vector<Blocker> blockers = snapshot.blockers(mode);
    MappingHoldOptionCard card;
    card.mode = mode;
    card.title = mappingHoldOptionTitle(mode, button, editor, texts);
    card.description = mappingHoldOptionDescription(mode, button, editor, texts);
    card.notes = cardNotes(mode, snapshot, texts);
    for (const Blocker& blocker : blockers) {
      card.blockers.push_back(holdBlockerText(blocker, editor, texts));
    }
    card.selected = stored == mode;
    card.enabled = !profileUnsupported && canWrite && blockers.empty();
    card.clearLongOffer = isClearLongOffer(mode, blockers, snapshot);
    card.clearLongEnabled = card.clearLongOffer && !profileUnsupported;
    layout.cards.push_back(std::move(card));
  }
  layout.profileUnavailable = profileUnsupported;

  const std::vector<Blocker> current = snapshot.blockers(stored);
  if (!current.empty()) {
    std::string line;
    for (const Blocker& blocker : current) {
      line += (line.empty() ? "" : " ") + holdBlockerText(blocker, editor, texts);
    }
    layout.statusLine = line;
  } else if (auto reason = snapshot.unavailableReason()) {
    layout.statusLine = texts.text(*reason);
  }

  const ButtonAction single = snapshot.single.action;
  if (single == ButtonAction::disabled) {
    layout.singleClickRow = MappingSingleClickRow::none;
  } else if (!allowsRepeat(single)) {
    layout.singleClickRow = MappingSingleClickRow::rapidPress;
  } else {
    layout.singleClickRow = MappingSingleClickRow::help;
  }
  layout.rapidPressOn = editor.allowsRapidPress(button);
  layout.rapidPressEnabled = canWrite;
  return layout;
}

}  // namespace kestrune
