#!/usr/bin/env python3
"""The grammar of the mapping page's "BUTTON CONFIGURATION" log lines, written apart from the code
that writes them.

Reads a file of log lines (one test's, in order) and checks every line that begins with
"BUTTON CONFIGURATION":

- the line fits one of the seven templates below, field by field in their order;
- every operation identifier is a UUID in its upper-case canonical text;
- each operation (binding write or hold write) has exactly one requested line, then exactly one
  completed line, and no identifier is used by two operations;
- a completed line's reason is the one its result has;
- a hold write caused by a binding write names that write after "parent_operation_id=" and runs
  between the write's requested and completed lines; a hold write of its own names "none";
- a "hold_reconcile" line names a binding write that is still running and follows a hold write
  that it caused, whose result it repeats;
- saving the mapping as a profile is an operation of its own: "create" of the scope "base" or
  "copy" of the scope "profile", completed with the same action word and a saved or failed
  result.

It checks as well the binding editor's lines that begin with "BUTTON MAPPING" (the request to
open the custom shortcut editor from the basic keys, and the editor's completion each time it is
shown) and "SHORTCUT CAPTURE completed" or "SHORTCUT CAPTURE failed" (a recording's outcome):

- each fits its template; every identifier is an upper-case canonical UUID;
- a request names an identifier never seen before; a completion may repeat (the editor is shown
  again) and may name the identifier the window started with, which no request made.

Prints "matched <n>" when every such line fits, else each line that does not with the reason,
and exits with 1.
"""

import re
import sys
import uuid

PREFIX = "BUTTON CONFIGURATION "
ID = r"(?P<id>[0-9A-F-]{36})"
BUTTON = (r"(?P<button>power|up|left|ok|right|down|back|volume_up|home|volume_down|menu|tv"
          r"|play_pause|mute|youtube|netflix|input)")
TRIGGER = r"(?P<trigger>singleClick|doubleClick|longPress)"
MODE = r"(?P<mode>once|repeatLong|repeatSingle|singleHold|longHold)"
RESULT = r"(?P<result>saved|failed|unknown)"
REASON = r"(?P<reason>storage_confirmed|storage_failed|reload_failed)"
REASONS = {"saved": "storage_confirmed", "failed": "storage_failed", "unknown": "reload_failed"}


def template(*fields):
    return re.compile("^BUTTON CONFIGURATION " + " ".join(fields) + "$")


TEMPLATES = {
    "write_requested": template(
        f"operation_id={ID}", "scope=base", f"button={BUTTON}", f"trigger={TRIGGER}",
        "action=write", "phase=requested", "result=requested"),
    "write_completed": template(
        f"operation_id={ID}", "action=write", "phase=completed", f"result={RESULT}",
        f"reason={REASON}"),
    "hold_requested": template(
        f"operation_id={ID}", r"parent_operation_id=(?P<parent>[0-9A-F-]{36}|none)",
        "scope=base", f"button={BUTTON}", "trigger=none", "action=hold", f"mode={MODE}",
        "phase=requested", "result=requested"),
    "hold_completed": template(
        f"operation_id={ID}", "scope=base", f"button={BUTTON}", "action=hold", f"mode={MODE}",
        "phase=completed", f"result={RESULT}", f"reason={REASON}"),
    "profile_requested": template(
        f"operation_id={ID}", r"scope=(?P<scope>base|profile)", r"action=(?P<action>create|copy)",
        "phase=requested", "result=requested"),
    "profile_completed": template(
        f"operation_id={ID}", r"action=(?P<action>create|copy)", "phase=completed",
        r"result=(?P<result>saved|failed)", f"reason={REASON}"),
    "hold_reconcile": template(
        f"operation_id={ID}", "action=hold_reconcile", f"trigger={TRIGGER}",
        f"previous={MODE}", "phase=completed", f"result={RESULT}"),
}


MAPPING_PREFIX = "BUTTON MAPPING "
# The editors' outcome lines; the monitor's own "phase=" lines are not the editors'.
CAPTURE_PREFIXES = ("SHORTCUT CAPTURE completed", "SHORTCUT CAPTURE failed")
MAPPING_TEMPLATES = {
    "requested": re.compile(
        f"^BUTTON MAPPING operation_id={ID} phase=requested action=open_custom_shortcuts"
        " source=basic_keys_header$"),
    "completed": re.compile(
        f"^BUTTON MAPPING operation_id={ID} phase=completed action=open_custom_shortcuts"
        " result=editor_presented$"),
}
CAPTURE_TEMPLATE = re.compile(
    "^SHORTCUT CAPTURE (completed target=(button|application_focus)"
    "|failed reason=(accessibilityPermissionRequired|eventTapUnavailable))$")


