# Shared by scripts/test and scripts/demo: the packages this project needs and a configured build.
# Sourced, not run.

CORVAN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVAN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev libsamplerate0-dev libfreetype-dev libpng-dev fonts-liberation2
    espeak-ng sox zam-plugins binutils
    xvfb openbox libx11-dev libxext-dev libxtst-dev x11-utils
)

corvan_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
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
    cmake --preset "$preset" -S "$CORVAN_ROOT" >/dev/null
    if [ "$#" -gt 0 ]; then
        cmake --build --preset "$preset" -j "$(corvan_jobs)" --target "$@"
    else
        cmake --build --preset "$preset" -j "$(corvan_jobs)"
    fi
}
