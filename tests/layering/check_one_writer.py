#!/usr/bin/env python3
"""The state of the coordinator, of the onboarding controller and of the settings store has one
writer per slice.

Each of the two large classes is a facade over role objects, and each role writes only its own
slice of the class's observable state; its assembly hands each role a `<Role>::Writes{...}` of
references to that slice, and the role receives the rest read-only.

The coordinator (Kestrune/model) binds each published property it hands out by name
(`.field = published_->property`). Two rules keep it so:

- TWO_ROLES_RULE: no property is bound in the Writes of two roles.
- OUTSIDE_ROLE_RULE: no other file of Kestrune/model assigns a property that a role writes
  (`published_->name = ...` or `published_->name.set(...)`).

The onboarding controller (Kestrune/onboarding_controller, its views aside) binds a whole slice
of the window's state by its type (`.state = writable<OnboardingPermissionState>()`); the state
(OnboardingControllerState) is the sum of the slices. Four rules keep it so:

- SLICE_TWO_ROLES_RULE: no slice is bound in the Writes of two roles.
- SLICE_HANDED_OUT_RULE: no slice is made writable anywhere but in a role's Writes.
- SLICE_WITHOUT_WRITER_RULE: every slice the state is made of is bound to a role.
- STATE_WRITTEN_RULE: no file of the controller writes the state's fields directly
  (`state_.field = ...`, `state_.field.insert(...)`...): a role writes its slice through the
  slice's update().

The settings store (Kestrune/settings/AppSettings.h) is a facade over role stores: each a
`class <Name>Store final` of Kestrune/settings, in <Name>Store.h with its sources
<Name>Store*.cpp. A store owns its published values and the user-defaults keys it writes
(`set(key::name`, `remove(key::name`, `setDeferred(key::name`, `storeJson(key::name`). Two rules
keep it so:

- STORE_KEY_RULE: no file outside a store writes a key that the store writes.
- STORE_PUBLISHED_RULE: a published value is declared once, by one store; the facade and the
  other stores hold a reference to it (`lumaro::Published<T>& name = store_.name;`).

The exchange with configuration files (`class <Name>Exchange final`, in <Name>Exchange.h with its
sources <Name>Exchange*.cpp) is the store's executor: it owns its published values as a store
does, and changes the settings only through the stores' members, so that each change is announced
and written by the store that owns it:

- EXCHANGE_KEY_RULE: no file of the exchange writes a key itself.

Before the tree is checked, each rule runs over planted files (SELF_TEST_CASES), so that a rule
that stopped matching fails here rather than passing quietly; a tree where either class has no
Writes binding, or the settings store no role store writing a key, fails too.

usage: check_one_writer.py SOURCE_ROOT
"""

import os
import re
import sys

MODEL = "Kestrune/model"
ONBOARDING = "Kestrune/onboarding_controller"
ONBOARDING_EXCLUDED = (f"{ONBOARDING}/views/",)

# `Role::Writes{ .field = ..., ... }`, as an assembly wires the roles.
WRITES_BLOCK = re.compile(r"\b(\w+)::Writes\s*\{(.*?)\}", re.DOTALL)

# The coordinator: `.field = published_->property`.
BINDING = re.compile(r"\.\w+\s*=\s*published_->(\w+)")
# An assignment to a published property outside a role: `published_->name =` (not `==`) or
# `published_->name.set(`.
ASSIGNMENT = re.compile(r"published_->(\w+)\s*(?:=(?!=)|\.set\s*\()")

# The onboarding controller: `.state = writable<Slice>()`, and the state as the sum of slices.
SLICE_BINDING = re.compile(r"\.\w+\s*=\s*writable<(\w+)>\(\)")
SLICE_HANDOUT = re.compile(r"\bwritable<(\w+)>\(\)")
STATE_STRUCT = re.compile(r"\bstruct\s+OnboardingControllerState\s*:([^{]*)\{")
STATE_BASE = re.compile(r"(?:public\s+)?(\w+)")
# A direct write of a field of the window's state: an assignment (not `==`), a compound
# assignment, an increment, or a container's or optional's changing member.
STATE_WRITE = re.compile(
    r"(?:\+\+|--)\s*\bstate_((?:\s*\.\s*\w+)+)|"
    r"\bstate_((?:\s*\.\s*\w+)+?)\s*(?:=(?!=)|[-+*/|&]=|\+\+|--|"
    r"\.\s*(?:insert|erase|clear|reset|emplace|emplace_back|push_back|pop_back)\s*\()")

