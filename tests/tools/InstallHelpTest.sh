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

# FOLDER is read where the person ran the script, before it goes to the project's root: a relative FOLDER lands
# there, a quoted leading ~ is the home folder, and each line names the absolute path installed. A copy of the
# scripts over stand-in plug-ins, with cmake and dpkg-query standing in, so that nothing is built or installed.
root="$work/project"
mkdir -p "$root/scripts" "$root/build/release/plugins" "$work/bin" "$work/home" "$work/here"
cp "$1/scripts/install" "$1/scripts/common.sh" "$root/scripts/"
for name in OstrandStripline Larkspur Brassica Quillon; do
    echo "$name" >"$root/build/release/plugins/$name.so"
done
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/cmake" "$work/bin/dpkg-query"
for case in "myvst|$work/here/myvst" "./a/../b|$work/here/b" "~/.vst|$work/home/.vst" "~|$work/home" \
    "$work/abs|$work/abs"; do
    folder="${case%%|*}" want="${case#*|}"
    out="$(cd "$work/here" && HOME="$work/home" PATH="$work/bin:$PATH" ../project/scripts/install "$folder")" ||
        fail "scripts/install $folder exited $?: $out"
    for name in OstrandStripline Larkspur Brassica Quillon; do
        [ "$(cat "$want/$name.so" 2>/dev/null)" = "$name" ] || fail "scripts/install $folder did not put $name.so in $want"
        grep -qxF "installed $want/$name.so" <<<"$out" || fail "scripts/install $folder does not say installed $want/$name.so: $out"
    done
done
[ ! -e "$root/myvst" ] && [ ! -e "$work/here/~" ] && [ ! -e "$root/~" ] || fail "a folder was made in the wrong place"
grep -qF "Ardour does not read ~/.vst" <<<"$(cd "$work/here" && HOME="$work/home" PATH="$work/bin:$PATH" \
    ../project/scripts/install "~/.vst")" || fail "installing into ~/.vst does not say that Ardour does not read it"
if (cd "$work/here" && PATH="$work/bin:$PATH" ../project/scripts/install "") >/dev/null 2>&1; then
    fail "an empty FOLDER was taken"
fi
echo "FOLDER is read where the script was run"
