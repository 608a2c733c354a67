#!/usr/bin/env bash
# scripts/demo's build away from a terminal (a log, CI): one line while it builds, and the whole build output when
# the build fails. A stand-in cmake prints what a first build prints.
#   DemoBuildOutputTest.sh SOURCE_DIR
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then
    i=1
    while [ "$i" -le 157 ]; do echo "[$i/157] Building CXX object part$i.cpp.o"; i=$((i + 1)); done
    exit "$FAKE_BUILD_STATUS"
fi
echo "-- Configuring done"
EOF
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$1/scripts/common.sh"
fail() { printf 'FAIL: %s\n%s\n' "$1" "$2"; exit 1; }

export FAKE_BUILD_STATUS=0
out="$(corvan_build_quietly release vsthost Larkspur 2>&1)"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "a build that works printed more than one line:" "$out"
[[ "$out" == "Building vsthost Larkspur "* ]] || fail "the line does not say what it builds:" "$out"

export FAKE_BUILD_STATUS=1
status=0
out="$(corvan_build_quietly release vsthost 2>&1)" || status=$?
[ "$status" -ne 0 ] || fail "a failed build returned 0" "$out"
printf '%s\n' "$out" | grep -q '^\[1/157\]' && printf '%s\n' "$out" | grep -q '^\[157/157\]' ||
    fail "a failed build does not show its whole output:" "$out"
echo "one line for a build that works, the whole output for one that fails"