# The settings store's role stores, their key writes and their published values.
SETTINGS = "Kestrune/settings"
FACADE = f"{SETTINGS}/AppSettings.h"
STORE_CLASS = re.compile(r"\bclass\s+(\w+(?:Store|Exchange))\s+final\b")
KEY_WRITE = re.compile(
    r"\b(?:set|remove|setDeferred|storeJson|storeJsonAgain)\s*\(\s*(?:settings_)?key::(\w+)")
# A published value the class holds itself (a reference, `Published<T>&`, is not one).
PUBLISHED_VALUE = re.compile(r"\blumaro::Published<(?:[^;&]|<[^;]*>)*?>\s+(\w+)\s*[{;]")

TWO_ROLES_RULE = "a published property with two writers"
OUTSIDE_ROLE_RULE = "a role's published property written outside the role"
SLICE_TWO_ROLES_RULE = "a slice of the onboarding window's state with two writers"
SLICE_HANDED_OUT_RULE = "a slice of the onboarding window's state made writable outside a Writes"
SLICE_WITHOUT_WRITER_RULE = "a slice of the onboarding window's state that no role writes"
STATE_WRITTEN_RULE = "the onboarding window's state written outside a role's slice"
STORE_KEY_RULE = "a settings role store's key written outside the store"
STORE_PUBLISHED_RULE = "a published setting declared outside its one role store"
EXCHANGE_KEY_RULE = "a settings key written by the configuration exchange, not through its store"


def line_of(text: str, offset: int) -> int:
    return text.count("\n", 0, offset) + 1


def bound_writers(files: dict[str, str], binding: re.Pattern, rule: str):
    """Who writes what: {name: (role, where)}, the broken TWO_ROLES rules, the bindings found
    and, per file, the offsets of the names the bindings bind."""
    found = []
    writers: dict[str, tuple[str, str]] = {}
    bindings = 0
    spans: dict[str, set[int]] = {}
    for path, text in sorted(files.items()):
        for block in WRITES_BLOCK.finditer(text):
            role = block.group(1)
            for match in binding.finditer(block.group(2)):
                bindings += 1
                name = match.group(1)
                offset = block.start(2) + match.start()
                spans.setdefault(path, set()).add(block.start(2) + match.start(1))
                where = f"{path}:{line_of(text, offset)}"
                if name in writers and writers[name][0] != role:
                    found.append((where, f"{name} by {role} and {writers[name][0]} "
                                  f"({writers[name][1]})", rule))
                else:
                    writers.setdefault(name, (role, where))
    return writers, found, bindings, spans


def model_violations(files: dict[str, str]) -> tuple[list[tuple[str, str, str]], int]:
    """The coordinator's broken rules as (where, what, rule), and how many bindings were found."""
    writers, found, bindings, _ = bound_writers(files, BINDING, TWO_ROLES_RULE)
    for path, text in sorted(files.items()):
        for assignment in ASSIGNMENT.finditer(text):
            prop = assignment.group(1)
            if prop in writers:
                where = f"{path}:{line_of(text, assignment.start())}"
                found.append((where, f"{prop}, which {writers[prop][0]} writes",
                              OUTSIDE_ROLE_RULE))
    return found, bindings


def onboarding_violations(files: dict[str, str]) -> tuple[list[tuple[str, str, str]], int]:
    """The onboarding controller's broken rules as (where, what, rule), and how many bindings
    were found."""
    writers, found, bindings, spans = bound_writers(files, SLICE_BINDING, SLICE_TWO_ROLES_RULE)
    for path, text in sorted(files.items()):
        bound_here = spans.get(path, set())
        for handout in SLICE_HANDOUT.finditer(text):
            if handout.start(1) not in bound_here:
                found.append((f"{path}:{line_of(text, handout.start())}", handout.group(1),
                              SLICE_HANDED_OUT_RULE))
        for write in STATE_WRITE.finditer(text):
            field = (write.group(1) or write.group(2)).replace(" ", "").lstrip(".")
            found.append((f"{path}:{line_of(text, write.start())}", field, STATE_WRITTEN_RULE))
        for state in STATE_STRUCT.finditer(text):
            for base in STATE_BASE.findall(state.group(1)):
                if base != "public" and base not in writers:
                    found.append((f"{path}:{line_of(text, state.start())}", base,
                                  SLICE_WITHOUT_WRITER_RULE))
    return sorted(found), bindings


def store_of(path: str, stores: set[str]) -> str | None:
    """The role store a file of the settings store belongs to, by its name."""
    folder, _, name = path.rpartition("/")
    if folder != SETTINGS:
        return None
    for store in stores:
        if name == f"{store}.h" or (name.startswith(store) and name.endswith(".cpp")):
            return store
    return None


