# Shared set-up of the script tests: tcltest, and a helper that runs the engine
# as a child process on a start-up script of the test's own.
package require tcltest 2
namespace import ::tcltest::*

# Files the tests make go to a directory of their own, never into the source tree.
set ::brask_tmp [file join [expr {[info exists ::env(TMPDIR)] ? $::env(TMPDIR) : "/tmp"}] \
    brask-tcltest-[pid]]
file mkdir $::brask_tmp
::tcltest::configure -tmpdir $::brask_tmp

set ::brask_source $::env(BRASK_SOURCE_DIR)
set ::brask_exe $::env(BRASK_EXECUTABLE)

# Runs build/brask in a fresh directory whose data/scripts/main.tcl is `script`.
# Answers a dict with the keys status, stdout and stderr.
proc run_brask {script args} {
    set dir [file join [::tcltest::temporaryDirectory] brask-run-[pid]-[clock clicks]]
    file mkdir [file join $dir data scripts]
    set f [open [file join $dir data scripts main.tcl] w]
    puts -nonewline $f $script
    close $f
    set out [file join $dir stdout.txt]
    set err [file join $dir stderr.txt]
    set here [pwd]
    cd $dir
    set status 0
    if {[catch {exec $::brask_exe {*}$args >$out 2>$err < /dev/null} msg opts]} {
        set code [dict get $opts -errorcode]
        if {[lindex $code 0] eq "CHILDSTATUS"} {
            set status [lindex $code 2]
        } else {
            set status -1
        }
    }
    cd $here
    # A child's GL errors (logged when BRASK_GL_DEBUG is 1) fail the test file too.
    if {[string match "*GL error 0x*" [read_file $err]]} {
        incr ::child_gl_errors
        puts stderr "GL error in a child engine:\n[read_file $err]"
    }
    set result [dict create status $status \
        stdout [read_file $out] stderr [read_file $err]]
    file delete -force $dir
    return $result
}

proc read_file {path} {
    set f [open $path rb]
    set text [read $f]
    close $f
    return $text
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
