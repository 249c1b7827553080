#!/usr/bin/env bash
# scripts/demo and scripts/test read their arguments before they install, build or
# start anything: help answers at once, a mistake stops them with one line, and
# scripts/test hands every other argument to ctest.
#   test_script_args.sh SOURCE_DIR
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
stubs=$tmp/stubs
mkdir -p "$stubs" "$tmp/build"

# Stand-ins for every program the scripts use to do their work: each writes down that
# it ran. Installing fails, so a script that goes on by mistake stops at its first step.
for prog in dpkg-query apt-get sudo cmake ctest ninja mariadbd mariadb-install-db socat Xvfb import; do
  cat >"$stubs/$prog" <<EOF
#!/bin/sh
echo "$prog \$*" >>"$tmp/ran"
case "$prog" in
  dpkg-query) [ -n "\${STUB_ALL_INSTALLED:-}" ] && echo 'install ok installed' ;;
  apt-get|sudo) exit 1 ;;
esac
exit 0
EOF
  chmod +x "$stubs/$prog"
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# script | arguments | exit code | stdout starts with | stderr says
cases=(
  "demo|--help|0|Usage: scripts/demo|"
  "demo|-h|0|Usage: scripts/demo|"
  "demo|--for 5 --help|0|Usage: scripts/demo|"
  "test|--help|0|Usage: scripts/test|"
  "test|-h|0|Usage: scripts/test|"
  "test|-L unit --help|0|Usage: scripts/test|"
  "demo|--frobnicate|2||unknown argument \"--frobnicate\""
  "demo|--for|2||--for needs"
  "demo|--for soon|2||--for needs a whole number"
  "demo|--screenshot|2||--screenshot needs"
)
for c in "${cases[@]}"; do
  IFS='|' read -r script args code out says <<<"$c"
  rm -f "$tmp/ran"
  # shellcheck disable=SC2086  # the arguments are words
  PATH="$stubs:$PATH" VORN_BUILD_DIR="$tmp/build" "$src/scripts/$script" $args \
    >"$tmp/out" 2>"$tmp/err" </dev/null
  rc=$?
  what="scripts/$script $args"
  [ "$rc" -eq "$code" ] || fail "$what: exit $rc, not $code"
  [ -e "$tmp/ran" ] && fail "$what: did work before answering: $(tr '\n' ';' <"$tmp/ran")"
  if [ -n "$out" ]; then
    [ "$(head -c ${#out} "$tmp/out")" = "$out" ] || fail "$what: stdout does not start with '$out'"
    [ -s "$tmp/err" ] && fail "$what: wrote to stderr: $(cat "$tmp/err")"
  fi
  if [ -n "$says" ]; then
    [ -s "$tmp/out" ] && fail "$what: wrote to stdout"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$what: not one line on stderr: $(cat "$tmp/err")"
    grep -qF -- "$says" "$tmp/err" || fail "$what: stderr does not say '$says': $(cat "$tmp/err")"
  fi
done

# Any other argument goes to ctest, after the packages and the build.
rm -f "$tmp/ran"
PATH="$stubs:$PATH" VORN_BUILD_DIR="$tmp/build" STUB_ALL_INSTALLED=1 \
  "$src/scripts/test" -L unit -R 'settings|sim' >"$tmp/out" 2>&1 </dev/null ||
  fail "scripts/test -L unit -R ...: exit $?: $(cat "$tmp/out")"
ctest_line=$(grep '^ctest ' "$tmp/ran" 2>/dev/null)
case "$ctest_line" in
  *" -L unit -R settings|sim") ;;
  *) fail "scripts/test did not pass its arguments to ctest: '$ctest_line'" ;;
esac
grep -q '^cmake ' "$tmp/ran" || fail "scripts/test ran ctest without building"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
