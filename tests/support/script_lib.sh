# Shared by the shell tests (sourced): a scratch folder and a bounded wait.

# script_workdir NAME: makes a fresh scratch folder $work under
# $CNC_TEST_TMP (the build's test-tmp) or /tmp.
script_workdir() {
  local tmp=${CNC_TEST_TMP:-/tmp}
  mkdir -p "$tmp"
  work=$(mktemp -d "$tmp/$1.XXXXXX")
}

# Waits up to $1 seconds for the command to succeed.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}
