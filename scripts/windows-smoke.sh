#!/usr/bin/env bash
# Runs the Windows build (scripts/windows-build.sh) under Wine on a virtual X display against
# vemro-modsim, with COM1 mapped to the simulator's pseudo-terminal, and checks from outside: the main
# window appears; refreshing polls the three values in order, paced as the pump counts say; a log row
# lands in the log file under C:\; the settings dialog opens and closes; "Beenden" -> "Ja" ends the
# program; Einstellungen.ini is saved with CR LF line ends; started again, the session's end ends it as
# "Ja" does, its settings saved; started on the zip's own settings, choosing the simulation's COM number
# and switching refreshing on brings values from the plant simulated inside the program; with COM10
# behind a gateway on this machine (ser2net or socat), refreshing polls through the Windows sockets, and
# a second start that names the log hands it to the running program.
# Prints each check and a closing
# "windows-smoke: N passed, M failed".
#   windows-smoke.sh [--screenshot FILE]   also saves a picture of the main window while refreshing
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
screenshot=
if [ "${1:-}" = "--screenshot" ]; then screenshot=$2; fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
runnable=build-windows/runnable
if [ ! -f "$runnable/vemro-control.exe" ]; then
  echo "windows-smoke: $runnable/vemro-control.exe is missing; run scripts/windows-build.sh first" >&2
  exit 1
fi
cmake --preset default > /dev/null
cmake --build --preset default --target vemro-modsim > /dev/null

work=$PWD/build-windows/smoke
rm -rf "$work"
mkdir -p "$work"
cp -r "$runnable" "$work/app"
# Line feeds only: the lines the program rewrites on quitting must come back with CR LF.
lf_settings() {
  printf '%s\n' '[Programm]' 'COMPort=1' 'AkInterval=1' 'Logging=True' 'PumpQuantum=10' \
    '[Heizung]' 'Adresse=1' 'Abfrage1=tempbrenner' 'Abfrage2=tempkessel' \
    '[Regler]' 'Adresse=2' 'Abfrage1=tempraum' > "$work/app/Einstellungen.ini"
}
lf_settings

pids=()
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=("$!")
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

passed=0
failed=0
check() {  # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "windows-smoke: ok   $what"
    passed=$((passed + 1))
  else
    echo "windows-smoke: FAIL $what"
    failed=$((failed + 1))
  fi
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

timeout 300 "$wine" wineboot --init < /dev/null > "$work/wineboot.log" 2>&1
# Wine has no Arial; the program's forms are measured for it, and Liberation Sans has its widths.
for font in Arial "MS Sans Serif"; do
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "Liberation Sans" /f \
    < /dev/null > /dev/null
done
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Times New Roman" /t REG_SZ /d "Liberation Serif" /f \
  < /dev/null > /dev/null

build/bin/vemro-modsim --settings "$work/app/Einstellungen.ini" --link "$work/ttyVEMRO" --speed 30 --running \
  --transcript "$work/transcript.txt" > "$work/modsim.out" 2> "$work/modsim.err" < /dev/null &
pids+=("$!")
wait_for 10 test -s "$work/modsim.out"
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(head -n 1 "$work/modsim.out")" /f \
  < /dev/null > /dev/null
"$wineserver" -w

start_program() {
  (cd "$work/app" && exec "$wine" vemro-control.exe < /dev/null > "$work/program.log" 2>&1) &
  program=$!
  pids+=("$program")
}
start_program

# The main window: named as the program, and wider than the splash window before it.
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Vemro Control$' 2>/dev/null); do
    local width
    width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    if [ "${width:-0}" -ge 800 ]; then echo "$id"; return 0; fi
  done
  return 1
}
window=
found_main() { window=$(main_window); }
check "the main window appears" wait_for 60 found_main

