#!/usr/bin/env python3
"""Checks a complete configuration backup file against the backup format with jsonschema.

Usage: configuration_backup_schema.py BACKUP_FILE
Exits 0 when the file is a valid backup, 1 with the first violation otherwise.
"""

import json
import sys

import jsonschema

UUID = {"type": "string",
        "pattern": "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"}
TEXT = {"type": "string"}
FLAG = {"type": "boolean"}
BUTTON = "^(power|up|left|ok|right|down|back|volume_up|home|volume_down|menu|tv|play_pause|mute|youtube|netflix|input)$"
TRIGGER = "^(singleClick|doubleClick|longPress)$"
MODEL = "^(rc001|rc003|apple_siri_remote_a2854|apple_siri_remote_a2540|chromecast_voice_remote)$"

SHORTCUT = {
    "type": "object",
    "required": ["keyCode", "modifierFlagsRawValue", "keyLabel"],
    "properties": {
        "keyCode": {"type": "integer", "minimum": 0, "maximum": 127},
        "modifierFlagsRawValue": {"type": "integer", "minimum": 0},
        "keyLabel": TEXT,
    },
}
ACTION = {
    "type": "object",
    "required": ["action"],
    "properties": {
        "action": TEXT,
        "shortcut": SHORTCUT,
        "applicationProfileID": UUID,
        "macroID": {"type": "string", "pattern": "^[A-Za-z0-9][A-Za-z0-9._-]{7,127}$"},
    },
}
INTERACTION = {
    "type": "object",
    "properties": {
        "doubleClickMilliseconds": {"type": "integer", "minimum": 50, "maximum": 500,
                                    "multipleOf": 50},
        "longPressMilliseconds": {"type": "integer", "minimum": 300, "maximum": 1000,
                                  "multipleOf": 50},
        "modes": {"type": "object",
                  "propertyNames": {"pattern": BUTTON},
                  "additionalProperties": {
                      "enum": ["once", "repeatLong", "repeatSingle", "singleHold", "longHold"]}},
        "migratedRepeatButtons": {"type": "array", "items": {"pattern": BUTTON}},
    },
}
BUTTON_MAPS = {
    "buttonBindings": {"type": "object", "propertyNames": {"pattern": BUTTON},
                       "additionalProperties": TEXT},
    "buttonShortcuts": {"type": "object", "propertyNames": {"pattern": BUTTON},
                        "additionalProperties": SHORTCUT},
    "buttonApplicationProfileIDs": {"type": "object", "propertyNames": {"pattern": BUTTON},
                                    "additionalProperties": UUID},
    "secondaryButtonBindings": {
        "type": "object", "propertyNames": {"pattern": BUTTON},
        "additionalProperties": {"type": "object", "propertyNames": {"pattern": TRIGGER},
                                 "additionalProperties": ACTION}},
    "buttonRapidPressEnabled": {"type": "object", "propertyNames": {"pattern": BUTTON},
                                "additionalProperties": FLAG},
}
APPLICATION = {
    "type": "object",
    "required": ["id", "displayName", "bundleIdentifier", "applicationPath", "focusStrategy"],
    "properties": {
        "id": UUID,
        "displayName": TEXT,
        "bundleIdentifier": {"type": "string", "minLength": 1},
        "applicationPath": {"const": ""},
        "focusStrategy": {"enum": ["none", "keyboardShortcut", "recordedAccessibility"]},
        "focusShortcut": SHORTCUT,
    },
    "not": {"anyOf": [{"required": ["accessibilityTarget"]},
                      {"required": ["scrollRegionTarget"]}]},
}
CONFIGURATION = {
    "type": "object",
    "required": ["formatVersion", "gainDB", "selectedAudioDeviceUID", "customMappingEnabled",
                 "buttonBindings", "buttonShortcuts", "secondaryButtonBindings",
                 "applicationLanguage", "showDockIcon", "customApplicationProfiles"],
    "properties": {
        "formatVersion": {"const": 2},
        "gainDB": {"type": "number", "minimum": -60, "maximum": 20},
        "outputVolumePercent": {"type": "number", "minimum": 0, "maximum": 1000},
        "selectedAudioDeviceUID": TEXT,
        "macMicrophoneInputUID": TEXT,
        "macMicrophoneShortcut": SHORTCUT,
        "customMappingEnabled": FLAG,
        **BUTTON_MAPS,
        "unifiedBaseBindings": {"type": "array", "items": {
            "type": "object", "required": ["button", "trigger", "configured"],
            "properties": {"remoteProfileID": UUID, "button": {"pattern": BUTTON},
                           "trigger": {"pattern": TRIGGER}, "configured": ACTION}}},
        "interactionSettings": INTERACTION,
        "buttonGestureTimingsByModel": {
            "type": "object", "propertyNames": {"pattern": MODEL},
            "additionalProperties": {
                "type": "object",
                "required": ["doubleClickMilliseconds", "longPressMilliseconds"],
                "properties": {"repeatSingleStartMilliseconds": {"type": "integer",
                                                                 "minimum": 1,
                                                                 "multipleOf": 50}}}},
        "customApplicationProfiles": {"type": "array", "items": APPLICATION},
        "applicationLanguage": {"enum": ["system", "zh-Hans", "en"]},
        "appIconIdentifier": TEXT,
        "showDockIcon": FLAG,
        "showStatusBarIcon": FLAG,
        "openMainWindowAtLaunch": FLAG,
        "experimentalContinuousRecordingEnabled": FLAG,
        "voiceFnTapModeEnabled": FLAG,
        "voiceKeyMode": {"enum": ["fn", "left_command", "right_command", "left_option",
                                  "right_option"]},
        "continuousRecordingPowerBindingBackup": ACTION,
    },
}
REMOTE_PROFILE = {
    "type": "object",
    "required": ["id", "model", "customName", "mappings"],
    "properties": {
        "id": UUID,
        "model": TEXT,
        "customName": {"type": "string", "maxLength": 256},
        "lastKnownBluetoothName": TEXT,
        "hardwareIdentity": TEXT,
        "mappings": {"type": "object",
                     "required": ["buttonBindings", "buttonShortcuts", "secondaryButtonBindings"],
                     "properties": {**BUTTON_MAPS, "interactionSettings": INTERACTION}},
    },
    "not": {"anyOf": [{"required": ["bluetoothIdentifier"]}, {"required": ["hidFingerprint"]}]},
}
PREFERENCES = {
    "type": "object",
    "required": ["remoteDeviceProfiles", "chromecastAllowSystemReservedKeys",
                 "chromecastSystemReservedExceptions", "chromecastEnabled",
                 "chromecastVoiceMode", "siriRemoteScrollArrowReversed", "siriRemoteEnabled",
                 "siriRemoteNeedsUserAction", "localTranscriptHistoryEnabled",
                 "localOriginalAudioRecordingEnabled"],
    "properties": {
        "remoteDeviceProfiles": {"type": "array", "maxItems": 256, "items": REMOTE_PROFILE},
        "selectedRemoteProfileID": UUID,
        "chromecastAllowSystemReservedKeys": FLAG,
        "chromecastSystemReservedExceptions": {"type": "array", "maxItems": 64, "items": TEXT},
        "chromecastEnabled": FLAG,
        "chromecastVoiceMode": {"enum": ["toggle", "hold"]},
        "siriRemoteScrollArrowReversed": FLAG,
        "siriRemoteEnabled": FLAG,
        "siriRemoteNeedsUserAction": FLAG,
        "localTranscriptHistoryEnabled": FLAG,
        "localOriginalAudioRecordingEnabled": FLAG,
        "voiceTool": {"enum": ["unselected", "doubao", "weixin", "typeless", "melra", "other"]},
    },
}
BACKUP = {
    "type": "object",
    "required": ["format", "schemaVersion", "type", "product", "platform", "source",
                 "requirements", "configuration"],
    "additionalProperties": False,
    "properties": {
        "format": {"const": "lumaro-macos-configuration"},
        "schemaVersion": {"const": 2},
        "type": {"const": "personalBackup"},
        "product": {"const": "Lumaro"},
        "platform": {"const": "macOS"},
        "source": {"type": "object", "required": ["version", "build"],
                   "additionalProperties": {"type": "string", "minLength": 1}},
        "requirements": {
            "type": "object", "additionalProperties": False,
            "required": ["reader", "platform", "minimumAppVersion"],
            "properties": {"reader": {"const": "lumaro-macos-configuration/2"},
                           "platform": {"const": "macOS"},
                           "minimumAppVersion": {"const": "2.0.0"}}},
        "configuration": {
            "type": "object",
            "required": ["configuration", "preferences", "pendingApplications",
                         "selectedRemoteProfileID"],
            "not": {"required": ["supplement"]},
            "properties": {
                "configuration": CONFIGURATION,
                "preferences": PREFERENCES,
                "pendingApplications": {"type": "array", "items": UUID, "uniqueItems": True},
                "selectedRemoteProfileID": {"anyOf": [UUID, {"const": ""}]},
                "commonPhrases": {"type": ["object", "array"]},
            },
        },
    },
}


def main():
    with open(sys.argv[1], "rb") as file:
        backup = json.load(file)
    jsonschema.Draft202012Validator.check_schema(BACKUP)
    try:
        jsonschema.validate(backup, BACKUP, cls=jsonschema.Draft202012Validator)
    except jsonschema.ValidationError as error:
        print("backup schema violation at", list(error.absolute_path), ":", error.message)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
