# A Slurm cluster of one node, this machine, for the export's cluster test and
# benchmark; sourced (bash). Everything lives in a temporary directory: a munge
# key and its daemon, a slurm.conf for this host (proctrack/linuxproc,
# task/none, select/cons_tres, all daemons as root), slurmctld and slurmd.
#
#   local_slurm_start DIR   starts the daemons; SLURM_CONF is exported. Answers
#                           non-zero, with the reason in $local_slurm_reason,
#                           where Slurm cannot start here.
#   local_slurm_stop        cancels every job and stops each daemon it started,
#                           by the process id it wrote.

local_slurm_dir=

local_slurm_start() {
  local_slurm_dir=$1
  local dir=$1 host tries
  local_slurm_reason=
  for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol; do
    if ! command -v $tool >/dev/null 2>&1; then
      local_slurm_reason="$tool is not installed (tools/install-deps.sh installs slurm-wlm and munge)"
      return 1
    fi
  done
  if [ "$(id -u)" != 0 ]; then
    local_slurm_reason="the daemons of this test cluster run as root, and this is $(id -un)"
    return 1
  fi
  host=$(hostname -s)
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log"
  chmod 700 "$dir/munge"
  mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1 || true
  if ! munged -f --socket="$dir/munge/munge.sock" --key-file="$dir/munge/munge.key" \
      --log-file="$dir/munge/munged.log" --pid-file="$dir/munge/munged.pid" \
      --seed-file="$dir/munge/munged.seed" 2>"$dir/log/munged.err"; then
    local_slurm_reason="munged does not start: $(cat "$dir/log/munged.err" "$dir/munge/munged.log" 2>/dev/null | tail -n 3)"
    return 1
  fi
  # Ports of their own, so a cluster the machine may run is not disturbed.
  local port=$((20000 + $$ % 20000))
  cat >"$dir/slurm.conf" <<EOF
ClusterName=brasktest
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.sock
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MinJobAge=600
InactiveLimit=0
KillWait=5
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=brask Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$dir/slurm.conf
  if ! slurmctld -f "$SLURM_CONF" -i 2>"$dir/log/slurmctld.err" || ! slurmd -f "$SLURM_CONF" 2>"$dir/log/slurmd.err"; then
    local_slurm_reason="the Slurm daemons do not start: $(cat "$dir"/log/slurm*.err "$dir"/log/slurm*.log 2>/dev/null | tail -n 3)"
    return 1
  fi
  for tries in $(seq 1 100); do
    if [ "$(sinfo -h -n "$host" -o %T 2>/dev/null)" = idle ]; then
      return 0
    fi
    sleep 0.2
  done
  local_slurm_reason="the node did not come up: $(tail -n 3 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null)"
  return 1
}

# Whether process $1 runs (a zombie, stopped but not yet reaped, does not).
local_slurm_alive() {
  [ -r "/proc/$1/stat" ] && ! awk '{ exit $3 == "Z" ? 0 : 1 }' "/proc/$1/stat" 2>/dev/null
}

local_slurm_stop() {
  [ -n "$local_slurm_dir" ] || return 0
  local dir=$local_slurm_dir pid file
  scancel --full --quiet --user=root 2>/dev/null || true
  for file in slurmd.pid slurmctld.pid munge/munged.pid; do
    pid=$(cat "$dir/$file" 2>/dev/null || true)
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 50); do
      local_slurm_alive "$pid" || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  local_slurm_dir=
}
