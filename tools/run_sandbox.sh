# The steps of ./run that its system test repeats in a temporary sandbox
# (sourced by ./run and tests/system/*.sh).

# sandbox_prepare ROOT DATA MKNAND: the sandbox folder with the board's NAND
# installed from DATA (installation files refreshed, the operator's files
# such as settings and coordinates kept; the setting files made from
# DATA/params.txt when missing). The controller makes its devices itself.
sandbox_prepare() {
  local root=$1 data=$2 mknand=$3
  mkdir -p "$root/mnt/nand1-1" && "$mknand" --install "$data" "$root/mnt/nand1-1"
}

# sandbox_install_controller ROOT PARSE: a copy of the controller as the
# board's "/mnt/nand1-1/parse.out", never a link, so a software update that
# replaces parse.out cannot write into the build tree. Renamed into place: a
# running parse.out keeps its old file.
sandbox_install_controller() {
  local root=$1 parse=$2
  cp -f "$parse" "$root/mnt/nand1-1/.parse.out.new" && mv -f "$root/mnt/nand1-1/.parse.out.new" "$root/mnt/nand1-1/parse.out"
}

# sandbox_in_use ROOT: true while a controller holds the sandbox's lock.
sandbox_in_use() {
  [[ -e "$1/parse.lock" ]] && ! flock -n "$1/parse.lock" true 2>/dev/null
}

# sandbox_controller_pid ROOT: the pid the lock's holder wrote, while it
# holds the lock; nothing otherwise.
sandbox_controller_pid() {
  sandbox_in_use "$1" && head -n1 "$1/parse.lock" 2>/dev/null
}

# watchdog_start ROOT WATCHDOG: the restart guard in a process group of its
# own (the shell it starts the controller through and the controller join
# it); its pid in watchdog_pid.
watchdog_start() {
  setsid "$2" --sandbox "$1" &
  watchdog_pid=$!
}

# sandbox_stop ROOT WATCHDOG_PID: the watchdog's group first (the watchdog
# would start the controller again), then whatever still holds the
# controller's lock, by the pid in it; each gets SIGTERM, then SIGKILL
# after 5 s.
sandbox_stop() {
  local root=$1 watchdog_pid=$2 pid
  [[ -n "$watchdog_pid" ]] && kill -TERM -- "-$watchdog_pid" 2>/dev/null
  stop_pid "$watchdog_pid"
  pid=$(sandbox_controller_pid "$root")
  [[ -n "$pid" ]] && stop_pid "$pid"
  return 0
}

# stop_pid PID: SIGTERM, up to 5 s for the end, then SIGKILL.
stop_pid() {
  local pid=$1 end=$((SECONDS + 5))
  [[ -n "$pid" ]] || return 0
  {
    kill "$pid" || return 0
    while kill -0 "$pid" && ((SECONDS < end)); do sleep 0.05; done
    kill -KILL "$pid"
    wait "$pid"  # a child of this shell: reaped, and no "Terminated" notice
  } 2>/dev/null
  return 0
}
