#!/usr/bin/env bash
# The Debian package as a desktop meets it: made by cpack from this build, unpacked into a throw-away
# root (dpkg-deb -x), its files where the desktop looks for them, the program started from the menu
# entry's command under Xvfb with a fresh HOME, and the simulator started from there too.
#   check_package.sh CPACK BUILD_DIR VERSION
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
cpack=$1 build=$2 version=$3

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in dpkg-deb dpkg-shlibdeps file objdump desktop-file-validate appstreamcli lintian Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vemro-package.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== package"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$work/out/vemro-control_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in fonts-liberation fonts-dejavu-core libqt6widgets6 libqt6serialport6 libqcustomplot; do
  [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
not_root=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$not_root" ] || fail "files not owned by root: $not_root"
lintian_status=0
# -I: the hardening tags are informational ones.
lintian -I --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error"
# The binaries carry Debian's hardening: lintian names any that lack it (hardening-no-relro,
# hardening-no-fortify-functions, ...).
! grep -q 'hardening-' "$work/lintian.log" || fail "lintian finds binaries without hardening"

root=$work/root
dpkg-deb -x "$deb" "$root"
# The binaries show the flags themselves too: the stack protector and checked calls in both.
for binary in vemro-control vemro-modsim; do
  symbols=$(objdump -T "$root/usr/bin/$binary")
  grep -q ' __stack_chk_fail$' <<<"$symbols" || fail "$binary has no stack protector"
  grep -q ' __[a-z]*_chk$' <<<"$symbols" || fail "$binary was not built with _FORTIFY_SOURCE"
done

echo "== files where the desktop expects them"
desktop=$root/usr/share/applications/vemro-control.desktop
[ -f "$desktop" ] || fail "no desktop entry at ${desktop#"$root"}"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
# The menu entry's command, field codes (%f, %U, ...) dropped.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
read -r -a exec_words <<<"$exec_line"
[ -x "$root/usr/bin/${exec_words[0]}" ] || fail "Exec=$exec_line: no /usr/bin/${exec_words[0]}"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${size}x${size}/apps/$icon.png is not a $size px PNG"
done
# The software centre's entry: valid (offline: the project has no web site to check addresses
# against) and launching this desktop entry.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream entry in /usr/share/metainfo"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" || fail "appstreamcli rejects ${metainfo[0]#"$root"}"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "${metainfo[0]}" ||
  fail "the AppStream entry does not launch $(basename "$desktop")"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "${metainfo[0]}" ||
  fail "the AppStream entry names no dated release $version"
seed=$root/usr/share/vemro-control/Einstellungen.ini
grep -q '^\[Heizung\]' "$seed" || fail "no settings seed at ${seed#"$root"}"
for page in vemro-control vemro-modsim; do
  man=$root/usr/share/man/man1/$page.1.gz
  gzip -t "$man" 2>/dev/null || fail "no gzipped manual page ${man#"$root"}"
  # Whole texts go to grep, so that its early exit cannot cut zcat off (a failed pipe under pipefail).
  text=$(zcat "$man")
  grep -q "^\.TH ${page^^} 1 \"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\" " <<<"$text" ||
    fail "${man#"$root"} is no dated section 1 page of $page"
  grep -q '^\.SH EXAMPLES$' <<<"$text" || fail "${man#"$root"} has no EXAMPLES"
  # Rendered without a warning from groff (a macro it does not know, a bad escape).
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "${man#"$root"} renders with warnings: $warnings"
done
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$root/usr/share/man/man1/vemro-control.1.gz" 2>/dev/null)
grep -q 'sudo usermod -aG dialout \$USER' <<<"$page" || fail "vemro-control(1) does not say how to join dialout"
doc=$root/usr/share/doc/vemro-control
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "no machine-readable copyright file"
for gz in LICENSE.gz README.md.gz changelog.gz; do
  gzip -t "$doc/$gz" 2>/dev/null || fail "no $gz in /usr/share/doc/vemro-control"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' <<<"$(zcat "$doc/LICENSE.gz")" || fail "LICENSE.gz holds no GPL text"
# The README speaks to the installed program: how to join dialout, where its files are, and nothing
# of building it or of run.sh.
readme=$(zcat "$doc/README.md.gz")
grep -q 'sudo usermod -aG dialout \$USER' <<<"$readme" || fail "README.md.gz does not say how to join dialout"
grep -q '~/.config/vemro-control/Einstellungen.ini' <<<"$readme" || fail "README.md.gz does not name the settings file"
! grep -q 'run\.sh\|build/bin\|cmake' <<<"$readme" || fail "README.md.gz speaks of building from source"

echo "== vemro-modsim"
"$root/usr/bin/vemro-modsim" --help >"$work/help.txt" || fail "vemro-modsim --help failed"
grep -q '^Usage: vemro-modsim' "$work/help.txt" || fail "vemro-modsim --help prints no usage"
# Started for real, it names its pseudo-terminal on the first line.
coproc modsim { exec "$root/usr/bin/vemro-modsim"; }
pids+=("$modsim_PID")
read -r -t 10 pty <&"${modsim[0]}" || fail "vemro-modsim printed no device"
[ -c "$pty" ] || fail "vemro-modsim's device $pty is no character device"
kill "$modsim_PID"

echo "== vemro-control under Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=:$(head -n 1 "$work/display")

home=$work/home
mkdir "$home"
(cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u QT_QPA_PLATFORM HOME="$home" \
  DISPLAY="$display" PATH="$root/usr/bin:$PATH" "${exec_words[@]}") >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")

# The main window is the program's visible normal window (the splash before it is a splash window).
main=""
for _ in $(seq 300); do
  kill -0 "$program" 2>/dev/null || { cat "$work/program.log"; fail "vemro-control ended before its main window"; }
  for id in $(DISPLAY=$display xdotool search --onlyvisible --name '^Vemro Control$' 2>/dev/null); do
    if DISPLAY=$display xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q '_NET_WM_WINDOW_TYPE_NORMAL'; then
      main=$id
    fi
  done
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { cat "$work/program.log"; fail "no main window \"Vemro Control\" within 60 s"; }
DISPLAY=$display xwininfo -id "$main" | grep -q 'Map State: IsViewable' || fail "the main window is not viewable"
settings=$home/.config/vemro-control/Einstellungen.ini
cmp -s "$seed" "$settings" || fail "${settings#"$home/"} is not a copy of the seed"
kill -0 "$program" 2>/dev/null || fail "vemro-control ended after showing its main window"

echo "== the simulated plant of the seed"
# The seed maps one COM number to the simulation: chosen in "Einstellungen" (typed into the port
# field, then Tab to OK and Space) and refreshing switched on ("Hardware" -> "Aktualisieren"), the
# tank's and the room's value labels show text, with no other step.
simulation=$(sed -n 's/^COM\([0-9]*\)=simulation.*/\1/p' "$seed" | head -n 1)
[ -n "$simulation" ] || fail "the seed maps no COM number to the simulation"
x() { DISPLAY=$display "$@"; }
x xdotool windowfocus --sync "$main" key --delay 30 alt+e
dialog=""
for _ in $(seq 100); do
  dialog=$(x xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "\"Einstellungen\" did not open"
# shellcheck disable=SC2046
x xdotool windowfocus --sync "$dialog" key --delay 30 ctrl+a $(grep -o . <<<"COM$simulation") Tab Tab Tab space
for _ in $(seq 50); do x xdotool search --onlyvisible --name '^Einstellungen$' >/dev/null 2>&1 || break; sleep 0.2; done
x xdotool windowfocus --sync "$main" key --delay 30 alt+h a
# Dark pixels in a value label (panel + label, in twips at 15 a pixel, below the menu bar).
dark() {
  local height y
  height=$(x xwininfo -id "$main" | sed -n 's/^  Height: //p')
  y=$((height - 4695 / 15 + $2 / 15))
  x import -window "$main" -crop "$(($3 / 15))x$((255 / 15))+$(($1 / 15))+$y" -depth 8 txt:- 2>/dev/null |
    awk -F'[(,)]' 'NR > 1 && $3 < 90 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'
}
shown=no
for _ in $(seq 150); do
  if [ "$(dark $((5040 + 1080)) $((2280 + 600)) 495)" -gt 0 ] && [ "$(dark $((9240 + 1440)) $((960 + 720)) 1215)" -gt 0 ]; then
    shown=yes
    break
  fi
  sleep 0.2
done
[ "$shown" = yes ] || fail "no values on the screen 30 s after choosing COM$simulation and switching refreshing on"
kill -0 "$program" 2>/dev/null || fail "vemro-control ended while refreshing from the simulation"
echo "package: $(basename "$deb") $(stat -c %s "$deb") bytes, main window $main shown, settings seeded, values from the simulation on COM$simulation"
