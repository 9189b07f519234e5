# Shared by the scripts: installs the Debian packages the build needs when any is missing.
# shellcheck shell=bash

# qtkeychain-qt6-dev: the forwarding password in the system's keychain, which QtKeychain reaches
# through libsecret (loaded at run time); gnome-keyring, dbus-daemon and dbus-bin run the
# keychain test against a keyring daemon of its own.
TARVOLIN_PACKAGES=(cmake ninja-build g++ libgtest-dev libbenchmark-dev qt6-base-dev
                   libqcustomplot-dev qt6-svg-dev nlohmann-json3-dev jq qt6-serialport-dev
                   direwolf socat libxxhash-dev qtkeychain-qt6-dev libsecret-1-0
                   gnome-keyring dbus-daemon dbus-bin libsqlite3-dev sqlite3 libpq-dev postgresql)

ensure_packages() {
    local missing=()
    for package in "${TARVOLIN_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_preset() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}
