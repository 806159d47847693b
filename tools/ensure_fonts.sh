# Sourced by ./run and ./test: installs fonts-wqy-microhei, the CJK font the
# kit's Chinese characters are rendered from, when it is missing. Without it
# the build goes on and draws Chinese characters as boxes (fontgen says so).
ensure_cjk_font() {
  [[ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]] && return 0
  apt_install_quietly fonts-wqy-microhei
}

# Installs Debian packages quietly, refreshing the package lists once if the
# first try fails; does nothing without apt-get, or as another user without
# password-less sudo. Each apt-get is bounded in time (a mirror that accepts
# and never answers would otherwise hold the build for half an hour): past
# CNC_INSTALL_LIMIT_S (default 180) seconds it is stopped. Never fails, but a
# failed install says so in one line on standard error; the tests that need
# the package then report themselves skipped.
apt_install_quietly() {
  command -v apt-get >/dev/null 2>&1 || return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  local limit=${CNC_INSTALL_LIMIT_S:-180}
  local bounded=(timeout -k 10 "$limit")
  command -v timeout >/dev/null 2>&1 || bounded=()
  local options=(-o Acquire::http::Timeout=30 -o Acquire::Retries=1 -o DPkg::Lock::Timeout=60)
  local install=("${bounded[@]}" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${options[@]}" install -y -qq "$@")
  "${install[@]}" >/dev/null 2>&1 && return 0
  "${bounded[@]}" "${sudo[@]}" apt-get "${options[@]}" update -qq >/dev/null 2>&1 && "${install[@]}" >/dev/null 2>&1 && return 0
  echo "== INSTALL FAILED: $* (apt-get failed or took over ${limit} s); the tests that need it are skipped" >&2
  return 0
}