def check_mapping(line, seen):
    for kind, pattern in MAPPING_TEMPLATES.items():
        match = pattern.match(line)
        if match:
            identifier = match["id"]
            if not canonical(identifier):
                return f"operation_id {identifier} is not an upper-case canonical UUID"
            if kind == "requested" and identifier in seen:
                return f"operation_id {identifier} is requested again"
            seen.add(identifier)
            return None
    return "fits no template"


def canonical(identifier):
    try:
        return str(uuid.UUID(identifier)).upper() == identifier
    except ValueError:
        return False


class Operations:
    """What the lines so far have opened and closed."""

    def __init__(self):
        self.kind = {}        # id -> "write", "hold" or "profile"
        self.open = {}        # id -> fields of the requested line, while running
        self.closed = set()
        self.last_caused = {}  # write id -> result of the last hold write it caused

    def check(self, kind, fields):
        identifier = fields["id"]
        if not canonical(identifier):
            return f"operation_id {identifier} is not an upper-case canonical UUID"
        if kind == "profile_requested" and {"base": "create", "profile": "copy"}[
                fields["scope"]] != fields["action"]:
            return f"scope {fields['scope']} with action {fields['action']}"
        if kind in ("write_requested", "hold_requested", "profile_requested"):
            if identifier in self.kind:
                return f"operation_id {identifier} is used by a second operation"
            self.kind[identifier] = kind.split("_")[0]
            self.open[identifier] = fields
            if kind == "hold_requested" and fields["parent"] != "none":
                parent = fields["parent"]
                if self.kind.get(parent) != "write" or parent not in self.open:
                    return f"parent_operation_id {parent} names no running binding write"
            return None
        if kind == "hold_reconcile":
            if self.kind.get(identifier) != "write" or identifier not in self.open:
                return f"hold_reconcile names no running binding write {identifier}"
            if self.open[identifier]["trigger"] != fields["trigger"]:
                return "hold_reconcile names another trigger than its write"
            if self.last_caused.get(identifier) != fields["result"]:
                return "hold_reconcile follows no hold write of its write with that result"
            return None
        # A completed line.
        wanted = kind.split("_")[0]
        if identifier in self.closed:
            return f"operation {identifier} completes twice"
        if self.kind.get(identifier) != wanted or identifier not in self.open:
            return f"operation {identifier} completes without its requested line"
        if REASONS[fields["result"]] != fields["reason"]:
            return f"result {fields['result']} with reason {fields['reason']}"
        requested = self.open.pop(identifier)
        self.closed.add(identifier)
        if wanted == "profile":
            if requested["action"] != fields["action"]:
                return "a profile creation completes with another action than it requested"
        elif wanted == "hold":
            if (requested["button"], requested["mode"]) != (fields["button"], fields["mode"]):
                return "a hold write completes for another button or mode than it requested"
            if requested["parent"] != "none":
                self.last_caused[requested["parent"]] = fields["result"]
        else:
            if any(fields_open.get("parent") == identifier for fields_open in self.open.values()):
                return "a binding write completes before the hold write it caused"
        return None


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        lines = [line.rstrip("\n") for line in file]
    operations = Operations()
    failures = []
    checked = 0
    navigation = set()
    for line in lines:
        if line.startswith(MAPPING_PREFIX) or line.startswith(CAPTURE_PREFIXES):
            checked += 1
            if line.startswith(MAPPING_PREFIX):
                reason = check_mapping(line, navigation)
            else:
                reason = None if CAPTURE_TEMPLATE.match(line) else "fits no template"
            if reason:
                failures.append(f"{line}: {reason}")
            continue
        if not line.startswith(PREFIX):
            continue
        checked += 1
        for kind, pattern in TEMPLATES.items():
            match = pattern.match(line)
            if match:
                reason = operations.check(kind, match.groupdict())
                break
        else:
            reason = "fits no template"
        if reason:
            failures.append(f"{line}: {reason}")
    for identifier in operations.open:
        failures.append(f"operation {identifier}: requested but never completed")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"matched {checked}")


if __name__ == "__main__":
    main()
