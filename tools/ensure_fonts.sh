# Sourced by ./run and ./test: installs fonts-wqy-microhei, the CJK font the
# kit's Chinese characters are rendered from, when it is missing (quietly,
# refreshing the package lists once if the first try fails). Without it the
# build goes on and draws Chinese characters as boxes (fontgen says so).
ensure_cjk_font() {
  [[ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]] && return 0
  command -v apt-get >/dev/null 2>&1 || return 0
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo -n)
  fi
  local install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq fonts-wqy-microhei)
  "${install[@]}" >/dev/null 2>&1 && return 0
  "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 && "${install[@]}" >/dev/null 2>&1
  return 0
}