polls() { grep -c ' RX .' "$work/transcript.txt" 2>/dev/null || true; }
fifteen_polls() { [ "$(polls)" -ge 15 ]; }
# Picks a menu entry of the main window by its keys: Alt with the menu's letter, then the entry's
# (none for an entry of the menu bar itself).
menu_entry() {
  [ -n "$window" ] || return 0
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers "alt+$1"
  if [ $# -gt 1 ]; then
    sleep 0.5
    xdotool key "$2"
  fi
}
menu_entry h a  # "Hardware" -> "Aktualisieren"
check "refreshing polls the plant (five cycles)" wait_for 30 fifteen_polls

# Order and pacing from the simulator's transcript. Between two queries of a cycle the program waits
# 1000 pumps after the command, 1000 before reading the answer, 5000 after the next command's leading
# CR and 1000 per character: 20000 pumps before "1: tempkessel" (13 characters) and 18000 before
# "2: tempraum" (11). Their gaps stand in that proportion, and cycles start AkInterval (1 s) apart.
pacing() {
  awk 'BEGIN { n = 0 } $2 == "RX" && $3 != "" { t[n] = $1; q[n] = $3 " " $4; n++ }
    END {
      expected[0] = "1: tempbrenner"; expected[1] = "1: tempkessel"; expected[2] = "2: tempraum"
      if (n < 15) exit 1
      for (i = 0; i < n; i++) if (q[i] != expected[i % 3]) { print "  query " i ": " q[i]; exit 1 }
      bad = 0
      for (c = 0; c + 2 < n; c += 3) {
        first += t[c + 1] - t[c]
        second += t[c + 2] - t[c + 1]
        printf "  cycle %d: gaps %.1f ms and %.1f ms", c / 3 + 1, t[c + 1] - t[c], t[c + 2] - t[c + 1]
        if (c + 3 < n) printf ", next cycle after %.0f ms", t[c + 3] - t[c]
        printf "\n"
        if (c + 3 < n && (t[c + 3] - t[c] < 900 || t[c + 3] - t[c] > 1100)) bad = 1
      }
      # One gap may be stretched by a busy machine; their sums over the cycles keep the proportion.
      printf "  gap ratio %.3f over %d cycles (pump counts: %.3f)\n", first / second, int(n / 3), 20000 / 18000
      if (first / second < 20000 / 18000 * 0.9 || first / second > 20000 / 18000 * 1.1) bad = 1
      exit bad
    }' "$work/transcript.txt"
}
check "the three values are polled in order, paced as the pump counts say" pacing

if [ -n "$screenshot" ] && [ -n "$window" ]; then
  mkdir -p "$(dirname "$screenshot")"
  import -window "$window" "$screenshot"
fi

log_row() {
  local log
  log=$(ls "$WINEPREFIX"/drive_c/TempLog_*.csv 2>/dev/null | head -n 1)
  [ -n "$log" ] || return 1
  # Values stand with a decimal comma, as on the screen ("20,9", "-5,5", whole numbers as they are).
  head -n 1 "$log" | grep -q $'^Raumtemperatur;Brennertemperatur;Kesseltemperatur\r$' &&
    sed -n 2p "$log" | grep -Eq $'^-?[0-9]+(,[0-9]+)?;-?[0-9]+(,[0-9]+)?;-?[0-9]+(,[0-9]+)?\r$'
}
check "a log row lands in C:\\TempLog_*.csv" wait_for 10 log_row

# The settings dialog probes COM1 to COM16 and asks the system's list of ports for their names.
settings_dialog=
found_settings() {
  settings_dialog=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -n 1)
  [ -n "$settings_dialog" ]
}
settings_closed() { ! xdotool search --onlyvisible --name '^Einstellungen$' > /dev/null 2>&1; }
menu_entry e  # "Einstellungen"
check "\"Einstellungen\" opens its dialog" wait_for 20 found_settings
if [ -n "$settings_dialog" ]; then
  xdotool windowfocus --sync "$settings_dialog"
  xdotool key Escape
fi
check "Escape closes it again" wait_for 10 settings_closed

question=
found_question() {
  question=$(xdotool search --onlyvisible --name '^Vemro Control$' 2>/dev/null | grep -vx "$window" | head -n 1)
  [ -n "$question" ]
}
menu_entry p b  # "Programm" -> "Beenden"
check "\"Beenden\" asks \"Wirklich beenden\"" wait_for 10 found_question
if [ -n "$question" ]; then
  # "Ja" is the question's default button.
  xdotool windowfocus --sync "$question"
  xdotool key Return
fi
ended() { ! kill -0 "$program" 2>/dev/null; }
check "\"Ja\" ends the program" wait_for 20 ended

crlf_saved() {
  local file=$work/app/Einstellungen.ini
  grep -q $'^COMPort=1\r$' "$file" && grep -q $'^AkInterval=1\r$' "$file" && grep -q $'^Logging=True\r$' "$file"
}
check "Einstellungen.ini is saved with CR LF" crlf_saved

# Once more, ended by the session's end (WM_QUERYENDSESSION, WM_ENDSESSION) instead: as "Ja", the
# settings saved before the system may end the process.
lf_settings
start_program
check "the main window appears again" wait_for 60 found_main
"$wine" wineboot --end-session < /dev/null > "$work/end-session.log" 2>&1 &
pids+=("$!")
check "the session's end ends the program" wait_for 30 ended
check "Einstellungen.ini is saved with CR LF at the session's end" crlf_saved

# Once more on the zip's own settings, which map a COM number to the plant simulated inside the
# program: chosen in "Einstellungen" (typed into the port field; the log ticked, so that its rows show
# the values), refreshing switched on, the values come from the simulation and none from vemro-modsim.
simulation=$(sed -n 's/^COM\([0-9]*\)=simulation.*/\1/p' "$runnable/Einstellungen.ini" | head -n 1)
check "the zip's Einstellungen.ini maps a COM number to the simulation" test -n "$simulation"
cp "$runnable/Einstellungen.ini" "$work/app/Einstellungen.ini"
rm -f "$WINEPREFIX"/drive_c/TempLog_*.csv
heard_before=$(polls)
start_program
check "the main window appears on the zip's settings" wait_for 60 found_main
settings_dialog=
menu_entry e
check "\"Einstellungen\" opens on the zip's settings" wait_for 20 found_settings
if [ -n "$settings_dialog" ]; then
  # The port field, the interval, "Abbrechen", "OK", the log's box; back to "OK".
  # shellcheck disable=SC2046
  xdotool windowfocus --sync "$settings_dialog" key --delay 50 ctrl+a $(grep -o . <<<"COM$simulation") \
    Tab Tab Tab Tab space shift+Tab space
