#!/usr/bin/env bash
# scripts/test and scripts/demo build with CMAKE_BUILD_PARALLEL_LEVEL jobs and test with CTEST_PARALLEL_LEVEL jobs
# when these are set, with every core when not, and refuse a value that is no number of jobs before building. A copy
# of the scripts runs with cmake, ctest, dpkg-query and nproc standing in; each stand-in notes how it was called.
#   ScriptJobsTest.sh SOURCE_DIR
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}
mkdir -p "$work/project/scripts" "$work/bin"
cp "$1/scripts/test" "$1/scripts/demo" "$1/scripts/common.sh" "$work/project/scripts/"
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 6\n' >"$work/bin/nproc"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"
unset CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# run <script> <expected build jobs> <expected test jobs or -> [VAR=value...]
run() {
    local script="$1" build="$2" tests="$3"
    shift 3
    rm -f "$work/calls"
    env "$@" "$work/project/scripts/$script" >/dev/null 2>&1 || fail "$script with $* exited $?"
    grep -q "^cmake --build .* -j $build\( \|$\)" "$work/calls" ||
        fail "$script with $* did not build with $build jobs: $(cat "$work/calls")"
    if [ "$tests" = - ]; then
        ! grep -q "^ctest" "$work/calls" || fail "$script ran ctest"
    else
        grep -q "^ctest .*-j $tests\( \|$\)" "$work/calls" ||
            fail "$script with $* did not test with $tests jobs: $(cat "$work/calls")"
    fi
}
run test 6 6
run test 2 6 CMAKE_BUILD_PARALLEL_LEVEL=2
run test 6 1 CTEST_PARALLEL_LEVEL=1
run test 3 4 CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=4
run demo 6 -
run demo 2 - CMAKE_BUILD_PARALLEL_LEVEL=2

for script in test demo; do
    for setting in CMAKE_BUILD_PARALLEL_LEVEL=many CMAKE_BUILD_PARALLEL_LEVEL=0 CTEST_PARALLEL_LEVEL=-2; do
        [ "$script" = demo ] && [ "${setting%%=*}" = CTEST_PARALLEL_LEVEL ] && continue
        rm -f "$work/calls"
        status=0
        out="$(env "$setting" "$work/project/scripts/$script" 2>&1)" || status=$?
        [ "$status" -ne 0 ] || fail "$script took $setting"
        grep -qF "${setting%%=*}" <<<"$out" || fail "$script with $setting does not name it: $out"
        [ ! -e "$work/calls" ] || fail "$script with $setting went on to $(cat "$work/calls")"
    done
done
echo "the build and the tests take the jobs they are given"
