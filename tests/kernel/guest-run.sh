#!/bin/sh
# guest-run.sh RESULTS: runs in the guest, chrooted into the host root.
# Sources RESULTS/cases.sh, whose run_case lines each create their gadgets,
# run one command with the gadgets' nodes in its environment, and record
# its output (RESULTS/NAME.log) and exit status (RESULTS/NAME.rc).
set -u
results=$1
mkdir -p "$HOME" /tmp/runtime
chmod 700 /tmp/runtime
export XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen
probed=""

# gadget_row NAME: sets row to the gadget's line of the table.
gadget_row() {
  row=$(awk -v n="$1" '$1 == n { print; exit }' "$GADGET_TABLE")
  [ -n "$row" ] || { echo "unknown gadget '$1' (see $GADGET_TABLE)"; return 1; }
}

# Creates the gadgets back to back, then waits for each host-side node and
# exports CORVEL_GADGETS (the count) and CORVEL_GADGET_<i>_* for each. A name
# may carry a mode for its hidraw node (echo8:0666), which is root's 0600.
setup_gadgets() {
  i=0
  for g in $1; do
    mode=${g#*:}
    [ "$mode" = "$g" ] && mode=""
    g=${g%%:*}
    gadget_row "$g" || return 1
    set -- $row
    gname=$1 vid=$2 pid=$3 bcd=$4 len=$5 id=$6 play=$7
    shift 7
    desc=$(echo "$@" | tr -d ' ')
    hidg=$("$GADGET_TOOL" create "$gname" "dummy_udc.$i" "$vid" "$pid" "$bcd" "$len" "$id" "$desc") || return 1
    export CORVEL_GADGET_${i}_NAME="$gname" CORVEL_GADGET_${i}_HIDG="$hidg" \
      CORVEL_GADGET_${i}_UDC="dummy_udc.$i" CORVEL_GADGET_${i}_CONFIGFS="/sys/kernel/config/usb_gadget/$gname" \
      CORVEL_GADGET_${i}_VID="$vid" CORVEL_GADGET_${i}_PID="$pid" CORVEL_GADGET_${i}_BCD="$bcd" \
      CORVEL_GADGET_${i}_LEN="$len" CORVEL_GADGET_${i}_REPORT_ID="$id" CORVEL_GADGET_${i}_PLAYER="$play" \
      CORVEL_GADGET_${i}_MODE="$mode"
    i=$((i + 1))
  done
  export CORVEL_GADGETS=$i
  j=0
  while [ $j -lt $i ]; do
    hidraw=$("$GADGET_TOOL" hidraw "dummy_udc.$j" 10000) || return 1
    export CORVEL_GADGET_${j}_HIDRAW="$hidraw"
    eval "hidg=\$CORVEL_GADGET_${j}_HIDG len=\$CORVEL_GADGET_${j}_LEN id=\$CORVEL_GADGET_${j}_REPORT_ID play=\$CORVEL_GADGET_${j}_PLAYER mode=\$CORVEL_GADGET_${j}_MODE"
    if [ -n "$mode" ]; then chmod "$mode" "$hidraw" || return 1; fi
    if [ -z "$probed" ]; then
      # The first report each way of the run: its time is the boot figure.
      "$GADGET_TOOL" roundtrip "$hidg" "$hidraw" "$len" "$id" || return 1
      : >"$results/first-roundtrip"
      probed=1
    fi
    # hidraw nodes belong to root with mode 0600, as without udev rules.
    case "$play" in
      echo) "$GADGET_TOOL" echo "$hidg" "$len" & players="$players $!" ;;
      none) ;;
      *) echo "unknown player '$play'"; return 1 ;;
    esac
    j=$((j + 1))
  done
}

teardown_gadgets() {
  for p in $players; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  players=""
  for g in $1; do
    g=${g%%:*}
    "$GADGET_TOOL" remove "$g" || echo "removing gadget $g failed"
  done
  unset CORVEL_GADGETS
  k=0
  while [ $k -lt 4 ]; do
    for f in NAME HIDG HIDRAW UDC CONFIGFS VID PID BCD LEN REPORT_ID PLAYER MODE; do
      unset CORVEL_GADGET_${k}_$f
    done
    k=$((k + 1))
  done
}

# run_case NAME USER TIMEOUT "GADGETS" COMMAND [ARGS...]
run_case() {
  name=$1 user=$2 limit=$3 gadgets=$4
  shift 4
  log="$results/$name.log"
  players=""
  start=$(date +%s.%N)
  echo "=== $name: $*" >"$log"
  if setup_gadgets "$gadgets" >>"$log" 2>&1; then
    if [ "$user" = root ]; then
      timeout -k 2 "$limit" "$@" >>"$log" 2>&1
    else
      timeout -k 2 "$limit" setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
        -- "$@" >>"$log" 2>&1
    fi
    rc=$?
    [ $rc -eq 124 ] && echo "=== $name: killed after $limit s" >>"$log"
  else
    echo "=== $name: setting up gadgets '$gadgets' failed" >>"$log"
    rc=125
  fi
  teardown_gadgets "$gadgets" >>"$log" 2>&1
  end=$(date +%s.%N)
  echo "=== $name: exit $rc, $(echo "$end - $start" | awk '{ printf "%.2f", $1 - $3 }') s in the guest" >>"$log"
  echo "$rc" >"$results/$name.rc"
}

. "$results/cases.sh"
