# Sourced by the start-up and end-to-end tests: a fresh simulated root laid
# out by the launcher, and the built wavegen started on it offscreen, its
# output in $root/out.log. Needs $here and $wavegen; sets $root and $pid, and
# stops the program and removes the root when the test ends. A test that
# defines prepare_root gets the laid-out root before the program starts.
root=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
bash "$here/tools/layout-root.sh" "$root"
if declare -F prepare_root >/dev/null; then prepare_root "$root"; fi
export WAVEGEN_ROOT=$root QT_QPA_PLATFORM=offscreen
"$wavegen" >"$root/out.log" 2>&1 &
pid=$!
