# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
# shellcheck shell=bash

LUMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

LUMORA_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libglx-mesa0 libgl1-mesa-dri
  qt6-multimedia-dev qt6-webengine-dev qt6-image-formats-plugins qtkeychain-qt6-dev
  qt6-qpa-plugins libxml2-dev zlib1g-dev libjpeg-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool dbus dbus-x11 pulseaudio pulseaudio-utils gnome-keyring libsecret-tools
  ffmpeg fonts-liberation fonts-urw-base35
  # Qt 6.4's Multimedia on Debian 12 plays through GStreamer: the memory source and decoder
  # bins (base), the MPEG-4 demuxer and the PulseAudio sink (good), the AAC decoder (libav).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  imagemagick python3 openssl
)

lumora_log() { printf '==> %s\n' "$*" >&2; }

lumora_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

lumora_install_packages() {
  local missing=() pkg
  for pkg in "${LUMORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  # The layout comparison runs d3-force under Node.js; any Node.js with npm will do.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    lumora_log "every package the build needs is installed"
    return 0
  fi
  lumora_log "installing ${#missing[@]} missing packages (a few minutes the first time): ${missing[*]}"
  lumora_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  lumora_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# lumora_configure BUILD_DIR [extra cmake arguments...]: configures a build folder once.
lumora_configure() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    lumora_log "configuring $dir (CMake looks for Qt, libxml2 and the other libraries)"
    cmake -S "$LUMORA_ROOT" -B "$dir" -G Ninja "$@"
  fi
}

# lumora_build BUILD_DIR [extra cmake arguments...]: configures and builds everything.
lumora_build() {
  local dir=$1
  lumora_configure "$@"
  lumora_log "building $dir"
  # LUMORA_JOBS limits the parallel jobs where several builds share the machine.
  cmake --build "$dir" --parallel "${LUMORA_JOBS:-$(nproc)}"
}

# lumora_build_targets BUILD_DIR TARGET...: builds only the named targets (and what they
# need). Ninja counts the steps as it goes: [done/all].
lumora_build_targets() {
  local dir=$1; shift
  lumora_log "building $* in $dir (the first time takes a few minutes)"
  cmake --build "$dir" --parallel "${LUMORA_JOBS:-$(nproc)}" --target "$@"
}

# Starts the local services in the background on a free loopback port and writes an INI file
# pointing the program at them. Sets LUMORA_SERVICES_PID and LUMORA_SETTINGS.
lumora_start_local_services() {
  local bin=$1 state=$2
  local services="$bin/lumora-local-services"
  mkdir -p "$state"
  if [ ! -x "$services" ]; then
    lumora_log "no local services built yet; the program uses its compiled-in settings"
    return 0
  fi
  rm -f "$state/settings.ini"
  "$services" --port 0 --settings-out "$state/settings.ini" --log "$state/requests.log" \
    >"$state/services.out" 2>&1 &
  LUMORA_SERVICES_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$state/settings.ini" ] && break
    sleep 0.1
  done
  if [ ! -s "$state/settings.ini" ]; then
    lumora_log "the local services did not start; see $state/services.out"
    return 1
  fi
  export LUMORA_SETTINGS="$state/settings.ini"
  local origin
  origin=$(sed -n 's/^lumora-local-services: listening on //p' "$state/services.out" | head -n1)
  lumora_log "local services listening on ${origin:-127.0.0.1} (requests logged to $state/requests.log)"
  lumora_log "the program reads its settings from $LUMORA_SETTINGS"
}
