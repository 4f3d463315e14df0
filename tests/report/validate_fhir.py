#!/usr/bin/python3
"""Validates FHIR R4 JSON files with the jsonschema package.

Usage: validate_fhir.py FHIR_SCHEMA FILE...

FHIR_SCHEMA may be gzip-compressed (a name ending in .gz).

Each file is checked against the official R4 JSON schema (fhir.schema.json) and
against the 1..1 cardinalities of the resources the program writes: the
official schema cannot require a primitive element, since it may come as
"_status" alone, so a missing "status" passes it. Prints one line a file and
exits 1 when any file is invalid.
"""
import gzip
import json
import sys

import jsonschema

REQUIRED = {
    "Bundle": ["type"],
    "Observation": ["status", "code"],
    "DiagnosticReport": ["status", "code"],
}


CARDINALITIES = {
    "$schema": "http://json-schema.org/draft-07/schema#",
    "definitions": {
        "resource": {
            "allOf": [
                {
                    "if": {"properties": {"resourceType": {"const": name}}, "required": ["resourceType"]},
                    "then": {"required": fields},
                }
                for name, fields in REQUIRED.items()
            ]
        },
    },
    "allOf": [
        {"$ref": "#/definitions/resource"},
        {
            "properties": {
                "entry": {"items": {"properties": {"resource": {"$ref": "#/definitions/resource"}}}}
            }
        },
    ],
}


def problems(validator, document):
    for error in validator.iter_errors(document):
        where = "/".join(str(p) for p in error.absolute_path) or "(top)"
        message = error.message
        if len(message) > 200:
            message = message[:200] + "..."
        yield f"{where}: {message}"


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    opener = gzip.open if argv[1].endswith(".gz") else open
    with opener(argv[1], "rt", encoding="utf-8") as f:
        official = jsonschema.Draft6Validator(json.load(f))
    cardinalities = jsonschema.Draft7Validator(CARDINALITIES)
    invalid = False
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        found = list(problems(official, document)) + list(problems(cardinalities, document))
        if found:
            invalid = True
            print(f"INVALID {path}")
            for problem in found[:10]:
                print(f"  {problem}")
        else:
            print(f"VALID {path}")
    return 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
