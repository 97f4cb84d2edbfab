#!/usr/bin/env python3
"""A view reads its page family's ports, never the settings store, a window's roles or the
coordinator.

A view (a file of a views folder, the shell's own Kestrune/app/views aside) reads what it shows
from the source of its page family and tells of the user's acts through the requests; the window's
adapter adapts both once. The record types, keys and constants the views need live beside the ports
(Kestrune/settings_window/ports/, and Kestrune/onboarding_controller/ beside its page ports), so a
view never includes what the ports stand in front of. The rules, over each include of a view:

- SETTINGS_RULE: a header of Kestrune/settings, but the plain value headers of ALLOWED_SETTINGS
  (each with the reason it may be read there).
- WINDOW_ROLE_RULE: a role of the settings window: a header of Kestrune/settings_window itself
  that declares one of the window's classes (`class Settings<Name> final`), SettingsView.h and
  the headers it is made of among them.
- ONBOARDING_ROLE_RULE: a role of the onboarding controller: a header of a role's folder
  (Kestrune/onboarding_controller/<role>/), or of the controller itself
  (OnboardingController*.h).
- COORDINATOR_PORT_RULE: a port to the coordinator or its adapter: a header of
  Kestrune/settings_window or Kestrune/onboarding_controller (views aside) whose name ends in
  Coordinator.h, Coordinators.h or CoordinatorPorts.h.
- STORES_RULE: any quoted include from which SettingsStores.h (a handle to every role store) is
  reached, following our quoted includes transitively; the line names the chain.

An include breaks at most one rule, the first of these. Besides, an entry of ALLOWED_SETTINGS
whose header is gone fails (STALE_RULE), so that the list only shrinks.

Before the tree is checked, each rule runs over planted files (SELF_TEST_CASES), so that a rule
that stopped matching fails here rather than passing quietly; a tree with no view fails too.

usage: check_view_includes.py SOURCE_ROOT
"""

import re
import sys
from collections import deque
from typing import Optional

from check_layering import includes, is_source, parts, tree_files

SETTINGS = "Kestrune/settings/"
WINDOW = "Kestrune/settings_window/"
ONBOARDING = "Kestrune/onboarding_controller/"
STORES = "Kestrune/settings/SettingsStores.h"
# The views folders outside the rules: the shell's own, which composes the windows.
EXEMPT_VIEWS = ("Kestrune/app/",)
# The window's facade and the headers it is made of, whatever they declare.
WINDOW_FACADE = {f"{WINDOW}{name}" for name in ("SettingsView.h", "SettingsViewServices.h",
                                                  "SettingsWindowRoles.h",
                                                  "SettingsWindowAdapters.h")}

# The headers of Kestrune/settings a view may include: plain values that include nothing of the
# stores and that the settings library itself stores, reports or resolves, so that they cannot
# move up beside the window's ports (the library never includes the window).
ALLOWED_SETTINGS = {
    f"{SETTINGS}AppIconIdentifier.h":
        "the icon the user chose, stored and exported as its text (AppIconIdentifierJson.h codes "
        "it): moving it would split a stored format's definition",
    f"{SETTINGS}AppIconCatalog.h":
        "the selectable icons and the fallbacks a stored identifier resolves to, a value over the "
        "image type that includes only the identifier; the shell fills it and the sidebar and "
        "about page draw it, and it stays beside the identifier whose stored values it resolves",
    f"{SETTINGS}UsageStatistics.h":
        "the stored usage records coded to JSON; the statistics page lists the entries of the "
        "stored ranking of voice sessions, and moving them would split the stored format",
    f"{SETTINGS}ConfigurationImportReport.h":
        "what a configuration import dropped, as the settings store's import reports it for the "
        "mapping page's notice",
    f"{SETTINGS}LoginItemRegistrationStatus.h":
        "the login item's registration as the settings library's login item service mirrors it "
        "for the about page's switch",
}

