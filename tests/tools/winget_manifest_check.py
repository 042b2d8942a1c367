#!/usr/bin/env python3
"""The checks of a winget manifest that quil-pack wrote, for tests/tools/winget_manifest.sh.

  winget_manifest_check.py structure FOLDER --installer FILE --id ID --url URL --release R
      --product-code NAME --display-name NAME --licence-title TITLE --licence-start TEXT
      [--support-page URL]
    The three files are there under the package repository's names, each is YAML that matches
    the format's rules for the fields it uses (manifest version 1.6.0, a JSON schema below), and
    holds exactly the fields and values expected for that installer.

  winget_manifest_check.py entry FOLDER --id ID REGFILE
    The Add/Remove Programs entry that an installation with the manifest's switches made
    (exported with "reg export") is the one the manifest's AppsAndFeaturesEntries describe.
"""
import argparse
import hashlib
import os
import re
import sys

import jsonschema
import yaml

# The rules of the format (schema 1.6.0) for the fields the manifests use; any other field is a
# mistake of ours.
ID = {"type": "string", "maxLength": 128,
      "pattern": r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'}
VERSION = {"type": "string", "maxLength": 128, "pattern": r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'}
URL = {"type": "string", "maxLength": 2048, "pattern": r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"}
LOCALE = {"type": "string", "maxLength": 20,
          "pattern": r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"}
MANIFEST_VERSION = {"const": "1.6.0"}
RETURN_CODE = {"type": "integer", "not": {"enum": [0]}, "minimum": -2147483648,
               "maximum": 4294967295}
RESPONSES = ["packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
             "missingDependency", "diskFull", "insufficientMemory", "invalidParameter",
             "noNetwork", "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall",
             "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
             "blockedByPolicy", "systemNotSupported", "custom"]


def text(least, most):
    return {"type": "string", "minLength": least, "maxLength": most}


def closed(properties, required):
    return {"type": "object", "properties": properties, "required": required,
            "additionalProperties": False}


SCHEMAS = {
    "version": closed({"PackageIdentifier": ID, "PackageVersion": VERSION, "DefaultLocale": LOCALE,
                       "ManifestType": {"const": "version"}, "ManifestVersion": MANIFEST_VERSION},
                      ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                       "ManifestVersion"]),
    "installer": closed({
        "PackageIdentifier": ID, "PackageVersion": VERSION,
        "InstallerType": {"enum": ["exe"]}, "Scope": {"enum": ["user", "machine"]},
        "InstallModes": {"type": "array", "uniqueItems": True, "maxItems": 3,
                         "items": {"enum": ["interactive", "silent", "silentWithProgress"]}},
        "InstallerSwitches": closed({"Silent": text(1, 512), "SilentWithProgress": text(1, 512)},
                                    ["Silent", "SilentWithProgress"]),
        "UnsupportedArguments": {"type": "array", "uniqueItems": True,
                                 "items": {"enum": ["log", "location"]}},
        "UpgradeBehavior": {"enum": ["install", "uninstallPrevious", "deny"]},
        "ProductCode": text(1, 255),
        "AppsAndFeaturesEntries": {"type": "array", "maxItems": 128, "items": closed({
            "DisplayName": text(1, 256), "Publisher": text(1, 256), "DisplayVersion": text(1, 128),
            "ProductCode": text(1, 255), "InstallerType": {"enum": ["exe"]}},
            ["DisplayName", "Publisher", "DisplayVersion", "ProductCode"])},
        "InstallerSuccessCodes": {"type": "array", "uniqueItems": True, "maxItems": 16,
                                  "items": RETURN_CODE},
        "ExpectedReturnCodes": {"type": "array", "maxItems": 128, "items": closed({
            "InstallerReturnCode": RETURN_CODE, "ReturnResponse": {"enum": RESPONSES},
            "ReturnResponseUrl": URL}, ["InstallerReturnCode", "ReturnResponse"])},
        "Installers": {"type": "array", "minItems": 1, "maxItems": 1024, "items": closed({
            "Architecture": {"enum": ["x86", "x64", "arm", "arm64", "neutral"]},
            "InstallerUrl": URL,
            "InstallerSha256": {"type": "string", "pattern": "^[A-Fa-f0-9]{64}$"}},
            ["Architecture", "InstallerUrl", "InstallerSha256"])},
        "ManifestType": {"const": "installer"}, "ManifestVersion": MANIFEST_VERSION},
        ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"]),
    "defaultLocale": closed({
        "PackageIdentifier": ID, "PackageVersion": VERSION, "PackageLocale": LOCALE,
        "Publisher": text(2, 256), "PublisherSupportUrl": URL, "PackageName": text(2, 256),
        "License": text(3, 512), "ShortDescription": text(3, 256),
        "Agreements": {"type": "array", "maxItems": 128, "items": closed({
            "AgreementLabel": text(1, 100), "Agreement": text(1, 10000)}, [])},
        "ManifestType": {"const": "defaultLocale"}, "ManifestVersion": MANIFEST_VERSION},
        ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
         "License", "ShortDescription", "ManifestType", "ManifestVersion"]),
}

failures = []


def fail(message):
    failures.append(message)


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        fail(f"no file {name}")
        return {}
    with open(path, "rb") as f:
        raw = f.read()
    try:
        raw.decode("utf-8")
    except UnicodeDecodeError as error:
        fail(f"{name} is not UTF-8: {error}")
    # The package repository's own reader takes YAML 1.2; the files stay within what both read
    # alike (every text quoted).
    return yaml.safe_load(raw)


def compare(name, actual, expected):
    for key in expected.keys() | actual.keys():
        if key not in actual:
            fail(f"{name}: no field {key}")
        elif key not in expected:
            fail(f"{name}: an unexpected field {key} = {actual[key]!r}")
        elif actual[key] != expected[key]:
            fail(f"{name}: {key} is {actual[key]!r}, expected {expected[key]!r}")


def structure(args):
    identity = {"PackageIdentifier": args.id, "PackageVersion": args.release}
    names = {"version": f"{args.id}.yaml", "installer": f"{args.id}.installer.yaml",
             "defaultLocale": f"{args.id}.locale.en-US.yaml"}
    present = sorted(os.listdir(args.folder))
    if present != sorted(names.values()):
        fail(f"the folder holds {present}, expected {sorted(names.values())}")
    documents = {kind: load(args.folder, name) for kind, name in names.items()}
    for kind, document in documents.items():
        try:
            jsonschema.validate(document, SCHEMAS[kind])
        except jsonschema.ValidationError as error:
            fail(f"{names[kind]}: {error.message} at {list(error.absolute_path)}")

    with open(args.installer, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest().upper()
    switches = "-silent -accepteulaalways"
    support = [args.support_page] if args.support_page else []
    failing = [(3020, "cancelledByUser"), (3021, "cancelledByUser"), (3030, "contactSupport"),
               (3040, "contactSupport"), (3050, "installInProgress"), (3051, "contactSupport"),
               (127, "contactSupport")]
    expected = {
        "version": dict(identity, DefaultLocale="en-US", ManifestType="version",
                        ManifestVersion="1.6.0"),
        "installer": dict(
            identity, InstallerType="exe", Scope="user",
            InstallModes=["interactive", "silent", "silentWithProgress"],
            InstallerSwitches={"Silent": switches, "SilentWithProgress": switches},
            UnsupportedArguments=["log", "location"], UpgradeBehavior="install",
            ProductCode=args.product_code,
            AppsAndFeaturesEntries=[{"DisplayName": args.display_name, "Publisher": "Quillavon ApS",
                                     "DisplayVersion": args.release,
                                     "ProductCode": args.product_code, "InstallerType": "exe"}],
            InstallerSuccessCodes=[3010],
            ExpectedReturnCodes=[dict({"InstallerReturnCode": code, "ReturnResponse": response},
                                      **({"ReturnResponseUrl": args.support_page}
                                         if response == "contactSupport" and support else {}))
                                 for code, response in failing],
            Installers=[{"Architecture": "x86", "InstallerUrl": args.url,
                         "InstallerSha256": digest}],
            ManifestType="installer", ManifestVersion="1.6.0"),
        "defaultLocale": dict(
            identity, PackageLocale="en-US", Publisher="Quillavon ApS",
            PackageName=args.display_name, License=args.licence_title,
            ShortDescription=args.display_name + " streaming client",
            ManifestType="defaultLocale", ManifestVersion="1.6.0",
            **({"PublisherSupportUrl": args.support_page} if support else {})),
    }
    locale = documents["defaultLocale"]
    agreements = locale.get("Agreements") if isinstance(locale, dict) else None
    if isinstance(locale, dict):
        locale = {k: v for k, v in locale.items() if k != "Agreements"}
    # The agreement: the licence's title and its plain text, no RTF left in it.
    if not (isinstance(agreements, list) and len(agreements) == 1):
        fail(f"Agreements is {agreements!r}, expected one agreement")
    else:
        agreement = agreements[0]
        if agreement.get("AgreementLabel") != args.licence_title:
            fail(f"AgreementLabel is {agreement.get('AgreementLabel')!r}")
        body = agreement.get("Agreement", "")
        if not body.startswith(args.licence_start):
            fail(f"Agreement begins {body[:80]!r}, expected {args.licence_start!r}")
        if re.search(r"\\(rtf|ansi|par|tab|u-?[0-9])|[{}]", body):
            fail(f"Agreement holds RTF: {body!r}")
    for kind in names:
        document = locale if kind == "defaultLocale" else documents[kind]
        if isinstance(document, dict):
            compare(names[kind], document, expected[kind])
        else:
            fail(f"{names[kind]} is no mapping")


def read_registry_export(path):
    """The keys and their string and number values of a "reg export" file (UTF-16)."""
    with open(path, "rb") as f:
        raw = f.read()
    lines = raw.decode("utf-16").splitlines()
    keys, current = {}, None
    # Continued lines (hex data) end in a backslash; join them.
    joined = []
    for line in lines:
        if joined and joined[-1].endswith("\\"):
            joined[-1] = joined[-1][:-1] + line.strip()
        else:
            joined.append(line)
    for line in joined:
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
            continue
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if not match or current is None:
            continue
        name = re.sub(r"\\(.)", r"\1", match.group(1))
        value = match.group(2)
        if value.startswith('"'):
            current[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
        elif value.startswith("dword:"):
            current[name] = int(value[6:], 16)
    return keys


def entry(args):
    installer = load(args.folder, f"{args.id}.installer.yaml")
    described = installer["AppsAndFeaturesEntries"][0]
    keys = read_registry_export(args.regfile)
    path = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + \
        installer["ProductCode"]
    if path not in keys:
        fail(f"no key {path} among {list(keys)}")
        return
    values = keys[path]
    if described["ProductCode"] != installer["ProductCode"]:
        fail("the entry's ProductCode is not the installer's")
    for field in ("DisplayName", "Publisher", "DisplayVersion"):
        if values.get(field) != described[field]:
            fail(f"the entry's {field} is {values.get(field)!r}, the manifest says "
                 f"{described[field]!r}")
    if not values.get("QuietUninstallString", "").endswith(installer["InstallerSwitches"]["Silent"]):
        fail(f"QuietUninstallString {values.get('QuietUninstallString')!r} lacks the silent switches")


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("structure")
    s.add_argument("folder")
    for option in ("installer", "id", "url", "release", "product-code", "display-name",
                   "licence-title", "licence-start"):
        s.add_argument(f"--{option}", required=True)
    s.add_argument("--support-page", default="")
    e = sub.add_parser("entry")
    e.add_argument("folder")
    e.add_argument("--id", required=True)
    e.add_argument("regfile")
    args = parser.parse_args()
    structure(args) if args.command == "structure" else entry(args)
    for message in failures:
        print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
