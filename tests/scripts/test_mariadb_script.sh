#!/usr/bin/env bash
# scripts/mariadb trusts no pid file alone: a file left behind by a server that died
# (a reboot, a kill -9) whose number now belongs to another program neither stops a
# new server from starting nor gets that program killed.
#   test_mariadb_script.sh SOURCE_DIR PORT
set -uo pipefail
src=$1
port=$2
tmp=$(mktemp -d)
other=""
cleanup() {
  "$src/scripts/mariadb" stop "$tmp/db" >/dev/null 2>&1
  [ -n "$other" ] && kill "$other" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
db=$tmp/db
up() { "$src/scripts/mariadb" sql "$db" -e "select 1" >/dev/null 2>&1; }

"$src/scripts/mariadb" start "$db" "$port" || { echo "FAIL: the first start"; exit 1; }
up || fail "the server does not answer after its start"
"$src/scripts/mariadb" stop "$db"
up && fail "the server still answers after its stop"

# pid | what it stands for
sleep 300 &
other=$!
for stale in "$other|another program" "999999999|no process" "junk|a damaged file"; do
  pid=${stale%%|*}
  echo "$pid" >"$db/mysqld.pid"
  "$src/scripts/mariadb" start "$db" "$port" || fail "${stale#*|}: start failed"
  up || fail "${stale#*|}: start took the stale pid file for a running server"
  "$src/scripts/mariadb" stop "$db"
  up && fail "${stale#*|}: the server still answers after its stop"
  kill -0 "$other" 2>/dev/null || { fail "${stale#*|}: the other program was killed"; break; }
done

[ "$failures" -eq 0 ] && echo "stale pid files are not trusted"
exit $((failures > 0))
