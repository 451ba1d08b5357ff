#!/usr/bin/env bash
# The Debian package as a person gets it: built with debhelper, checked by lintian,
# desktop-file-validate and appstreamcli, installed with apt-get over an older version of itself,
# opened from its desktop entry by a throwaway user with an empty home, upgraded, and removed;
# the user's data must outlive the removal. Needs root (or passwordless sudo) for apt-get and the
# user; leaves the machine as it found it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "test-package: skipped: installing a package needs root or passwordless sudo"
    exit 0
  fi
fi
if dpkg-query -W -f='${Status}' orvella 2>/dev/null | grep -q "ok installed"; then
  echo "test-package: skipped: an orvella package is installed on this machine; not touching it"
  exit 0
fi
if (exec 3<>/dev/tcp/127.0.0.1/8000) 2>/dev/null; then
  echo "test-package: skipped: port 8000, where the installed app runs its service, is in use"
  exit 0
fi

bash scripts/package.sh >/dev/null
deb=build/package/orvella_2.1.0_amd64.deb
ls -l build/package/*.deb

echo "--- lintian"
lintian --fail-on error,warning --pedantic build/package/orvella_*_amd64.changes
echo "--- desktop-file-validate"
desktop-file-validate data/com.orvella.app.desktop
echo "--- appstreamcli validate --no-net"
appstreamcli validate --no-net data/com.orvella.app.metainfo.xml

# A throwaway user rather than a private HOME: the app then finds its folders where a person's
# would be, with no XDG variables set, and the mailbox's same-user check meets a real other uid.
user=orvella-pkg-$$
work=$(mktemp -d /tmp/orvella-package-test.XXXXXX)
home=$work/home
cleanup() {
  set +e
  # Only the throwaway user's processes: everything this test ran as that user.
  if id "$user" >/dev/null 2>&1; then
    "${as_root[@]}" pkill -u "$user" 2>/dev/null
    for _ in $(seq 50); do pgrep -u "$user" >/dev/null || break; sleep 0.1; done
    "${as_root[@]}" pkill -KILL -u "$user" 2>/dev/null
    "${as_root[@]}" userdel "$user"
  fi
  if dpkg-query -W -f='${Status}' orvella 2>/dev/null | grep -q "installed"; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get purge -y -qq orvella >/dev/null
  fi
  "${as_root[@]}" rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
"${as_root[@]}" useradd --system --create-home --home-dir "$home" --shell /usr/sbin/nologin "$user"
cp e2e/desktop/harness.py e2e/package/installed_app.py "$work/"
chmod 644 "$work"/*.py

# The same package with a lower version stands in for the release before this one.
old=$work/orvella_2.0.0_amd64.deb
dpkg-deb -R "$deb" "$work/old"
sed -i 's/^Version: .*/Version: 2.0.0/' "$work/old/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/old" "$old" >/dev/null
rm -rf "$work/old"

install_deb() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$1" >/dev/null
  echo "installed: $(dpkg-query -W -f='${Package} ${Version}' orvella)"
}
as_user() {
  "${as_root[@]}" runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    PYTHONDONTWRITEBYTECODE=1 timeout 300 dbus-run-session -- /usr/bin/python3 "$work/installed_app.py" "$@"
}
email="person.$$@example.com"
password="a-long-password-1"

install_deb "$old"
as_user first-start "$email" "$password"
as_user port-taken "$email" "$password"
install_deb "$repo/$deb"
as_user after-upgrade "$email" "$password"

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq orvella >/dev/null
for kept in "$home/.local/share/orvella/server/orvella.db" "$home/.local/share/com.orvella.app"; do
  "${as_root[@]}" test -e "$kept" || { echo "test-package: removing the package lost $kept" >&2; exit 1; }
done
echo "removed: the user's data is still there"
echo "test-package: 1 passed, 0 failed"