fi
check "OK closes it with COM$simulation chosen" wait_for 10 settings_closed
menu_entry h a
check "values from the simulation land in C:\\TempLog_*.csv" wait_for 30 log_row
not_heard() { [ "$(polls)" = "$heard_before" ]; }
check "vemro-modsim heard nothing meanwhile" not_heard
menu_entry p b
check "\"Beenden\" asks again" wait_for 10 found_question
if [ -n "$question" ]; then
  xdotool windowfocus --sync "$question"
  xdotool key Return
fi
check "\"Ja\" ends it" wait_for 20 ended
chosen() { grep -q $'^COMPort='"$simulation"$'\r$' "$work/app/Einstellungen.ini"; }
check "Einstellungen.ini keeps COM$simulation" chosen

# Once more with COM10 behind an RS485-to-Ethernet gateway on this machine: ser2net (socat where it is
# missing) bridges a loopback port to the simulator, so the Windows sockets carry the queries. The
# program connects for every cycle; the queries reach the simulator in their order, and rows land in
# the log.
gateway_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
device=$(head -n 1 "$work/modsim.out")
ser2net=$(command -v ser2net || { [ -x /usr/sbin/ser2net ] && echo /usr/sbin/ser2net; } || true)
if [ -n "$ser2net" ]; then
  "$ser2net" -n -u -Y "connection: &gateway" -Y "  accepter: tcp,127.0.0.1,$gateway_port" \
    -Y "  connector: serialdev,$device,19200n81,local" -Y "  options:" -Y "    kickolduser: true" \
    > "$work/gateway.log" 2>&1 &
else
  socat "TCP-LISTEN:$gateway_port,bind=127.0.0.1,reuseaddr,fork" "FILE:$device,raw,echo=0,b19200" \
    > "$work/gateway.log" 2>&1 &
fi
pids+=("$!")
listening() { python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', $gateway_port), 1).close()" 2> /dev/null; }
check "the gateway listens on 127.0.0.1:$gateway_port" wait_for 10 listening
printf '%s\n' '[Programm]' 'COMPort=10' 'AkInterval=1' 'Logging=True' 'PumpQuantum=10' \
  '[Heizung]' 'Adresse=1' 'Abfrage1=tempbrenner' 'Abfrage2=tempkessel' \
  '[Regler]' 'Adresse=2' 'Abfrage1=tempraum' \
  '[Schnittstellen]' "COM10=tcp:127.0.0.1:$gateway_port" > "$work/app/Einstellungen.ini"
rm -f "$WINEPREFIX"/drive_c/TempLog_*.csv
heard_before=$(polls)
start_program
check "the main window appears with COM10 behind the gateway" wait_for 60 found_main
menu_entry h a
six_more() { [ "$(polls)" -ge $((heard_before + 6)) ]; }
check "refreshing polls the plant through the gateway (two cycles)" wait_for 30 six_more
in_order() {
  awk -v skip="$heard_before" '$2 == "RX" && $3 != "" { n++; if (n <= skip) next
      q = $3 " " $4; e = (m % 3 == 0) ? "1: tempbrenner" : (m % 3 == 1) ? "1: tempkessel" : "2: tempraum"
      if (q != e) { print "  query " m ": " q; bad = 1 } m++ }
    END { exit bad || m < 6 }' "$work/transcript.txt"
}
check "the queries through the gateway come in their order" in_order
check "values through the gateway land in C:\\TempLog_*.csv" wait_for 10 log_row

# A second start that names the log hands it to the running program through its pipe and ends; the
# log opens there in a window titled with its name.
log_name=$(basename "$(ls "$WINEPREFIX"/drive_c/TempLog_*.csv | head -n 1)")
(cd "$work/app" && exec "$wine" vemro-control.exe "C:\\$log_name" < /dev/null > "$work/second.log" 2>&1) &
second=$!
pids+=("$second")
second_ended() { ! kill -0 "$second" 2>/dev/null; }
check "a second start with the log ends at once" wait_for 30 second_ended
past_shown() { xdotool search --onlyvisible --name "^${log_name//./\\.}\$" > /dev/null 2>&1; }
check "the running program opens the log it handed over" wait_for 30 past_shown
# Closed again with Alt+F4, which Windows itself turns into the window's close.
past=$(xdotool search --onlyvisible --name "^${log_name//./\\.}\$" 2>/dev/null | head -n 1)
if [ -n "$past" ]; then
  xdotool windowfocus --sync "$past"
  xdotool key alt+F4
fi
past_closed() { ! past_shown; }
check "Alt+F4 closes the log's window" wait_for 10 past_closed
menu_entry p b
check "\"Beenden\" asks once more" wait_for 10 found_question
if [ -n "$question" ]; then
  xdotool windowfocus --sync "$question"
  xdotool key Return
fi
check "\"Ja\" ends it once more" wait_for 20 ended

echo "windows-smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
