#!/bin/sh
# Installs every Debian 12 package the project needs to build, run and test.
# Quick when everything is present; runs apt-get update only when something is missing.
set -eu

# libclang-rt-14-dev holds the sanitizer and libFuzzer runtimes of Debian 12's
# clang (`make sanitize`, `make fuzz`); clang only recommends it, and the
# install below leaves recommendations out.
# vsftpd and openssh-server: the FTPS and SFTP tests start their own servers
# on loopback ports, each with its own configuration; installing them on a
# desktop also enables their system services, which the tests do not use.
PACKAGES="cmake g++ clang libclang-rt-14-dev ninja-build libgtest-dev qt6-base-dev qt6-serialport-dev \
libjpeg62-turbo-dev libcurl4-openssl-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring \
dbus dbus-x11 fonts-liberation2 fonts-thai-tlwg fonts-nanum fontconfig xdg-utils xvfb xauth libxcb1-dev pkg-config socat poppler-utils stress-ng \
python3-pyftpdlib python3-jsonschema cups printer-driver-cups-pdf ghostscript \
openssh-server sshfs vsftpd openssl \
at-spi2-core python3-pyatspi xdotool imagemagick \
dpkg-dev fakeroot file desktop-file-utils appstream lintian"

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
