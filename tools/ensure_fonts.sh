# Sourced by ./run and ./test: installs fonts-wqy-microhei, the CJK font the
# kit's Chinese characters are rendered from, when it is missing. Without it
# the build goes on and draws Chinese characters as boxes (fontgen says so).
ensure_cjk_font() {
  [[ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]] && return 0
  apt_install_quietly fonts-wqy-microhei
}

# Installs Debian packages quietly, refreshing the package lists once if the
# first try fails; does nothing without apt-get, or as another user without
# password-less sudo. Never fails: what stays missing is reported by whoever
# needs it.
apt_install_quietly() {
  command -v apt-get >/dev/null 2>&1 || return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  local install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@")
  "${install[@]}" >/dev/null 2>&1 && return 0
  "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 && "${install[@]}" >/dev/null 2>&1
  return 0
}
