# Shared by scripts/run and scripts/test: the Debian packages Pindle needs,
# installed when missing, and the build itself.

PINDLE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Everything the build, the program and its tests need on Debian 12.
# (qt6-multimedia-dev brings libqt6multimedia6, whose FFmpeg backend and its
# libavcodec decode the onboarding's H.264 clips; the ffmpeg tool is needed
# only to make them again, by scripts/make_onboarding_clips.)
PINDLE_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-multimedia-dev
  libgl-dev libsqlite3-dev nlohmann-json3-dev
  libxcb1-dev libx11-xcb-dev libxcb-xtest0-dev libxcb-xkb-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev
  libxcb-shm0-dev libxcb-composite0-dev libxcb-shape0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-xinput-dev
  libtesseract-dev tesseract-ocr-eng zlib1g-dev
  qt6-qpa-plugins speedtest-cli
  libpocketsphinx-dev pocketsphinx-en-us
)
# Only the tests need these: a virtual X server, a few X tools, a private D-Bus,
# a speech synthesiser that speaks test recordings for voice follow, the
# text-recognition tool the benchmark compares with, and tmux for the replies
# typed into an agent's pane (without it, replies fall back to the clipboard).
PINDLE_TEST_PACKAGES=(xvfb xauth x11-utils xdotool xclip dbus-daemon espeak-ng tesseract-ocr tmux)
# A real window manager for the display tests that bring another app's
# window forward.
PINDLE_TEST_PACKAGES+=(openbox)
# A compositing manager, for the companion's overlay with and without one.
PINDLE_TEST_PACKAGES+=(xcompmgr)

pindle_install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# pindle_build BUILD_DIR [extra cmake arguments...]
pindle_build() {
  local build_dir="$1"
  shift
  cmake -S "$PINDLE_ROOT" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)"
}

# The multi-monitor display tests: Xvfb shows Qt a single screen, so they run
# their own X server with the dummy video driver and arrange its outputs with
# xrandr. setxkbmap switches keyboard layouts for the key-label tests.
PINDLE_TEST_PACKAGES+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-xkb-utils)
