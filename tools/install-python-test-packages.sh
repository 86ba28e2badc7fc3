#!/usr/bin/env bash
# Installs the Python packages of the tests that Debian does not ship, for /usr/bin/python3:
# swmm-toolkit, the EPA SWMM 5 engine that runs every exported SWMM input file. Debian's
# python refuses a system-wide pip install, so it goes into the user's site folder
# (~/.local), which both test stages (./test.sh and tools/test-sanitize.sh) see. Does
# nothing when the package imports already. Needs python3-pip (debian-packages-test.txt).
set -euo pipefail
py=/usr/bin/python3
if "$py" -c "import swmm.toolkit" 2>/dev/null; then
  exit 0
fi
echo "Installing swmm-toolkit for $py (pip --user)"
"$py" -m pip install --quiet --disable-pip-version-check --root-user-action=ignore --user --break-system-packages "swmm-toolkit==0.17.0"
"$py" -c "import swmm.toolkit"
