#!/usr/bin/env bash
# Runs the README's test command (tools/dev.sh test) inside a Debian 13 root, on Qt 6.8 and
# Debian 13's phoc, squeekboard, Orca, GeoClue and chatty.
#   tools/debian13-root.sh [test|build|package|shell|make]   (default test)
#     test     the whole test command, as CI runs it (VEYROL_WERROR=ON)
#     build    only build the app, its tests and benchmarks
#     package  the Debian package's test (ctest -L package) against the root's Qt 6
#     shell    a shell in the root, in the source (or: shell COMMAND... runs the command there)
#     make     only make (or check) the root
#   VEYROL_DEBIAN13_ROOT=DIR   the root's folder (default /var/cache/veyrol/debian13-root)
# The root is made with mmdebstrap from the packages that tools/dev.sh names for Debian 13, kept
# between runs, and made anew when that list changes. The source is bind-mounted at its own path
# (so a worktree still finds its repository) and builds into build-debian13/ beside build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
mode="${1:-test}"
case "$mode" in test|build|package|shell|make) ;; *) echo "usage: tools/debian13-root.sh [test|build|package|shell|make]" >&2; exit 2 ;; esac
[[ $(id -u) == 0 ]] || { echo "tools/debian13-root.sh makes a root and mounts into it: run it as root" >&2; exit 1; }
root=$(realpath -m "${VEYROL_DEBIAN13_ROOT:-/var/cache/veyrol/debian13-root}")

if ! command -v mmdebstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
fi

# What the test command installs on Debian 13, and git for the package test's clean clone.
read -r -a packages < <(VEYROL_QT=6 bash tools/dev.sh packages)
packages+=(git ca-certificates)
stamp=$root/.veyrol-packages
mkdir -p "$(dirname "$root")"
# One run at a time makes or checks the root; a run inside it holds the lock to its end.
exec 9>"$root.lock"
flock 9
if [[ ! -f $stamp || $(cat "$stamp") != "${packages[*]}" ]]; then
  rm -rf "$root"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mmdebstrap --quiet --variant=apt --include="$(IFS=,; echo "${packages[*]}")" trixie "$root" \
    "deb [signed-by=$keyring] http://deb.debian.org/debian trixie main" \
    "deb [signed-by=$keyring] http://deb.debian.org/debian trixie-updates main" \
    "deb [signed-by=$keyring] http://deb.debian.org/debian-security trixie-security main"
  echo "${packages[*]}" >"$stamp"
fi
# A booted system has a machine id (the About screen's device identifier comes from it).
[[ -s $root/etc/machine-id ]] || chroot "$root" dbus-uuidgen >"$root/etc/machine-id"
[[ $mode == make ]] && exit 0

case "$mode" in
  test) inner='VEYROL_WERROR=ON VEYROL_BUILD=build-debian13 bash tools/dev.sh test' ;;
  build) inner='VEYROL_WERROR=ON VEYROL_BUILD=build-debian13 bash tools/dev.sh build' ;;
  package) inner='VEYROL_WERROR=ON VEYROL_BUILD=build-debian13 bash tools/dev.sh build &&
    ctest --test-dir build-debian13 --output-on-failure --timeout 1800 -L package' ;;
  shell) inner='exec bash -i'; if (($# > 1)); then inner=$(printf '%q ' "${@:2}"); fi ;;
esac

# In a mount namespace of its own, so every mount inside goes away with the run. The root's own
# /tmp is emptied first; /dev, /sys and /proc are this machine's (the tests start Xvfb, phoc and
# D-Bus buses; unshare and ip make network namespaces).
rm -rf "${root:?}/tmp" && mkdir -m 1777 "$root/tmp"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
  JOBS="${JOBS:-$(nproc)}" CI="${CI:-}" ROOT="$root" SRC="$source_dir" INNER="$inner" \
  unshare --mount --propagation private bash -euc '
    # The root a mount of its own, as a booted system'"'"'s is: unshare --mount-proc inside (the
    # screen reader test hides other Orcas so) changes the propagation of "/".
    mount --bind "$ROOT" "$ROOT"
    mount --rbind /dev "$ROOT/dev"
    mount -t proc proc "$ROOT/proc"
    mount --rbind /sys "$ROOT/sys"
    mount -t tmpfs -o mode=755 tmpfs "$ROOT/run"
    # A worktree names its repository by an absolute path: the same path inside, for git.
    common=$(git -C "$SRC" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    if [[ -n $common && $common != "$SRC/.git" ]]; then
      mkdir -p "$ROOT$common" && mount --bind "$common" "$ROOT$common"
    fi
    mkdir -p "$ROOT$SRC" && mount --bind "$SRC" "$ROOT$SRC"
    exec chroot "$ROOT" /usr/bin/env -C "$SRC" bash -c "git config --global --add safe.directory \"*\"; $INNER"
  '
