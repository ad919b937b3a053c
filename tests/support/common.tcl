# Shared set-up of the script tests: tcltest, and a helper that runs the engine
# as a child process on a start-up script of the test's own.
package require tcltest 2
namespace import ::tcltest::*

# Files the tests make go to a directory of their own, never into the source tree.
# Named by more than the process id, which another test may hold at the same
# time: two Wine prefixes number their processes alike.
set ::brask_tmp [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
    brask-tcltest-[pid]-[clock microseconds]]
while {[file exists $::brask_tmp]} { append ::brask_tmp x }
file mkdir $::brask_tmp
::tcltest::configure -tmpdir $::brask_tmp

# Named pipes, /dev/zero, POSIX signals, shell scripts and ffmpeg (a Linux program here) are not there on Windows.
testConstraint posixOnly [expr {$::tcl_platform(platform) eq "unix"}]

set ::brask_source $::env(BRASK_SOURCE_DIR)
set ::brask_exe $::env(BRASK_EXECUTABLE)

# A fresh directory whose data/scripts/main.tcl is `script`, for a child engine
# to start in.
proc start_script_dir {script} {
    set dir [file join [::tcltest::temporaryDirectory] brask-run-[pid]-[clock clicks]]
    file mkdir [file join $dir data scripts]
    set f [open [file join $dir data scripts main.tcl] w]
    puts -nonewline $f $script
    close $f
    return $dir
}

# The exit status of a child process from the options of the error its end
# raised (catch's second variable): -1 when it did not end by itself.
proc child_status {opts} {
    set code [dict get $opts -errorcode]
    return [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : -1}]
}

# Runs build/brask in a fresh directory whose data/scripts/main.tcl is `script`.
# Answers a dict with the keys status, stdout and stderr.
proc run_brask {script args} {
    set dir [start_script_dir $script]
    set out [file join $dir stdout.txt]
    set err [file join $dir stderr.txt]
    set here [pwd]
    cd $dir
    set status 0
    if {[catch {exec $::brask_exe {*}$args >$out 2>$err < /dev/null} msg opts]} {
        set status [child_status $opts]
    }
    cd $here
    # A child's GL errors (logged when BRASK_GL_DEBUG is 1) fail the test file too.
    if {[string match "*GL error 0x*" [read_file $err]]} {
        incr ::child_gl_errors
        puts stderr "GL error in a child engine:\n[read_file $err]"
    }
    set result [dict create status $status \
        stdout [read_output $out] stderr [read_output $err]]
    file delete -force $dir
    return $result
}

proc read_file {path} {
    set f [open $path rb]
    set text [read $f]
    close $f
    return $text
}

# What a child engine wrote to standard output or error, with its lines ended by
# \n: on Windows the C library and Tcl end them with \r\n.
proc read_output {path} {
    set text [read_file $path]
    if {$::tcl_platform(platform) eq "windows"} {
        set text [string map [list \r\n \n] $text]
    }
    return $text
}

# Runs `command` (a list) in the current directory with nothing on its standard
# input and its output and error in the files `out` and `err`; it is killed when
# it runs longer than `seconds`. Answers its exit status: 124 (or 137) when it was
# killed, -1 when it could not be started.
proc run_limited {seconds out err command} {
    if {$::tcl_platform(platform) eq "windows"} {
        return [run_limited_windows $seconds $out $err $command]
    }
    if {[catch {exec timeout -k 5 $seconds {*}$command > $out 2> $err < /dev/null} msg opts]} {
        return [child_status $opts]
    }
    return 0
}

# Windows has no timeout(1): the child's output comes through a pipe, and when the
# time is up before it ends, taskkill ends it.
proc run_limited_windows {seconds out err command} {
    if {[catch {open |[list {*}$command 2> $err < NUL] rb} chan]} {
        return -1
    }
    set file [open $out wb]
    chan configure $chan -blocking 0
    set ::limited_run ""
    chan event $chan readable [list apply {{chan file} {
        puts -nonewline $file [read $chan]
        if {[chan eof $chan]} { set ::limited_run ended }
    }} $chan $file]
    set timer [after [expr {$seconds * 1000}] {set ::limited_run killed}]
    vwait ::limited_run
    after cancel $timer
    chan event $chan readable {}
    if {$::limited_run eq "killed"} {
        foreach child [pid $chan] {
            catch {exec taskkill /F /PID $child}
        }
    }
    chan configure $chan -blocking 1
    set status 0
    if {[catch {close $chan} msg opts]} {
        set status [child_status $opts]
    }
    close $file
    return [expr {$::limited_run eq "killed" ? 124 : $status}]
}

set ::child_gl_errors 0

# Ends the test file: exit status 1 when any test failed or any GL error was
# reported, here or in a child engine.
proc finish {} {
    set failed $::tcltest::numTests(Failed)
    set glErrors [expr {[glErrorCount] + $::child_gl_errors}]
    if {$glErrors > 0} {
        puts stderr "$glErrors GL error(s) reported by the debug output"
        incr failed
    }
    cleanupTests
    file delete -force $::brask_tmp
    exit [expr {$failed > 0}]
}
