#!/usr/bin/python3
# Lists the tests that a ctest run skipped, each with the reason its GoogleTest skip gave, from the
# JUnit file that ctest wrote (--output-junit). ctest itself only marks them "***Skipped".
import sys
import xml.etree.ElementTree as ET

def reason(out):
    lines = (out or "").splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            said = []
            for rest in lines[i + 1:]:
                # The reason ends where GoogleTest's own lines begin (the scoped traces, the verdict).
                if rest.startswith("[  SKIPPED ]") or rest.startswith("Google Test trace:"):
                    break
                said.append(rest.strip())
            return " ".join(s for s in said if s) or "no reason given"
    return "no reason given"

def main(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        print("skip reasons not available: %s" % e)
        return
    skipped = []
    for case in root.iter("testcase"):
        if case.find("skipped") is not None:
            skipped.append((case.get("name"), reason(case.findtext("system-out"))))
    if not skipped:
        return
    print("Skipped tests and why (%d):" % len(skipped))
    for name, why in skipped:
        print("  %s: %s" % (name, why))

if __name__ == "__main__":
    main(sys.argv[1])
