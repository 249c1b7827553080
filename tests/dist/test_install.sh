#!/usr/bin/env bash
# `cmake --install` lays out the station under any prefix, without root: the four
# programs, the desktop entry, the DBF server's systemd unit naming the installed
# server, and the example settings; nothing else.
#   test_install.sh BUILD_DIR PROJECT_VERSION
set -uo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

# Exactly these files.
expected="bin/vorn
bin/vorn-db
bin/vorn-dbfserver
bin/vorn-page
bin/vorn-sign
bin/vorn-sim
lib/systemd/system/vorn-dbfserver.service
share/applications/vorn.desktop
share/doc/vorn/examples/flavourconn.ini
share/doc/vorn/examples/mysqlconn.ini
share/doc/vorn/examples/vorn.ini"
found=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$found"))"

for p in vorn vorn-db vorn-dbfserver vorn-page vorn-sim; do
  [ -f "$prefix/bin/$p" ] && [ -x "$prefix/bin/$p" ] || fail "bin/$p is not an executable file"
done
# The installed programs run from where they are, without the build tree.
for p in vorn-db vorn-dbfserver vorn-page vorn-sim; do
  out=$("$prefix/bin/$p" --version 2>&1)
  [ "$out" = "$p $version" ] || fail "bin/$p --version says '$out', not '$p $version'"
done

# The browser engine is the page program's alone: the station starts without it.
readelf -d "$prefix/bin/vorn" | grep -q 'libQt6WebEngine' && fail "bin/vorn links the browser engine; only vorn-page may"
readelf -d "$prefix/bin/vorn-page" | grep -q 'libQt6WebEngineWidgets' || fail "bin/vorn-page does not link the browser"

# value FILE KEY: the value of the first KEY= line.
value() { sed -n "s/^$2=//p" "$1" | head -n1; }

desktop=$prefix/share/applications/vorn.desktop
[ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "vorn.desktop does not start with [Desktop Entry]"
for kv in Type=Application Name=Vorn Exec=vorn Terminal=false; do
  [ "$(value "$desktop" "${kv%%=*}")" = "${kv#*=}" ] || fail "vorn.desktop: $kv expected"
done
[ -n "$(value "$desktop" Comment)" ] || fail "vorn.desktop has no Comment"
[[ "$(value "$desktop" Categories)" =~ ^([A-Za-z-]+\;)+$ ]] || fail "vorn.desktop: Categories is not a list ending in ';'"

# The update signing tool, installed: a key pair, a signature, a check as a station
# makes it; a changed program fails the check.
sign=$prefix/bin/vorn-sign
mkdir -p "$prefix/sign"
pub=$("$sign" keygen "$prefix/sign/site.key") || fail "vorn-sign keygen failed"
[ "$(stat -c %a "$prefix/sign/site.key")" = 600 ] || fail "the secret key is not its owner's alone"
"$sign" keygen "$prefix/sign/site.key" 2>/dev/null && fail "vorn-sign keygen overwrote a key"
printf 'program' >"$prefix/sign/vorn"
"$sign" sign "$prefix/sign/site.key" "$prefix/sign/vorn" 4.0.1.0 >/dev/null || fail "vorn-sign sign failed"
"$sign" verify "$pub" "$prefix/sign/vorn" | grep -q 'version 4.0.1.0' || fail "vorn-sign verify failed"
printf 'other' >"$prefix/sign/vorn"
"$sign" verify "$pub" "$prefix/sign/vorn" 2>/dev/null && fail "a changed program passed the check"
rm -rf "$prefix/sign"

# Started as the desktop entry starts it, with no settings beside it, the station
# takes the account's own folder, made for the account alone.
mkdir -p "$prefix/home"
HOME=$prefix/home QT_QPA_PLATFORM=offscreen timeout 5 "$prefix/bin/vorn" >"$prefix/home/log" 2>&1
grep -qxF "vorn: settings in $prefix/home/.config/vorn" "$prefix/home/log" ||
  fail "the installed station did not take ~/.config/vorn: $(head -n5 "$prefix/home/log")"
[ "$(stat -c %a "$prefix/home/.config/vorn" 2>/dev/null)" = 700 ] || fail "~/.config/vorn is not the account's alone"
rm -rf "$prefix/home"

unit=$prefix/lib/systemd/system/vorn-dbfserver.service
grep -qE '@[A-Z_]+@' "$unit" && fail "the unit holds a name that was not filled in: $(grep -E '@[A-Z_]+@' "$unit")"
read -r -a exec <<<"$(value "$unit" ExecStart)"
[ "${exec[0]:-}" = "$prefix/bin/vorn-dbfserver" ] || fail "ExecStart runs '${exec[0]:-}', not the installed server"
state=$(value "$unit" StateDirectory)
data=""
for ((i = 1; i < ${#exec[@]}; i++)); do [ "${exec[i]}" = "--data" ] && data=${exec[i + 1]:-}; done
[ -n "$state" ] && [ "$data" = "/var/lib/$state" ] || fail "the server's --data '$data' is not its StateDirectory '$state'"
for kv in DynamicUser=yes Restart=on-failure NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes; do
  [ "$(value "$unit" "${kv%%=*}")" = "${kv#*=}" ] || fail "the unit: $kv expected"
done

# The unit's command line is one the installed server takes: run it with a folder and
# a port of this test's own after it (the last of a repeated option counts).
mkdir -p "$prefix/run"
"${exec[@]}" --data "$prefix/run/data" --listen 127.0.0.1 --port 0 --port-file "$prefix/run/port" \
  </dev/null >"$prefix/run/log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [ -s "$prefix/run/port" ] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
if [ -s "$prefix/run/port" ]; then
  kill -TERM "$server"
  wait "$server" || fail "the server did not end cleanly on SIGTERM: $(cat "$prefix/run/log")"
else
  fail "the server did not start with the unit's options: $(cat "$prefix/run/log")"
fi
server=""

examples=$prefix/share/doc/vorn/examples
for section in Setup "DBF Server" "Start Up" "Scale Settings" "Printer Settings" Site "Serial Ports"; do
  grep -qxF "[$section]" "$examples/vorn.ini" || fail "vorn.ini has no [$section]"
done
grep -qxF "[Log]" "$examples/mysqlconn.ini" || fail "mysqlconn.ini has no [Log]"
for key in Host data user pass Port; do
  [ -n "$(value "$examples/mysqlconn.ini" "$key")" ] || fail "mysqlconn.ini has no $key"
done
grep -q "^;.*readable by the station's account only" "$examples/mysqlconn.ini" ||
  fail "mysqlconn.ini does not say who may read it"
for key in Host data user pass; do
  [ -n "$(value "$examples/flavourconn.ini" "$key")" ] || fail "flavourconn.ini has no $key"
done
grep -q "^;.*readable by the station's account only" "$examples/flavourconn.ini" ||
  fail "flavourconn.ini does not say who may read it"

[ "$failures" -eq 0 ] && echo "installed as expected under $prefix"
exit $((failures > 0))
