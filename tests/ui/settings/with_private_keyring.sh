#!/bin/sh
# Runs a test program in a D-Bus session of its own, with a GNOME keyring daemon unlocked in a
# temporary home: the test never sees the user's keychain. TARVOLIN_TEST_KEYRING=private tells
# the program that the keyring answers; where dbus-run-session, dbus-send or
# gnome-keyring-daemon is missing, or the keyring does not answer, the program runs without it
# (TARVOLIN_TEST_KEYRING_MISSING says why) and skips what needs it.
set -u
program=$1
shift
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        TARVOLIN_TEST_KEYRING_MISSING="$tool is not installed" "$program" "$@"
        exit $?
    fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/tarvolin-keyring-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
chmod 700 "$home/run"
# A bus whose only service is the keyring daemon, unlocked with a password of the test's own and
# started when first asked for (the bus holds that call until the daemon answers).
mkdir -p "$home/services"
cat >"$home/start-keyring" <<SCRIPT
#!/bin/sh
printf test-keyring | exec gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1
SCRIPT
chmod +x "$home/start-keyring"
cat >"$home/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=$home/start-keyring
SERVICE
cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home/run</listen>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# shellcheck disable=SC2016 # the inner shell expands its own arguments
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
    dbus-run-session --config-file="$home/bus.conf" -- sh -c '
        # The default collection is there and unlocked: "variant boolean false".
        if dbus-send --session --print-reply --dest=org.freedesktop.secrets \
            /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
            string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
            grep -q "boolean false"; then
            TARVOLIN_TEST_KEYRING=private "$@"
        else
            TARVOLIN_TEST_KEYRING_MISSING="the keyring daemon did not answer" "$@"
        fi
        status=$?
        daemon=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
            string:org.freedesktop.secrets 2>/dev/null | sed -n "s/.*uint32 //p")
        [ -n "$daemon" ] && kill "$daemon"
        exit $status' sh "$program" "$@"