def settings_store_violations(files: dict[str, str]) -> tuple[list[tuple[str, str, str]], int]:
    """The settings store's broken rules as (where, what, rule), and how many keys its role
    stores own."""
    stores = {match.group(1) for path, text in files.items()
              if path.startswith(f"{SETTINGS}/") and path.endswith(("Store.h", "Exchange.h"))
              for match in STORE_CLASS.finditer(text)
              if path.endswith(f"/{match.group(1)}.h")}
    owners: dict[str, str] = {}
    writes = []
    for path, text in sorted(files.items()):
        for write in KEY_WRITE.finditer(text):
            where = f"{path}:{line_of(text, write.start())}"
            store = store_of(path, stores)
            writes.append((where, write.group(1), store))
            if store is not None and not store.endswith("Exchange"):
                owners.setdefault(write.group(1), store)
    found = []
    for where, name, store in writes:
        if store is not None and store.endswith("Exchange"):
            found.append((where, f"{name}, written by {store}", EXCHANGE_KEY_RULE))
        elif name in owners and owners[name] != store:
            found.append((where, f"{name}, which {owners[name]} writes", STORE_KEY_RULE))
    declared: dict[str, str] = {}
    in_facade: list[tuple[str, str]] = []
    for path, text in sorted(files.items()):
        store = store_of(path, stores)
        if store is None and path != FACADE:
            continue
        for value in PUBLISHED_VALUE.finditer(text):
            name = value.group(1)
            where = f"{path}:{line_of(text, value.start())}"
            if store is None:
                in_facade.append((name, where))
            elif name in declared:
                found.append((where, f"{name}, also declared at {declared[name]}",
                              STORE_PUBLISHED_RULE))
            else:
                declared[name] = where
    for name, where in in_facade:
        if name in declared:
            found.append((where, f"{name}, which {declared[name]} declares",
                          STORE_PUBLISHED_RULE))
    return sorted(found), len(owners)


