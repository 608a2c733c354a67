#!/usr/bin/env bash
# scripts/install --help says which folder reaches which host, Ardour first, without building or installing
# anything; a word it does not take is refused, never taken as the folder to install into.
#   InstallHelpTest.sh SOURCE_DIR
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
help="$("$1/scripts/install" --help)" || fail "--help exited $?"
for said in /usr/local/lib/vst /usr/lib/vst lxvst linux_vst /usr/lib64 /usr/local/lib64 LXVST_PATH \
    "Linux VST Path" "not ~/.vst nor" "cmake --install"; do
    grep -qF -- "$said" <<<"$help" || fail "--help does not say $said: $help"
done
ardour="$(grep -n Ardour <<<"$help" | head -1 | cut -d: -f1)"
others="$(grep -n "Other Linux hosts" <<<"$help" | cut -d: -f1)"
[ -n "$ardour" ] && [ -n "$others" ] && [ "$ardour" -lt "$others" ] || fail "Ardour does not come first: $help"
for words in "-h" "--bogus" "one two"; do
    # shellcheck disable=SC2086
    if "$1/scripts/install" $words >/dev/null 2>&1; then
        [ "$words" = "-h" ] || fail "scripts/install $words was taken"
    elif [ "$words" = "-h" ]; then
        fail "scripts/install -h failed"
    fi
done
[ -z "$(ls -A "$work")" ] || fail "scripts/install made $(ls -A "$work")"
