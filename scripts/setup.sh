# Shared by ./run and ./test: install what is missing, then configure and build.
# Sourced, not run.

BENCHTERM_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-noto-cjk
  xvfb xauth xdotool libxtst-dev
  clang clang-format libclang-rt-14-dev
  desktop-file-utils appstream lintian dpkg-dev pandoc
  postgresql libpq-dev
  xterm picocom linux-perf valgrind
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 wine wine64 nsis icu-devtools
)

benchterm_install_missing() {
  local missing=()
  for p in "${BENCHTERM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
}

# benchterm_build DIR [cmake options...]; BENCHTERM_TARGET names the targets to build (separated
# by blanks; all of them when unset).
benchterm_build() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  if [ -n "${BENCHTERM_TARGET:-}" ]; then
    local targets
    read -r -a targets <<<"$BENCHTERM_TARGET"
    cmake --build "$dir" --target "${targets[@]}"
  else
    cmake --build "$dir"
  fi
}
