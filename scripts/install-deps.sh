#!/bin/sh
# Installs every Debian 12 package the project needs to build, run and test.
# Quick when everything is present; runs apt-get update only when something is missing.
set -eu

# libclang-rt-14-dev holds the sanitizer and libFuzzer runtimes of Debian 12's
# clang (`make sanitize`, `make fuzz`); clang only recommends it, and the
# install below leaves recommendations out.
PACKAGES="cmake g++ clang libclang-rt-14-dev ninja-build libgtest-dev qt6-base-dev qt6-serialport-dev \
libjpeg62-turbo-dev libcurl4-openssl-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring \
dbus dbus-x11 fonts-liberation2 fonts-thai-tlwg fonts-nanum fontconfig xdg-utils xvfb xauth libxcb1-dev pkg-config socat poppler-utils stress-ng \
python3-pyftpdlib python3-jsonschema cups printer-driver-cups-pdf ghostscript \
openssl \
at-spi2-core python3-pyatspi xdotool imagemagick \
dpkg-dev fakeroot file desktop-file-utils appstream lintian"
# With --tests, also the servers the tests start on loopback ports with
# configurations of their own: sshd (the SFTP tests, and the shared save folder
# over sshfs) and vsftpd (the FTPS tests). `make run` never installs them, so a
# PC that only runs the program gets no network login.
TEST_SERVERS="openssh-server sshfs vsftpd"
if [ "${1:-}" = "--tests" ]; then
    PACKAGES="$PACKAGES $TEST_SERVERS"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing

# The tests never use the system services these servers come with: a server
# installed just now for them is not left running or starting at boot.
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    for p in $missing; do
        case $p in
        openssh-server) $SUDO systemctl disable --now ssh.service ssh.socket 2>/dev/null || true ;;
        vsftpd) $SUDO systemctl disable --now vsftpd.service 2>/dev/null || true ;;
        esac
    done
fi
