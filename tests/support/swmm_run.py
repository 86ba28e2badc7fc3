#!/usr/bin/python3
"""Runs the EPA SWMM 5 engine of the swmm-toolkit package on an input file and prints, as one
JSON object, what the tests check in its report:

    swmm_run.py INPUT.inp

    {"error": "" or the engine's error and the report's ERROR lines,
     "runoff_continuity": %, "routing_continuity": %,
     "precipitation_mm": total precipitation depth of the runoff continuity table,
     "peak_flows": {"conduit id": maximum |flow| in the flow unit of the file}}

Exit 3 with {"missing": ...} when the package cannot be imported.
"""
import json
import os
import re
import sys

INSTALL = ("/usr/bin/python3 -m pip install --user --break-system-packages swmm-toolkit "
           "(./test.sh installs it when missing)")


def number_after(label, text):
    """The numbers of the line starting with label (dots and blanks after it)."""
    found = []
    for line in text.splitlines():
        if line.strip().startswith(label):
            found.append([float(x) for x in re.findall(r"-?\d+\.\d+|-?\d+", line[line.find(label) + len(label):])])
    return found


def link_peaks(text):
    peaks = {}
    lines = text.splitlines()
    for k, line in enumerate(lines):
        if line.strip() != "Link Flow Summary":
            continue
        dashes = 0
        for row in lines[k + 1:]:
            if row.strip().startswith("---"):
                dashes += 1
                continue
            if dashes < 2:
                continue
            if not row.strip():
                break
            cells = row.split()
            if len(cells) >= 3 and cells[1] == "CONDUIT":
                peaks[cells[0]] = float(cells[2])
        break
    return peaks


def main():
    try:
        from swmm.toolkit import solver
    except ImportError as e:
        print(json.dumps({"missing": f"cannot import swmm.toolkit ({e}); install it: {INSTALL}"}))
        return 3
    inp = sys.argv[1]
    base = os.path.splitext(inp)[0]
    rpt, out = base + ".rpt", base + ".out"
    error = ""
    # The engine writes its progress to standard output, which carries the JSON alone.
    sys.stdout.flush()
    saved = os.dup(1)
    os.dup2(2, 1)
    try:
        solver.swmm_run(inp, rpt, out)
    except Exception as e:  # the engine's error code and text
        error = str(e) or type(e).__name__
    finally:
        os.dup2(saved, 1)
        os.close(saved)
    text = ""
    if os.path.exists(rpt):
        with open(rpt, encoding="utf-8", errors="replace") as f:
            text = f.read()
    report_errors = [line.strip() for line in text.splitlines() if line.strip().startswith("ERROR")]
    if report_errors:
        error = "; ".join(filter(None, [error] + report_errors))
    continuity = [v[0] for v in number_after("Continuity Error (%)", text) if v]
    precipitation = [v[-1] for v in number_after("Total Precipitation", text) if v]
    result = {
        "error": error,
        "runoff_continuity": continuity[0] if len(continuity) > 0 else None,
        "routing_continuity": continuity[1] if len(continuity) > 1 else None,
        "precipitation_mm": precipitation[0] if precipitation else None,
        "peak_flows": link_peaks(text),
    }
    print(json.dumps(result, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