WIRING = f"{MODEL}/BridgeAppModelConstruction.cpp"
ASSEMBLY = f"{ONBOARDING}/OnboardingControllerAssembly.cpp"
STATE = f"{ONBOARDING}/OnboardingControllerState.h"
TWO_SLICES = "A::Writes{.state = writable<One>()};\nB::Writes{.state = writable<Two>()};\n"
SELF_TEST_CASES = [
    (model_violations,
     {WIRING: "A::Writes{\n .a = published_->one,\n};\nB::Writes{\n .b = published_->two,\n};\n"},
     []),
    (model_violations,
     {WIRING: "A::Writes{\n .a = published_->one,\n};\nB::Writes{\n .b = published_->one,\n};\n"},
     [(f"{WIRING}:5", TWO_ROLES_RULE)]),
    (model_violations,
     {WIRING: "A::Writes{\n .a = published_->one,\n};\n",
      f"{MODEL}/BridgeAppModelVoice.cpp": "x;\npublished_->one = true;\n"
                                          "published_->one.set(false);\n"
                                          "published_->other = 1;\n"
                                          "if (published_->one == true) {}\n"},
     [(f"{MODEL}/BridgeAppModelVoice.cpp:2", OUTSIDE_ROLE_RULE),
      (f"{MODEL}/BridgeAppModelVoice.cpp:3", OUTSIDE_ROLE_RULE)]),
    (onboarding_violations,
     {ASSEMBLY: TWO_SLICES, STATE: "struct OnboardingControllerState : One,\n Two {\n};\n",
      f"{ONBOARDING}/a/A.cpp": "if (state_->x == 1 && state_.get().y != 2) {\n"
                               "  state_.update([](One& s) { s.x = 1; });\n}\n"},
     []),
    (onboarding_violations,
     {ASSEMBLY: "A::Writes{.state = writable<One>()};\nB::Writes{.state = writable<One>()};\n",
      STATE: "struct OnboardingControllerState : One {};\n"},
     [(f"{ASSEMBLY}:2", SLICE_TWO_ROLES_RULE)]),
    (onboarding_violations,
     {ASSEMBLY: TWO_SLICES + "auto slice = writable<One>();\n",
      STATE: "struct OnboardingControllerState : One, Two, Three {};\n"},
     [(f"{ASSEMBLY}:3", SLICE_HANDED_OUT_RULE), (f"{STATE}:1", SLICE_WITHOUT_WRITER_RULE)]),
    (onboarding_violations,
     {ASSEMBLY: TWO_SLICES + "state_.transcript = \"\";\nstate_.voiceAttempt.attemptID += 1;\n",
      f"{ONBOARDING}/a/A.cpp": "state_.observed.insert(b);\n++x;\nstate_.count++;\n"
                               "--state_.voiceAttempt.focusLossCount;\n"
                               "if (state_.flag == true) {}\n",
      STATE: "struct OnboardingControllerState : public One, public Two {};\n"},
     [(f"{ASSEMBLY}:3", STATE_WRITTEN_RULE), (f"{ASSEMBLY}:4", STATE_WRITTEN_RULE),
      (f"{ONBOARDING}/a/A.cpp:1", STATE_WRITTEN_RULE),
      (f"{ONBOARDING}/a/A.cpp:3", STATE_WRITTEN_RULE),
      (f"{ONBOARDING}/a/A.cpp:4", STATE_WRITTEN_RULE)]),
    (settings_store_violations,
     {f"{SETTINGS}/UsageStore.h": "class UsageStore final {\n"
                                  " lumaro::Published<std::map<int, double>> days{};\n"
                                  " lumaro::Published<bool> on;\n};\n",
      f"{SETTINGS}/UsageStore.cpp": "defaults.set(key::days, 1);\nstoreJson(key::ranking, j);\n",
      f"{SETTINGS}/UsageStoreQueries.cpp": "defaults.remove(settings_key::days);\n",
      FACADE: "lumaro::Published<std::map<int, double>>& days = usage_.days;\n"
              "lumaro::Published<int> own{0};\n",
      f"{SETTINGS}/AppSettingsLoading.cpp": "defaults.set(key::other, 1);\n"
                                            "if (defaults.object(key::days)) {}\n"},
     []),
    (settings_store_violations,
     {f"{SETTINGS}/UsageStore.h": "class UsageStore final {\n"
                                  " lumaro::Published<std::vector<Record>> ranking;\n};\n",
      f"{SETTINGS}/UsageStore.cpp": "defaults.set(key::days, 1);\n",
      f"{SETTINGS}/VoiceStore.h": "class VoiceStore final {\n"
                                  " lumaro::Published<std::vector<Record>> ranking;\n};\n",
      f"{SETTINGS}/VoiceStore.cpp": "x;\ndefaults.setDeferred(key::days, f);\n",
      FACADE: "lumaro::Published<std::vector<Record>> ranking;\n",
      f"{SETTINGS}/AppSettingsLoading.cpp": "storeJson(settings_key::days, j);\n",
      "Kestrune/agent_configuration/Staging.cpp": "x;\ny;\ndefaults.remove(key::days);\n"},
     [(f"{SETTINGS}/VoiceStore.cpp:2", STORE_KEY_RULE),
      (f"{SETTINGS}/AppSettingsLoading.cpp:1", STORE_KEY_RULE),
      ("Kestrune/agent_configuration/Staging.cpp:3", STORE_KEY_RULE),
      (f"{SETTINGS}/VoiceStore.h:2", STORE_PUBLISHED_RULE),
      (f"{FACADE}:1", STORE_PUBLISHED_RULE)]),
    (settings_store_violations,
     {f"{SETTINGS}/UsageStore.h": "class UsageStore final {\n};\n",
      f"{SETTINGS}/UsageStore.cpp": "defaults.set(key::days, 1);\n",
      f"{SETTINGS}/FileExchange.h": "class FileExchange final {\n"
                                    " lumaro::Published<std::optional<Report>> notice;\n};\n",
      f"{SETTINGS}/FileExchange.cpp": "settings_.days = 1;\nnotice = std::nullopt;\n",
      f"{SETTINGS}/FileExchangeSnapshots.cpp": "x;\nsettings_.defaults().set(key::pending, p);\n"
                                               "storeJson(settings_key::days, j);\n",
      FACADE: "lumaro::Published<std::optional<Report>> notice;\n",
      f"{SETTINGS}/AppSettingsApplications.cpp": "defaults.set(key::pending, p);\n"},
     [(f"{SETTINGS}/FileExchangeSnapshots.cpp:2", EXCHANGE_KEY_RULE),
      (f"{SETTINGS}/FileExchangeSnapshots.cpp:3", EXCHANGE_KEY_RULE),
      (f"{FACADE}:1", STORE_PUBLISHED_RULE)]),
    (settings_store_violations,
     {f"{SETTINGS}/ProfileStore.h": "class ProfileStore final {\n"
                                    " lumaro::Published<std::map<int, int>> bindings{defaults()};\n"
                                    "};\n",
      f"{SETTINGS}/ProfileStoreBindings.cpp": "services_.json.storeJson(key::bindings, j);\n"
                                              "json.storeJsonAgain(key::bindings);\n",
      FACADE: "lumaro::Published<std::map<int, int>>& bindings =\n    profiles_.bindings;\n",
      f"{SETTINGS}/AppSettingsLoading.cpp": "x;\njson_.storeJsonAgain(key::bindings);\n"},
      [(f"{SETTINGS}/AppSettingsLoading.cpp:2", STORE_KEY_RULE)]),
    # A store that reads another's values through references its port holds, and writes its key
    # from a second source file; the facade's last write of that key at the end of a load is not
    # the store's.
    (settings_store_violations,
     {f"{SETTINGS}/PressStore.h": "class PressStore final {\n"
                                  " struct Profiles {\n"
                                  "  const lumaro::Published<std::vector<Profile>>& profiles;\n"
                                  "  const lumaro::Published<\n"
                                  "      std::map<Button, std::map<Trigger, Action>>>&\n"
                                  "      bindings;\n };\n"
                                  " lumaro::Published<Settings> settings;\n};\n",
      f"{SETTINGS}/PressStoreSnapshot.cpp": "defaults.set(key::settings, json);\n",
      FACADE: "lumaro::Published<std::vector<Profile>> profiles;\n"
              "lumaro::Published<Settings>& settings = press_.settings;\n",
      f"{SETTINGS}/AppSettingsLoading.cpp": "x;\nif (!storeJsonAgain(key::settings)) {}\n"},
     [(f"{SETTINGS}/AppSettingsLoading.cpp:2", STORE_KEY_RULE)]),
    # A store reaches another store's values through references its Services hold; holding one by
    # value declares it a second time. Loading that restores a store's key writes it outside.
    (settings_store_violations,
     {f"{SETTINGS}/VoiceAudioSettingsStore.h": "class VoiceAudioSettingsStore final {\n"
                                               " lumaro::Published<VoiceKeyMode> voiceKeyMode{};\n"
                                               "};\n",
      f"{SETTINGS}/VoiceAudioSettingsStore.cpp": "defaults.set(key::voiceKeyMode, raw);\n",
      f"{SETTINGS}/GeneralPreferencesStore.h": "class GeneralPreferencesStore final {\n"
                                               " lumaro::Published<bool> siriRemoteEnabled{};\n"
                                               "};\n",
      f"{SETTINGS}/OnboardingSettingsStore.h": "class OnboardingSettingsStore final {\n"
                                               " struct Voice {\n"
                                               "  lumaro::Published<VoiceKeyMode>& voiceKeyMode;\n"
                                               "  lumaro::Published<bool> siriRemoteEnabled;\n"
                                               " };\n};\n",
      f"{SETTINGS}/AppSettingsLoading.cpp": "defaults.set(key::voiceKeyMode, restored);\n"},
     [(f"{SETTINGS}/OnboardingSettingsStore.h:4", STORE_PUBLISHED_RULE),
      (f"{SETTINGS}/AppSettingsLoading.cpp:1", STORE_KEY_RULE)]),
]


