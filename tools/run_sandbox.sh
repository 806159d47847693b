# The steps of ./run that its system test repeats in a temporary sandbox
# (sourced by ./run and tests/system/*.sh).

# sandbox_prepare ROOT DATA MKNAND: the sandbox folder with the board's NAND
# installed from DATA (installation files refreshed, the operator's files
# such as settings and coordinates kept; the setting files made from
# DATA/params.txt when missing). The controller makes its devices itself.
sandbox_prepare() {
  local root=$1 data=$2 mknand=$3
  # Every start of the machine is a power-on: the simulated card's kept
  # counters (platform/sim_keep.h) only bridge the watchdog's restarts.
  rm -f -- "$root/sim/card.kept"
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

# sandbox_place_samples DIR DATA: the shipped sample programs
# (DATA/sample_*.nc) put into the folder DIR, made when missing, while DIR
# holds nothing of its own (no entry but unchanged copies of the samples). A
# file already there is never overwritten. Prints the names put in.
sandbox_place_samples() {
  local dir=$1 data=$2 e name sample
  mkdir -p "$dir" || return 1
  while IFS= read -r -d '' e; do
    name=${e##*/}
    [[ $name == sample_*.nc && -f $e && ! -L $e ]] && cmp -s -- "$e" "$data/$name" && continue
    return 0  # a file or folder of the operator's
  done < <(find "$dir" -mindepth 1 -maxdepth 1 -print0)
  for sample in "$data"/sample_*.nc; do
    name=${sample##*/}
    [[ -e $dir/$name || -L $dir/$name ]] && continue
    cp -n -- "$sample" "$dir/$name" || return 1
    echo "$name"
  done
}

# sandbox_plug_usb ROOT DIR: the folder DIR presented to the controller as a
# plugged-in USB disk, as the board's kernel shows one: the disk table
# ROOT/proc/diskstats lists the disk sda and its partition sda1, the mount
# table ROOT/proc/mounts has sda1 mounted at "/udisk-sda1", and ROOT/udisk-sda1
# is a link to DIR, so the USB detection finds the disk and the file
# manager's listing, import and copies reach DIR's files. Nothing is
# mounted. Written while no controller runs (a running one keeps the tables
# it found; a restart by the watchdog reads them again). Refuses (status 1,
# a line on stderr) a DIR that is no folder and a ROOT/udisk-sda1 that is a
# folder of its own rather than such a link.
sandbox_plug_usb() {
  local root=$1 dir=$2 target link
  link="$root/udisk-sda1"
  target=$(cd -- "$dir" 2>/dev/null && pwd -P) || { echo "the USB folder $dir is not a folder" >&2; return 1; }
  if [[ -d $link && ! -L $link ]]; then
    rmdir -- "$link" 2>/dev/null || { echo "$link is a folder with files, not the USB disk's link; move it away" >&2; return 1; }
  fi
  mkdir -p "$root/proc" || return 1
  printf '%s\n' \
    "  31       0 mtdblock0 120 0 960 10 0 0 0 0 0 10 10" \
    "  31       1 mtdblock1 4210 0 33680 400 12 0 96 4 0 390 404" \
    "   8       0 sda 100 0 800 10 0 0 0 0 0 10 10" \
    "   8       1 sda1 90 0 720 9 0 0 0 0 0 9 9" >"$root/proc/.diskstats.new" &&
    printf '%s\n' \
      "rootfs / rootfs rw 0 0" \
      "/dev/mtdblock1 /mnt/nand1-1 yaffs2 rw,relatime 0 0" \
      "/dev/sda1 /udisk-sda1 vfat rw,relatime 0 0" >"$root/proc/.mounts.new" &&
    ln -sfn -- "$target" "$link" &&
    mv -f -- "$root/proc/.diskstats.new" "$root/proc/diskstats" &&
    mv -f -- "$root/proc/.mounts.new" "$root/proc/mounts"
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

# sandbox_realtime_line ROOT ASKED: one line saying whether the controller
# of ROOT runs its threads at real-time priority. Not asked (ASKED empty),
# it says so at once: the controller then never asks. Asked (CNC_REALTIME=1
# in the controller's environment), it waits (at most 60 s) for the
# controller's machine thread "control" and counts the controller's threads
# at SCHED_FIFO or SCHED_RR (field 41 of /proc/PID/task/TID/stat): granted,
# or refused by this host (no privilege, a container).
sandbox_realtime_line() {
  local root=$1 asked=$2 pid="" t rt=0 end=$((SECONDS + 60))
  if [[ -z $asked ]]; then
    echo "real-time priority: off, the controller's threads run at default priority (./run --realtime asks for it)"
    return 0
  fi
  while ((SECONDS < end)); do
    pid=$(sandbox_controller_pid "$root")
    [[ -n $pid ]] && grep -qx control "/proc/$pid/task/"*/comm 2>/dev/null && break
    pid=""
    sleep 0.2
  done
  if [[ -z $pid ]]; then
    echo "real-time priority: asked, but the controller's threads did not start within 60 s"
    return 1
  fi
  for t in "/proc/$pid/task/"*/stat; do
    # The name in parentheses may hold spaces: the fields after it, field 41 is the 39th.
    [[ $(sed 's/^.*) //' "$t" 2>/dev/null | cut -d' ' -f39) =~ ^[12]$ ]] && rt=$((rt + 1))
  done
  if ((rt > 0)); then
    echo "real-time priority: on, $rt of the controller's threads run at SCHED_FIFO or SCHED_RR"
  else
    echo "real-time priority: asked, but this host refuses it; the controller's threads run at default priority"
  fi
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

# sandbox_listed_row DIR NAME: the row of file or folder NAME in the file
# manager's listing of DIR (folders first, ".." the first of them, then
# files, each sorted by name in byte order, as the controller lists them);
# with NAME empty, the number of rows.
sandbox_listed_row() {
  local dir=$1 want=$2 row=0 kind e
  for kind in dir file; do
    while IFS= read -r e; do
      [[ "$e" == "." || ("$e" == .* && "$e" != ..*) ]] && continue
      if [[ $kind == dir ]]; then
        [[ -d "$dir/$e" && ! -L "$dir/$e" ]] || continue
      else
        [[ -L "$dir/$e" || -f "$dir/$e" ]] || continue
      fi
      [[ "$e" == "$want" ]] && { echo "$row"; return 0; }
      row=$((row + 1))
    done < <(echo ..; LC_ALL=C ls -A "$dir/")
  done
  [[ -z "$want" ]] && echo "$row"
}

# sandbox_run_program ROOT FBVIEW LOG PROGRAM WATCHDOG_PID: runs the file
# PROGRAM once as the operator does on the PC keyboard, through the keyboard
# FIFO (fbview --send-key): copied into "/local" unless PROGRAM is the file
# in "/local" itself; Tab to the file manager, the panel's LOCAL key
# (fbview --send-panel-key) to "/local", Up to the first row, Down to its
# row, Enter to open it, Scroll Lock for cycle start. LOG is the controller's
# output. The run's end is the program's position file in the NAND becoming
# newer than the start (the end of a run writes it); at most 10 minutes. Any other ring line during the
# run with no position file 3 s later is taken as the alarm that stopped it.
# Status 0 when the run ended, 1 when it stopped on an alarm, 2 when the
# controller did not start, the program did not start or the run did not
# end; the reason on stderr.
sandbox_run_program() {
  local root=$1 fbview=$2 log=$3 program=$4 guard=$5 name row rows i started stamp others
  name=$(basename "$program")
  _srp_alive() { kill -0 "$guard" 2>/dev/null; }
  _srp_wait() {  # SECONDS CMD...: polls CMD while the watchdog lives
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
      ((SECONDS < end)) && _srp_alive || return 1
      sleep 0.2
    done
  }
  _srp_key() { "$fbview" --send-key "$1" --root "$root" && sleep 0.5; }
  _srp_ring() { grep -q -- '^ring: ' "$log"; }
  _srp_count() { grep -c -- "] $name " "$log"; }
  _srp_started() { (($(_srp_count) > started)); }
  _srp_ended() { [[ "$root/mnt/nand1-1/.$name.pos" -nt "$stamp" ]]; }
  _srp_others() { grep -- '^ring: ' "$log" | grep -c -v -- "] $name "; }
  _srp_end_or_other() { _srp_ended || (($(_srp_others) > others)); }

  # Start-up is over once the first ring line is out.
  _srp_wait 60 _srp_ring || { echo "the controller did not start" >&2; return 2; }
  sleep 1
  if [[ ! "$program" -ef "$root/local/$name" ]]; then
    mkdir -p "$root/local" && cp -f "$program" "$root/local/$name" || return 2
  fi
  row=$(sandbox_listed_row "$root/local" "$name") || return 2
  _srp_key 15 || return 2
  # The file manager opens in the current program's folder: the panel's
  # LOCAL key takes it to "/local".
  "$fbview" --send-panel-key 2 --root "$root" && sleep 0.5 || return 2
  # Up to the first row: the file manager keeps its selection between visits.
  rows=$(sandbox_listed_row "$root/local" "")
  for ((i = 1; i < rows; ++i)); do _srp_key 103 || return 2; done
  for ((i = 0; i < row; ++i)); do _srp_key 108 || return 2; done
  _srp_key 28 || return 2  # a program chosen before is chosen again without a message
  sleep 0.5
  stamp="$root/tmp/.run.start"
  mkdir -p "$root/tmp" && touch "$stamp" && sleep 0.1
  started=$(_srp_count)
  _srp_key 70 || return 2
  _srp_wait 15 _srp_started || { echo "the program $name did not start" >&2; return 2; }
  others=$(_srp_others)
  _srp_wait 600 _srp_end_or_other || { echo "the run of $name did not end within 10 minutes" >&2; return 2; }
  _srp_ended && return 0
  # Another message during the run: an alarm that stopped it writes no
  # position file.
  sleep 3
  _srp_ended && return 0
  echo "the run of $name stopped: $(grep -- '^ring: ' "$log" | grep -v -- "] $name " | tail -n 1 | sed 's/^ring: //')" >&2
  return 1
}
