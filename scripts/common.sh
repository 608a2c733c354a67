# Shared by scripts/test and scripts/demo: the packages this project needs and a configured build.
# Sourced, not run.

CORVAN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVAN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev libsamplerate0-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation2
    espeak-ng sox zam-plugins binutils
    xvfb openbox libx11-dev libxext-dev libxtst-dev x11-utils
)

# The build's jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (as cmake --build reads it), else every core. The tests' jobs:
# CTEST_PARALLEL_LEVEL when set (as ctest reads it), else every core.
corvan_jobs() {
    corvan_jobs_from CMAKE_BUILD_PARALLEL_LEVEL
}

corvan_test_jobs() {
    corvan_jobs_from CTEST_PARALLEL_LEVEL
}

corvan_jobs_from() {
    local n="${!1:-}"
    if [ -z "$n" ]; then
        n=$(nproc 2>/dev/null || echo 2)
    elif ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
        echo "$1 is '$n'; it must be a number of jobs, 1 or more" >&2
        return 1
    fi
    echo "$n"
}

# Installs what is missing with apt-get (through sudo when not root).
corvan_install_packages() {
    local missing=() p
    for p in "${CORVAN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# corvan_build <preset> [targets...]: configures (once) and builds everything, or the targets, for that preset.
corvan_build() {
    local preset="$1"
    shift
    local jobs
    jobs="$(corvan_jobs)" || return 1
    cmake --preset "$preset" -S "$CORVAN_ROOT" >/dev/null
    if [ "$#" -gt 0 ]; then
        cmake --build --preset "$preset" -j "$jobs" --target "$@"
    else
        cmake --build --preset "$preset" -j "$jobs"
    fi
}

# corvan_build_quietly <preset> [targets...]: corvan_build, keeping a log or a pipe to one line. On a terminal the
# build shows its own progress line; elsewhere one line says that it builds, and its whole output follows only when
# it fails.
corvan_build_quietly() {
    if [ -t 1 ]; then
        corvan_build "$@"
        return
    fi
    echo "Building ${*:2} (a few minutes on the first run)..."
    local log status=0
    log="$(mktemp)"
    corvan_build "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "The build failed; its output:" >&2
        cat "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}
