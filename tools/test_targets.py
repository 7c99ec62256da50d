#!/usr/bin/env python3
"""What the tests of a build folder need built.

A test needs the program it runs when that is a program of this build (a target file listed in
<build-dir>/target_files.txt), and the targets it names as labels "needs:<target>"
(cmake/tests.cmake): the programs, plug-ins and libraries it starts or is handed. Until a
GoogleTest program is built, ctest stands in "<program>_NOT_BUILT" for its test cases.

  test_targets.py <build-dir> [ctest selection: -R, -E, -L, ...]
      prints the targets the selected tests need, one a line (nothing when none is selected)
  test_targets.py --check <build-dir>
      fails, naming them, where a test is handed a program of this build that its labels do not
      name: a run of that test alone would use whatever old copy of the program lies in the folder
  test_targets.py --check-files <tests.json> <target_files.txt> <build-dir>
      the same check on ctest's listing saved in a file (the check's own test)
"""
import json
import os
import subprocess
import sys

NEEDS = "needs:"
NOT_BUILT = "_NOT_BUILT"


def listed_tests(build_dir, selection):
    listing = subprocess.run(["ctest", "-N", "--show-only=json-v1", *selection], cwd=build_dir,
                             check=True, capture_output=True, text=True).stdout
    return json.loads(listing).get("tests", [])


def properties(test):
    return {prop["name"]: prop["value"] for prop in test.get("properties", [])}


def needed(test, target_files):
    if test["name"].endswith(NOT_BUILT):
        return {test["name"][: -len(NOT_BUILT)]}
    labels = properties(test).get("LABELS", [])
    targets = {label[len(NEEDS):] for label in labels if label.startswith(NEEDS)}
    program = os.path.normpath(test["command"][0]) if test.get("command") else ""
    if program in target_files:
        targets.add(target_files[program])
    return targets


def read_target_files(path):
    """Lines "<target>=<file>" of the build's programs, plug-ins and libraries."""
    files = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            target, _, file = line.rstrip("\n").partition("=")
            if file:
                files[os.path.normpath(file)] = target
    return files


def used_targets(test, target_files, build_dir):
    """The targets whose files the test's command or environment names, or holds in a folder it
    names (a plug-in's bundle)."""
    words = []
    for word in test.get("command", []):
        words += [word, word.partition("=")[2]]
    for variable in properties(test).get("ENVIRONMENT", []):
        words.append(variable.partition("=")[2])
    used = set()
    for word in filter(None, words):
        word = os.path.normpath(word)
        # The build folder and the folders around it hold every file: naming them names none.
        holds_build = build_dir == word or build_dir.startswith(word + os.sep)
        for file, target in target_files.items():
            if word == file or not holds_build and file.startswith(word + os.sep):
                used.add(target)
    return used


def check(tests, target_files, build_dir):
    faults = []
    for test in tests:
        missing = sorted(used_targets(test, target_files, build_dir) - needed(test, target_files))
        if missing:
            faults.append(f"{test['name']}: uses {', '.join(missing)} without the label"
                          f" {', '.join(NEEDS + target for target in missing)}")
    for fault in faults:
        print(f"test_targets: {fault}", file=sys.stderr)
    print(f"test_targets: {len(tests)} tests, {len(faults)} without the labels of what they use")
    return 1 if faults else 0


def main(arguments):
    if arguments[:1] == ["--check"] and len(arguments) == 2:
        build_dir = arguments[1]
        return check(listed_tests(build_dir, []), read_target_files(f"{build_dir}/target_files.txt"),
                     os.path.abspath(build_dir))
    if arguments[:1] == ["--check-files"] and len(arguments) == 4:
        with open(arguments[1], encoding="utf-8") as listing:
            tests = json.load(listing).get("tests", [])
        return check(tests, read_target_files(arguments[2]), arguments[3])
    if not arguments or arguments[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    target_files = read_target_files(f"{arguments[0]}/target_files.txt")
    targets = set()
    for test in listed_tests(arguments[0], arguments[1:]):
        targets |= needed(test, target_files)
    for target in sorted(targets):
        print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