SETTINGS_RULE = "a view -> the settings library"
WINDOW_ROLE_RULE = "a view -> a role of the settings window"
ONBOARDING_ROLE_RULE = "a view -> a role of the onboarding controller"
COORDINATOR_PORT_RULE = "a view -> a port to the coordinator"
STORES_RULE = "a view -> the settings store's role stores, through its includes"
STALE_RULE = "an allowed settings header that is gone (remove its entry)"
WHY = {
    SETTINGS_RULE: "a view reads the settings through its page family's source; the values it "
                   "needs live beside the ports, or are listed in ALLOWED_SETTINGS with a reason",
    WINDOW_ROLE_RULE: "a view reads the window's roles through its page family's ports; a record "
                      "or constant it needs of a role lives beside the ports",
    ONBOARDING_ROLE_RULE: "a view reads the onboarding controller through the page ports; a "
                          "record it needs lives beside them",
    COORDINATOR_PORT_RULE: "a view never holds the coordinator; what it shows of it comes "
                           "through its page family's source",
    STORES_RULE: "a view never holds the settings store: nothing it includes hands it the role "
                 "stores",
    STALE_RULE: "the allow list names only headers that exist",
}

WINDOW_ROLE_CLASS = re.compile(r"^class\s+Settings\w*\s+final\b", re.MULTILINE)
COORDINATOR_PORT_NAME = re.compile(r"\w*Coordinator(?:s|Ports)?\.h$")


def is_checked_view(path: str) -> bool:
    """A source of a views folder, not a test's, and not the shell's."""
    return (is_source(path) and "views" in parts(path)[:-1] and
            not path.startswith(("tests/",) + EXEMPT_VIEWS))


def window_role(header: str, files: dict[str, str]) -> bool:
    if header in WINDOW_FACADE:
        return True
    folder, _, _ = header.rpartition("/")
    return (folder + "/" == WINDOW and header in files and
            WINDOW_ROLE_CLASS.search(files[header]) is not None)


def onboarding_role(header: str) -> bool:
    if not header.startswith(ONBOARDING):
        return False
    inside = parts(header[len(ONBOARDING):])
    if len(inside) > 1:
        return inside[0] != "views"
    return inside[0].startswith("OnboardingController")


def coordinator_port(header: str) -> bool:
    return (header.startswith((WINDOW, ONBOARDING)) and "views" not in parts(header) and
            COORDINATOR_PORT_NAME.search(header) is not None)


class Reach:
    """Which files reach one header through our quoted includes, and by which chain: a walk
    back from the header over who includes what, so each file is met once."""

    def __init__(self, files: dict[str, str], target: str):
        included_by: dict[str, set[str]] = {}
        for path in files:
            if is_source(path):
                for inc in includes(path, files[path], lambda p: p in files):
                    if inc.ours:
                        included_by.setdefault(inc.header, set()).add(path)
        # Each file that reaches the target, with the next step of a shortest chain to it.
        self.next: dict[str, Optional[str]] = {target: None}
        pending = deque([target])
        while pending:
            header = pending.popleft()
            for includer in sorted(included_by.get(header, ())):
                if includer not in self.next:
                    self.next[includer] = header
                    pending.append(includer)

    def chain(self, header: str) -> Optional[list[str]]:
        """The includes from `header` to the target, both ends included; None when it does not
        reach it."""
        if header not in self.next:
            return None
        chain = [header]
        while (step := self.next[chain[-1]]) is not None:
            chain.append(step)
        return chain


def broken_rule(header: str, files: dict[str, str], reach: Reach,
                allowed: dict[str, str]) -> Optional[tuple[str, str]]:
    """The first rule an include of a view breaks, with what to show beside the include."""
    if header.startswith(SETTINGS) and header != STORES and header not in allowed:
        return SETTINGS_RULE, ""
    if window_role(header, files):
        return WINDOW_ROLE_RULE, ""
    if onboarding_role(header):
        return ONBOARDING_ROLE_RULE, ""
    if coordinator_port(header):
        return COORDINATOR_PORT_RULE, ""
    chain = reach.chain(header)
    if chain:
        return STORES_RULE, " (" + " -> ".join(chain) + ")"
    return None


def violations(files: dict[str, str], allowed: dict[str, str]) -> list[tuple[str, str, str]]:
    """(where, what, rule) for each include of a view that breaks a rule, and for each allowed
    header that is gone."""
    found = []
    reach = Reach(files, STORES)
    for path in sorted(files):
        if not is_checked_view(path):
            continue
        for inc in includes(path, files[path], lambda p: p in files):
            if not inc.ours:
                continue
            broken = broken_rule(inc.header, files, reach, allowed)
            if broken:
                rule, chain = broken
                found.append((f"{path}:{inc.line}", f"#include {inc.text}{chain}", rule))
    for header in sorted(allowed):
        if header not in files:
            found.append((header, "listed in ALLOWED_SETTINGS", STALE_RULE))
    return found


