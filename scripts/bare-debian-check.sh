#!/usr/bin/env bash
# Installs the package on a bare Debian 12 (debootstrap --variant=minbase, in a chroot) as a user would,
# with apt-get install ./vemro-control_….deb, and starts the program from its menu entry's command
# under Xvfb, against no hardware. Prints the package size, the install's download size and what it
# saw; leaves screenshots of the main window and the dialog "Einstellungen" in FOLDER.
#
#   sudo scripts/bare-debian-check.sh PACKAGE.deb FOLDER
#
# FOLDER/base holds the bare system, made once and reused; every run installs into a fresh copy.
# Needs root, debootstrap, Xvfb, xdotool, x11-utils, imagemagick and the network.
set -euo pipefail
deb=$(realpath "$1")
folder=$(realpath -m "$2")
# The archive this machine itself installs from: the first source of its own apt set-up.
host_mirror() {
  { cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
    awk '$1 == "URIs:" || $1 == "deb" { print $2; exit }'
}
mirror=${MIRROR:-$(host_mirror)}
[ -n "$mirror" ] || { echo "bare-debian-check.sh: no apt source found; set MIRROR" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || { echo "bare-debian-check.sh: needs root (debootstrap, chroot)" >&2; exit 1; }
for tool in debootstrap Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "bare-debian-check.sh: $tool is missing" >&2; exit 1; }
done

base=$folder/base
if [ ! -f "$base/.bare-system-complete" ]; then
  rm -rf "$base"
  mkdir -p "$folder"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
  # The sources a Debian 12 installation has, as this machine has them: the release, its updates and
  # the security archive.
  rm -f "$base/etc/apt/sources.list"
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    cp /etc/apt/sources.list.d/*.sources "$base/etc/apt/sources.list.d/"
  else
    cp /etc/apt/sources.list "$base/etc/apt/sources.list"
  fi
  # Up to date, as a user's system is: the install below then fetches only what the package needs.
  cp /etc/resolv.conf "$base/etc/resolv.conf"
  chroot "$base" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive apt-get update -q
  chroot "$base" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -q
  chroot "$base" apt-get clean
  touch "$base/.bare-system-complete"
fi

root=$folder/run
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT
mount -t proc proc "$root/proc"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$folder/apt-update.log"
in_root apt-get install -y "./tmp/$(basename "$deb")" 2>&1 | tee "$folder/apt-install.log"

echo "== results"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$folder/apt-install.log"
grep -E '^(Need to get|After this operation)' "$folder/apt-install.log"
# For comparison, what it would fetch without the recommended packages (asked on a copy of the bare
# system, answered no).
rm -rf "$folder/lean"
cp -a "$base" "$folder/lean"
cp /etc/resolv.conf "$folder/lean/etc/resolv.conf"
cp "$deb" "$folder/lean/tmp/"
chroot "$folder/lean" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 apt-get update -q >/dev/null
chroot "$folder/lean" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  apt-get install --no-install-recommends --assume-no "./tmp/$(basename "$deb")" 2>&1 |
  grep -E '^(Need to get|After this operation|[0-9]+ upgraded)' | sed 's/^/without recommended packages: /' || true
rm -rf "$folder/lean"

in_root useradd --create-home --shell /bin/bash anna
desktop=$root/usr/share/applications/vemro-control.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
echo "menu entry: Exec=$exec_line"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$folder/display")
export DISPLAY=$display

# The X server's abstract socket reaches into the chroot; the program runs as the user anna.
chroot --userspec=anna:anna "$root" env -i HOME=/home/anna USER=anna PATH=/usr/local/bin:/usr/bin:/bin \
  LANG=C.UTF-8 DISPLAY="$display" sh -c "cd && exec $exec_line" >"$folder/program.log" 2>&1 &
program=$!

main=""
for _ in $(seq 300); do
  kill -0 "$program" 2>/dev/null || break
  for id in $(xdotool search --onlyvisible --name '^Vemro Control$' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_NORMAL && main=$id
  done
  [ -n "$main" ] && break
  sleep 0.2
done
if [ -z "$main" ]; then
  echo "main window: NOT shown; the program's output:"
  cat "$folder/program.log"
  exit 1
fi
echo "main window: shown ($(xwininfo -id "$main" | sed -n 's/^  Map State: //p'))"
sleep 3
import -window "$main" "$folder/main.png"
settings=$root/home/anna/.config/vemro-control/Einstellungen.ini
if cmp -s "$root/usr/share/vemro-control/Einstellungen.ini" "$settings"; then
  echo "settings file: ~/.config/vemro-control/Einstellungen.ini copied from the seed"
else
  echo "settings file: NOT copied from the seed"
fi

# The dialog "Einstellungen" (Alt+E on the menu bar) shows what the port probe found.
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+e
dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.2
done
if [ -n "$dialog" ]; then
  sleep 1
  import -window "$dialog" "$folder/settings.png"
  echo "dialog Einstellungen: shown, picture in $folder/settings.png"
  xdotool key Escape
  sleep 1
else
  echo "dialog Einstellungen: not shown"
fi

kill -0 "$program" 2>/dev/null && echo "program: still running after $SECONDS s, no crash" || {
  echo "program: ENDED; its output:"; cat "$folder/program.log"; exit 1; }
kill "$program"
wait "$program" 2>/dev/null || true
echo "program output:"
cat "$folder/program.log"
