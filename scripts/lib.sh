# Steps the project's scripts share; sourced, never run.
#   build_preset PRESET [SETUP_GROUP...] [-- CMAKE_BUILD_ARGS...]
#       installs what is missing (scripts/setup-deps with the groups), then
#       configures and builds the CMake preset, showing the output only when
#       that fails
#   on_exit COMMAND...      runs COMMAND when the script ends, however it ends
#   start_demo_service [ARGS...]
#       starts vidlark-demo-service from $build on a free port of 127.0.0.1;
#       sets demo_url and demo_pid, and stops it on exit
#   stop_demo_service       stops it now; its last words stay in $demo_log
#   start_virtual_display [WIDTHxHEIGHT]
#       starts Xvfb (1280x800 unless told) with the openbox window manager,
#       exports DISPLAY, and stops both on exit
# Scripts set `build` (the build folder) before they start the service.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

_exit_commands=()
_run_exit_commands() {
  local i
  for ((i = ${#_exit_commands[@]} - 1; i >= 0; i--)); do eval "${_exit_commands[$i]}" || true; done
}
trap _run_exit_commands EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

on_exit() { _exit_commands+=("$*"); }

build_preset() {
  local preset=$1
  shift
  local groups=() build_args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
      shift
      build_args=("$@")
      break
    fi
    groups+=("$1")
    shift
  done
  scripts/setup-deps "${groups[@]}"
  # Quiet when all goes well; the whole output when it does not.
  local log
  log=$(mktemp)
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" --parallel 2 "${build_args[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "$(basename "$0"): building the preset $preset failed" >&2
    exit 1
  fi
  rm -f "$log"
}

demo_url=
demo_pid=
demo_log=
start_demo_service() {
  local url_file
  url_file=$(mktemp)
  demo_log=$(mktemp)
  on_exit rm -f "$url_file" "$demo_log"
  "$build/tools/demo_service/vidlark-demo-service" --port 0 "$@" >"$url_file" 2>"$demo_log" &
  demo_pid=$!
  on_exit "kill $demo_pid 2>/dev/null; wait $demo_pid 2>/dev/null"
  for _ in $(seq 100); do [ -s "$url_file" ] && break; sleep 0.05; done
  demo_url=$(head -n1 "$url_file")
  if [ -z "$demo_url" ]; then
    echo "$(basename "$0"): the demo service did not start" >&2
    cat "$demo_log" >&2
    exit 1
  fi
}

stop_demo_service() {
  kill -INT "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
}

start_virtual_display() {
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "${1:-1280x800}x24" -nolisten tcp >/dev/null 2>&1 &
  on_exit kill $!
  read -r -t 10 display_number <&"$display_fd" || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display_number"
  openbox >/dev/null 2>&1 &
  on_exit kill $!
  sleep 1
}
