#!/usr/bin/env bash
# An installation as a packager makes it, and a game of the installed
# server:
#   1. a copy of the source tree is configured with a prefix of its own,
#      built (release, only the two programs) and installed;
#   2. the copy, and with it its data/ and build directory, is removed;
#   3. the installation holds the data under share/quorvan, a desktop entry
#      that desktop-file-validate accepts, the icon and both manual pages;
#   4. from an empty directory, with a clean environment (no QUORVAN_PATH),
#      the installed server plays a short game of computer players to its
#      end and exits with 0; the installed client finds its tileset.
#
#   tests/install/install_check.sh SOURCE-DIR WORK-DIR
#
# WORK-DIR is emptied first.  It stays the same from run to run so that
# ccache (used when it is installed) finds the objects of the last run.
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
copy=$work/src
prefix=$work/prefix
run=$work/run

fail() {
  echo "install check: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$copy" "$run" "$work/home"

tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
            -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
fi
cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=Release \
  -DZYR_TESTS=OFF -DZYR_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${launcher[@]}" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "configuration failed"; }
cmake --build "$copy/build" -j 4 --target zyrserver zyrclient \
  >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build failed"; }
cmake --install "$copy/build" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "install failed"; }
rm -rf "$copy"

# What the installation holds.
for f in bin/zyrserver bin/zyrclient \
  share/quorvan/default/game.ruleset share/quorvan/helpdata.txt \
  share/quorvan/stdsounds.soundspec share/quorvan/velkor.tilespec \
  share/applications/zyrclient.desktop \
  share/icons/hicolor/scalable/apps/zyrclient.svg \
  share/man/man6/zyrserver.6 share/man/man6/zyrclient.6; do
  [ -e "$prefix/$f" ] || fail "the installation has no $f"
done
if find "$prefix/share/quorvan" -name '*.py' -o -name CMakeLists.txt \
  | grep -q .; then
  fail "build files were installed with the data"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/zyrclient.desktop" \
    || fail "the desktop entry is not valid"
fi
if command -v man >/dev/null 2>&1; then
  for page in zyrserver zyrclient; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/$page.6" \
      2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $page.6 has faults: $warnings"
  done
fi

# A short game from an empty directory with a clean environment.  The
# start-up script sets the game up; "start" comes from the console, as an
# operator types it.
cat >"$work/game.serv" <<'SCRIPT'
create Alice
set aifill 3
set xsize 40
set ysize 25
set endyear -3000
set timeout -1
set scorelog 1
SCRIPT
port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
cd "$run"
status=0
{ sleep 1; echo start; sleep 120; } \
  | env -i PATH=/usr/bin:/bin HOME="$work/home" \
    timeout 100 "$prefix/bin/zyrserver" -b 127.0.0.1 -p "$port" \
      -r "$work/game.serv" >"$work/server.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tail -30 "$work/server.log"; fail "the server exited with $status"; }
grep -q "Loading rulesets" "$work/server.log" \
  || fail "the game did not start: $(tail -5 "$work/server.log")"
[ -s "$run/zyrscore.log" ] || fail "the game wrote no score log"
# The score log has a line per turn; a game to -3000 plays 20 turns.
turns=$(grep -c '^turn ' "$run/zyrscore.log" || true)
[ "$turns" -ge 20 ] || { tail -30 "$work/server.log"; fail "the game ended after $turns turns"; }

# The installed client finds its tileset with no source tree: under a
# virtual X server it comes up (and is stopped after a few seconds)
# instead of stopping at once for want of a tileset.
if command -v Xvfb >/dev/null 2>&1; then
  client_out=$(env -i PATH=/usr/bin:/bin HOME="$work/home" \
    timeout 8 "$src/scripts/xvfb-exec" "$prefix/bin/zyrclient" 2>&1) || true
  if echo "$client_out" | grep -q "No usable default tileset"; then
    fail "the installed client finds no tileset: $client_out"
  fi
  echo "$client_out" | grep -q "LANGUAGE=" \
    || fail "the installed client did not come up: $client_out"
fi
echo "install check: passed ($turns turns, exit status 0)"
