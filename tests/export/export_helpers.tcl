# Helpers of the export script tests: running the demo as a user does, probing files.

set ::env(BRASK_DEMO_SONG) music/short.xm

# Runs the engine on the demo's own main script with `args`, with the
# environment overrides in `envs`; answers a dict with status, stdout, stderr.
proc run_demo {envs args} {
    set err [file join [::tcltest::temporaryDirectory] stderr-[pid]-[clock clicks].txt]
    # Element by element: unsetting the whole env array would cut it off from the environment.
    set saved {}
    foreach {name value} $envs {
        lappend saved $name [expr {[info exists ::env($name)] ? [list $::env($name)] : {}}]
        set ::env($name) $value
    }
    set here [pwd]
    cd $::brask_source
    set status 0
    set out ""
    if {[catch {exec $::brask_exe {*}$args 2>$err < /dev/null} out opts]} {
        set code [dict get $opts -errorcode]
        set status [expr {[lindex $code 0] eq "CHILDSTATUS" ? [lindex $code 2] : -1}]
    }
    cd $here
    foreach {name value} $saved {
        if {$value eq ""} {
            unset ::env($name)
        } else {
            set ::env($name) [lindex $value 0]
        }
    }
    set result [dict create status $status stdout $out stderr [read_file $err]]
    file delete $err
    # A failing run's own words, so that a failure in a test log can be told apart.
    if {$status != 0} {
        puts stderr "engine exited with $status: [join $args]\n[dict get $result stderr]"
    }
    return $result
}

proc probe {file stream entry} {
    exec ffprobe -v error -count_frames -select_streams $stream -show_entries stream=$entry \
        -of default=noprint_wrappers=1:nokey=1 $file
}

# The RGB bytes of a picture file.
proc pixels {file} {
    set f [open |[list ffmpeg -v error -i $file -f rawvideo -pix_fmt rgb24 -] rb]
    set data [read $f]
    close $f
    return $data
}
