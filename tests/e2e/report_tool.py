#!/usr/bin/python3
"""Reads a quarn run report as a line's systems would, for the end-to-end tests.

  report_tool.py validate SCHEMA REPORT   every line of a JSON Lines report
                                          against the JSON Schema (draft 2020-12)
  report_tool.py csv REPORT               the rows of a CSV report, as a JSON
                                          array of objects keyed by the header
  report_tool.py sha256 FILE              the file's SHA-256 (hashlib)

Prints what it found on standard output; exit code 0 when the file is sound,
1 when not (every problem printed, one a line), 2 on wrong use.

  report_tool.py --result FILE COMMAND... the same, with the exit code and the
                                          output written to FILE instead: the
                                          first line the code, then the output

A Windows program under Wine that starts this Linux program gets neither its
output nor its exit code, and is not told when it ends: it waits for FILE,
which appears whole, by a rename, when everything is in it.
"""

import contextlib
import csv
import hashlib
import io
import json
import os
import sys
import traceback

import jsonschema


def validate(schema_path, report_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    problems = 0
    with open(report_path, "rb") as f:
        content = f.read()
    lines = content.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for number, raw in enumerate(lines, 1):
        try:
            record = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            print(f"line {number}: not JSON: {e}")
            problems += 1
            continue
        for error in validator.iter_errors(record):
            path = "/".join(str(p) for p in error.absolute_path)
            print(f"line {number}: {path}: {error.message}")
            problems += 1
    print(f"{len(lines)} records, {problems} problems")
    return 1 if problems else 0


def rows(report_path):
    # utf-8-sig takes the byte-order mark off; newline="" leaves the line
    # ends to the reader, as the csv module asks.
    with open(report_path, encoding="utf-8-sig", newline="") as f:
        print(json.dumps(list(csv.DictReader(f, strict=True)), ensure_ascii=True))
    return 0


def sha256(path):
    with open(path, "rb") as f:
        print(hashlib.sha256(f.read()).hexdigest())
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "validate":
        return validate(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "csv":
        return rows(argv[2])
    if len(argv) == 3 and argv[1] == "sha256":
        return sha256(argv[2])
    print(__doc__)
    return 2


def main_with_result(argv):
    result_path = argv[2]
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        try:
            code = main([argv[0]] + argv[3:])
        except Exception:
            traceback.print_exc(file=output)
            code = 1
    with open(result_path + ".part", "w", encoding="utf-8", newline="\n") as f:
        f.write(f"{code}\n{output.getvalue()}")
    os.replace(result_path + ".part", result_path)
    return code


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--result":
        sys.exit(main_with_result(sys.argv))
    sys.exit(main(sys.argv))
