# Sourced by ./test after tools/ensure_fonts.sh (for apt_install_quietly).

# Installs xvfb and xdotool, which the viewer's tests (CTest label `viewer`)
# drive fbview with, when they are missing. Without them those tests report
# themselves skipped.
ensure_viewer_tools() {
  command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && return 0
  apt_install_quietly xvfb xdotool
}

# Installs lld, which links the tests in about half the CPU time of the
# default linker; without it the build uses the default linker.
ensure_lld() {
  command -v ld.lld >/dev/null 2>&1 && return 0
  apt_install_quietly lld
}
