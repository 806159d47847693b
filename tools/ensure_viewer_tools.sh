# Sourced by ./test: installs xvfb and xdotool, which the viewer's tests
# (CTest label `viewer`) drive fbview with, when they are missing (quietly,
# refreshing the package lists once if the first try fails). Without them
# those tests report themselves skipped.
ensure_viewer_tools() {
  command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && return 0
  command -v apt-get >/dev/null 2>&1 || return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  local install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xvfb xdotool)
  "${install[@]}" >/dev/null 2>&1 && return 0
  "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 && "${install[@]}" >/dev/null 2>&1
  return 0
}