def self_test() -> list[str]:
    failures = []
    for check, files, expected in SELF_TEST_CASES:
        found = sorted((where, rule) for where, _, rule in check(files)[0])
        if found != sorted(expected):
            failures.append(f"{check.__name__} {sorted(files)}: expected {expected}, found {found}")
    return failures


def source_files(root: str, folder: str, excluded: tuple[str, ...] = ()) -> dict[str, str]:
    files = {}
    for directory, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                if path.startswith(excluded):
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    files[path] = f.read()
    return files


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    broken_checker = self_test()
    if broken_checker:
        print("The one-writer check itself is broken:")
        for failure in broken_checker:
            print(f"  {failure}")
        return 1
    failed = False
    for folder, excluded, check, what in (
            (MODEL, (), model_violations, "published properties"),
            (ONBOARDING, ONBOARDING_EXCLUDED, onboarding_violations,
             "slices of the onboarding window's state"),
            ("Kestrune", (), settings_store_violations, "settings keys of the role stores")):
        found, bindings = check(source_files(argv[1], folder, excluded))
        if bindings == 0:
            print(f"No {what} bound to a role found under {folder} (is the root right?)")
            failed = True
        elif found:
            print(f"{len(found)} broken rule(s) over the {what}:")
            for where, name, rule in found:
                print(f"  {where}: {name}\n      {rule}")
            failed = True
        else:
            print(f"{bindings} {what} bound to one role each: no second writer")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