VIEW = "Kestrune/settings_window/views/StatisticsPage.cpp"
ROLE = f"{WINDOW}SettingsStatisticsCalendar.h"
ROLE_TEXT = "#pragma once\n\nclass SettingsStatisticsCalendar final {\n};\n"
PORTS = f"{WINDOW}ports/StatisticsPagePorts.h"
RECORDS = f"{WINDOW}ports/MappingPageRecords.h"
ADAPTER = f"{ONBOARDING}OnboardingPageAdapter.h"
USAGE = f"{SETTINGS}UsageStatistics.h"
PLANTED_ALLOWED = {USAGE: "a stored record"}


def planted_view(*headers: str) -> str:
    """A view's text: a comment, then one include a line, from the third line on."""
    return "// planted\n\n" + "".join(f'#include "{header}"\n' for header in headers)


SELF_TEST_CASES = [
    # The settings library: the allowed value header passes; the store, a role store and a
    # value header not listed do not; a test of the views and the shell's views may include them.
    ({VIEW: planted_view(f"{SETTINGS}AppSettings.h", USAGE, f"{SETTINGS}ProfileBindingStore.h",
                         f"{SETTINGS}AppConfiguration.h"),
      "tests/Kestrune/settings_window/views/StatisticsPageTests.cpp":
          planted_view(f"{SETTINGS}AppSettings.h"),
      "Kestrune/app/views/KestruneRootView.cpp": planted_view(f"{SETTINGS}AppSettings.h")},
     [(f"{VIEW}:3", SETTINGS_RULE), (f"{VIEW}:5", SETTINGS_RULE), (f"{VIEW}:6", SETTINGS_RULE)]),
    # The window's roles, its facade among them, by the class they declare; a record header of
    # the window and its ports are read freely; a file of the window itself may include a role.
    ({VIEW: planted_view(ROLE, f"{WINDOW}SettingsView.h", f"{WINDOW}SettingsWindowRecords.h",
                         PORTS, RECORDS, f"{WINDOW}SettingsViewServices.h"),
      "Kestrune/settings_window/views/StatisticsPagePresenter.h": planted_view(ROLE),
      ROLE: ROLE_TEXT,
      f"{WINDOW}SettingsWindowRecords.h": "#pragma once\n\nstruct ShortcutEditingTarget {};\n",
      PORTS: "#pragma once\n\nclass StatisticsPageSource {\n};\n",
      RECORDS: "#pragma once\n\nstruct SelectedRemoteVoiceCapabilities {};\n",
      f"{WINDOW}StatisticsPageAdapter.cpp": planted_view(ROLE)},
     [(f"{VIEW}:3", WINDOW_ROLE_RULE), (f"{VIEW}:4", WINDOW_ROLE_RULE),
      (f"{VIEW}:8", WINDOW_ROLE_RULE),
      ("Kestrune/settings_window/views/StatisticsPagePresenter.h:3", WINDOW_ROLE_RULE)]),
    # The onboarding controller's roles, by folder, and its own headers; its page ports and the
    # records beside them are read freely, even by a view of another window.
    ({"Kestrune/onboarding_controller/views/OnboardingAudioPage.cpp": planted_view(
        f"{ONBOARDING}audio_step/OnboardingAudioStep.h",
        f"{ONBOARDING}navigation/OnboardingNavigationPort.h",
        f"{ONBOARDING}OnboardingController.h", f"{ONBOARDING}OnboardingControllerState.h",
        f"{ONBOARDING}OnboardingPagePorts.h", f"{ONBOARDING}OnboardingInteractionProbe.h",
        f"{ONBOARDING}views/OnboardingPageParts.h"),
      "Kestrune/remote_profiles/views/RemoteDeviceCard.cpp":
          planted_view(f"{ONBOARDING}voice_test/OnboardingVoiceTestState.h",
                       f"{ONBOARDING}OnboardingInteractionProbe.h")},
     [("Kestrune/onboarding_controller/views/OnboardingAudioPage.cpp:3", ONBOARDING_ROLE_RULE),
      ("Kestrune/onboarding_controller/views/OnboardingAudioPage.cpp:4", ONBOARDING_ROLE_RULE),
      ("Kestrune/onboarding_controller/views/OnboardingAudioPage.cpp:5", ONBOARDING_ROLE_RULE),
      ("Kestrune/onboarding_controller/views/OnboardingAudioPage.cpp:6", ONBOARDING_ROLE_RULE),
      ("Kestrune/remote_profiles/views/RemoteDeviceCard.cpp:3", ONBOARDING_ROLE_RULE)]),
    # The ports to the coordinator and their adapters, in either window; a coordinator of the
    # views' own (a widget's) is not one.
    ({VIEW: planted_view(f"{WINDOW}SettingsConnectionCoordinator.h",
                         f"{WINDOW}SettingsCoordinatorPorts.h",
                         f"{WINDOW}coordinator/BridgeAppModelSettingsCoordinators.h",
                         f"{ONBOARDING}OnboardingCoordinator.h",
                         f"{WINDOW}views/SearchFieldCoordinator.h")},
     [(f"{VIEW}:3", COORDINATOR_PORT_RULE), (f"{VIEW}:4", COORDINATOR_PORT_RULE),
      (f"{VIEW}:5", COORDINATOR_PORT_RULE), (f"{VIEW}:6", COORDINATOR_PORT_RULE)]),
    # The role stores, included directly, reached through an adapter, through a header beside the
    # including one (written without its folder) and through an include cycle; the allowed header
    # reaching them fails too. A file outside the views that reaches them passes.
    ({"Kestrune/onboarding_controller/views/OnboardingView.cpp": planted_view(ADAPTER),
      ADAPTER: planted_view(STORES),
      VIEW: planted_view("StatisticsBlocks.h", USAGE, PORTS),
      "Kestrune/settings_window/views/StatisticsBlocks.h": planted_view(
          "Kestrune/settings_window/views/StatisticsHeatmap.h"),
      "Kestrune/settings_window/views/StatisticsHeatmap.h": planted_view(
          "Kestrune/settings_window/views/StatisticsBlocks.h", ADAPTER),
      USAGE: planted_view(f"{SETTINGS}UsageStatisticsStore.h"),
      f"{SETTINGS}UsageStatisticsStore.h": planted_view(STORES),
      PORTS: planted_view(f"{WINDOW}ports/AboutPagePorts.h"),
      f"{WINDOW}ports/AboutPagePorts.h": planted_view(PORTS),
      STORES: "#pragma once\n",
      "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackView.cpp": planted_view(STORES),
      f"{WINDOW}SettingsView.cpp": planted_view(STORES)},
     [("Kestrune/onboarding_controller/views/OnboardingView.cpp:3", STORES_RULE),
      (f"{VIEW}:3", STORES_RULE), (f"{VIEW}:4", STORES_RULE),
      ("Kestrune/settings_window/views/StatisticsBlocks.h:3", STORES_RULE),
      ("Kestrune/settings_window/views/StatisticsHeatmap.h:3", STORES_RULE),
      ("Kestrune/settings_window/views/StatisticsHeatmap.h:4", STORES_RULE),
      ("Kestrune/siri_remote/views/SiriRemoteCursorFeedbackView.cpp:3", STORES_RULE)]),
    # An allowed header that is gone.
    ({VIEW: planted_view(PORTS), USAGE: None}, [(USAGE, STALE_RULE)]),
]


def self_test() -> list[str]:
    failures = []
    for case, expected in SELF_TEST_CASES:
        # The allowed header is there unless a case plants it as None (gone).
        files = {path: text for path, text in {USAGE: "#pragma once\n", **case}.items()
                 if text is not None}
        found = sorted((where, rule) for where, _, rule in violations(files, PLANTED_ALLOWED))
        if found != sorted(expected):
            failures.append(f"{sorted(case)}: expected {sorted(expected)}, found {found}")
    return failures


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    broken_checker = self_test()
    if broken_checker:
        print("The view include check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1
    files = tree_files(argv[1])
    views = [path for path in files if is_checked_view(path)]
    if not views:
        print("No view found (is the root right?)")
        return 1
    found = violations(files, ALLOWED_SETTINGS)
    if found:
        print(f"{len(found)} include(s) of a view cross the ports:")
        for where, what, rule in found:
            print(f"  {where}: {what}\n      {rule}: {WHY[rule]}")
        return 1
    print(f"{len(views)} views checked: each reads its page family's ports, never the settings "
          "store, a role or the coordinator")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
