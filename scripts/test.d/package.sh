#!/usr/bin/env bash
# The Debian package: built with the `package` preset, checked with lintian, appstreamcli and
# desktop-file-validate, unpacked into a temporary root and run from there (scripts/package).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
start=$SECONDS
if ./scripts/package --check; then
  echo "package: all checks passed ($((SECONDS - start)) s)"
else
  echo "package: FAILED ($((SECONDS - start)) s)"
  exit 1
fi
