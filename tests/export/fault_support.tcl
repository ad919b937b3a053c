# Shared by the fault tables of the export (faults.test, fault_signals.test):
# the stand-in encoder, engine runs in the fore- and background, listings.
set ::env(BRASK_DEMO_SONG) music/short.xm
set ::small {--size 64x36 --fps 10}
set ::real_ffmpeg [lindex [auto_execok ffmpeg] 0]

# A stand-in for ffmpeg, first on PATH where a row asks for it: it runs the
# real one, then fakes the fault that FAKE_FFMPEG names.
set ::fake_bin [makeDirectory fakebin]
set f [open [file join $::fake_bin ffmpeg] w]
puts $f {#!/bin/sh
#   enospc  the output cut in half and "No space left on device" printed, status 0 (as ffmpeg does)
#   cut     the output cut in half, nothing printed, status 0
#   fail    status 1 after the real run
#   stall   stops itself before reading anything, as a stopped encoder
#   exec    becomes the real ffmpeg, its process id in FAKE_FFMPEG_PID
# (only the encoding run, not the engine's questions such as -encoders or
# -h encoder=NAME, whose last word is no output file)
case "$*" in *pipe:3*) ;; *) exec "$REAL_FFMPEG" "$@" ;; esac
[ -n "${FAKE_FFMPEG_PID:-}" ] && echo $$ >"$FAKE_FFMPEG_PID"
for out; do :; done
case ${FAKE_FFMPEG:-} in
  stall) kill -STOP $$ ;;
  exec) exec "$REAL_FFMPEG" "$@" ;;
esac
"$REAL_FFMPEG" "$@" || exit $?
cut() { size=$(stat -c %s "$1"); truncate -s $((size / 2)) "$1"; }
case ${FAKE_FFMPEG:-} in
  enospc) cut "$out"; echo "[out#0/matroska @ 0x55d0] Error writing trailer: No space left on device" >&2 ;;
  cut) cut "$out" ;;
  fail) exit 1 ;;
esac
exit 0}
close $f
# A shell script: its rows run on POSIX systems only.
if {[testConstraint posixOnly]} {
    file attributes [file join $::fake_bin ffmpeg] -permissions 0755
}

# Sets the environment overrides `envs` (a value of - unsets the variable) and
# answers what to pass to restore_env afterwards.
proc apply_env {envs} {
    set saved {}
    foreach {name value} $envs {
        lappend saved $name [expr {[info exists ::env($name)] ? [list $::env($name)] : {}}]
        if {$value eq "-"} {
            unset -nocomplain ::env($name)
        } else {
            set ::env($name) $value
        }
    }
    return $saved
}
proc restore_env {saved} {
    foreach {name value} $saved {
        if {$value eq ""} {
            unset -nocomplain ::env($name)
        } else {
            set ::env($name) [lindex $value 0]
        }
    }
}

# The environment of a row that uses the stand-in encoder in `mode`, or
# (limit-N) a file size limit of N blocks.
proc fake {mode} {
    if {[regexp {^limit-(\d+)$} $mode -> blocks]} {
        return [list FILE_LIMIT $blocks]
    }
    list PATH $::fake_bin:$::env(PATH) REAL_FFMPEG $::real_ffmpeg FAKE_FFMPEG $mode
}

# The command that runs the engine with `args`; with FILE_LIMIT in `envs` (in
# blocks of 512 bytes) under that file size limit, as on a disk that is full.
proc engine_command {envs args} {
    if {[dict exists $envs FILE_LIMIT]} {
        return [list sh -c "ulimit -f [dict get $envs FILE_LIMIT]; exec \"\$0\" \"\$@\"" $::brask_exe {*}$args]
    }
    return [list $::brask_exe {*}$args]
}

# Runs the engine on the demo's main script; answers a dict with status and stderr.
proc run_demo {envs args} {
    set err [file join [::tcltest::temporaryDirectory] stderr-[pid]-[clock clicks].txt]
    set saved [apply_env $envs]
    set here [pwd]
    cd $::brask_source
    set status 0
    if {[catch {exec {*}[engine_command $envs {*}$args] 2>$err < /dev/null} out opts]} {
        set code [dict get $opts -errorcode]
        set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : $code}]
    }
    cd $here
    restore_env $saved
    set result [dict create status $status stderr [read_output $err]]
    file delete $err
    return $result
}

# Starts the engine in the background; answers a dict with chan, err (its
# standard error's file) and started (milliseconds).
proc start_demo {envs args} {
    set err [file join [::tcltest::temporaryDirectory] stderr-[pid]-[clock clicks].txt]
    set saved [apply_env $envs]
    set here [pwd]
    cd $::brask_source
    set chan [open |[list $::brask_exe {*}$args 2>$err < /dev/null] r]
    cd $here
    restore_env $saved
    dict create chan $chan err $err started [clock milliseconds]
}

# Waits until the engine's standard error matches `pattern` (at most a minute).
proc wait_for {run pattern} {
    for {set i 0} {$i < 600 && ![regexp $pattern [read_file [dict get $run err]]]} {incr i} {
        after 100
    }
    return [regexp $pattern [read_file [dict get $run err]]]
}

# Waits for the engine's end; answers status (a number, or the signal that
# killed it), stderr and seconds (since it was started).
proc end_demo {run} {
    set status 0
    if {[catch {close [dict get $run chan]} msg opts]} {
        set code [dict get $opts -errorcode]
        set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : [lindex $code 2]}]
    }
    set result [dict create status $status stderr [read_output [dict get $run err]] \
        seconds [expr {([clock milliseconds] - [dict get $run started]) / 1000.0}]]
    file delete [dict get $run err]
    return $result
}

# The process id the stand-in encoder wrote to `file` (it starts a moment after
# the engine says it is exporting).
proc encoder_pid {file} {
    for {set i 0} {$i < 300} {incr i} {
        if {[file exists $file] && [string trim [read_file $file]] ne ""} {
            return [string trim [read_file $file]]
        }
        after 20
    }
    error "the encoder never wrote its process id to $file"
}

proc signal {signal pid} {
    exec kill -$signal $pid
}

# Every name in a directory, hidden ones too, sorted.
proc listing {dir} {
    lsort [lmap name [glob -nocomplain -tails -directory $dir * .*] {
        if {$name in {. ..}} continue
        set name
    }]
}

proc bytes {file} {
    if {![file exists $file]} { return "" }
    read_file $file
}

proc probe {file stream entry} {
    exec ffprobe -v error -count_packets -select_streams $stream -show_entries stream=$entry \
        -of default=noprint_wrappers=1:nokey=1 $file
}

set ::work [makeDirectory work]
proc fresh {name} {
    set dir [file join $::work $name]
    file delete -force $dir
    file mkdir $dir
    return $dir
}

# One good file of each kind in `names` (one second, 10 frames) that rows put in the way.
proc make_goods {names} {
    set ::goods [fresh goods]
    foreach name $names {
        set r [run_demo {} --export [file join $::goods $name] {*}$::small --to 1]
        if {[dict get $r status] != 0} {
            puts stderr "cannot make $name: [dict get $r stderr]"
        }
    }
}
