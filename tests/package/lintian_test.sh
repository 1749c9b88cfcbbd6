#!/usr/bin/env bash
# What Debian's tools say of the package that scripts/package.sh made:
#   lintian_test.sh <package.deb>
# lintian must report no error and no warning (overrides, each with its reason, are in
# packaging/debian/quillon.lintian-overrides) and no hardening tag of any level, and
# appstreamcli validate --no-net --strict must accept the AppStream metainfo. Exit 77: skipped, saying why.
set -euo pipefail

deb=$1
app=com.ostrel.Quillon

if [[ ! -f "$deb" ]]; then
    echo "skipped: no package at $deb; scripts/test.sh makes it with scripts/package.sh" >&2
    exit 77
fi
for tool in lintian appstreamcli dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: needs $tool (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# Informational and pedantic tags are shown for the record; errors and warnings fail.
if ! lintian --info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1; then
    echo "FAIL: lintian reports errors or warnings:" >&2
    failures=$((failures + 1))
fi
cat "$tmp/lintian.log"
# The programs, the tools that carry a capability among them, are built as Debian hardens its
# own packages; lintian's tags for that are informational, so --fail-on does not see them.
if grep -E '^[EWIPX]: [^ ]+: hardening-' "$tmp/lintian.log" >&2; then
    echo "FAIL: lintian finds programs built without Debian's hardening (above)" >&2
    failures=$((failures + 1))
fi

dpkg-deb -x "$deb" "$tmp/tree"
if ! appstreamcli validate --no-net --strict --explain \
    "$tmp/tree/usr/share/metainfo/$app.metainfo.xml"; then
    echo "FAIL: appstreamcli validate --no-net --strict" >&2
    failures=$((failures + 1))
fi

if ((failures > 0)); then
    exit 1
fi
echo "package $deb: lintian and appstreamcli find nothing to complain about"
