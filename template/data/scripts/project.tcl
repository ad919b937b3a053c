# Helpers of a brask project, sourced by main.tcl: the window, the song and the
# player (made once), the asset stores, scenes and the declared demo (made again
# whenever main.tcl is rebuilt), the frame loop or the export, and, in authoring
# mode (brask --edit), the rebuild of everything main.tcl declares when it or a
# script it sources is saved. Everything a build makes is listed, so a failed
# rebuild is taken back and a good one replaces the last one whole.
#
# You normally leave this file alone and write main.tcl.

# The objects of the demo playing and of the build under way (delete commands,
# in the order of making), and the scripts watched. Set once: a rebuild sources
# this file again.
foreach {name value} {current {} building {} rebuilding 0 built "" scripts {}} {
    if {![info exists ::project::$name]} {
        namespace eval ::project [list variable $name $value]
    }
}

set ::project::self [info script]

# --- made once ----------------------------------------------------------------------

# Opens the window and the song and makes the player: a window of the launch
# dialog's size when playing, 1280x720 with the editor under --edit, an offscreen
# one of the command line's size for --export. Rebuilds keep all three.
proc ::project::start {title song_path bpm rows_per_beat} {
    global engineOptions window song player
    if {[info exists ::project::export_or_loop]} {
        return
    }
    set ::project::main_script [info script]
    set exporting [expr {$engineOptions(export) ne ""}]
    if {$exporting} {
        # An export renders the song's samples itself: nothing plays through a device.
        set ::env(BRASK_SILENT_AUDIO) 1
    }
    initializeSystem
    if {$exporting} {
        # With supersampling the window is the renders' size, N times the picture's.
        set ssaa $engineOptions(ssaa)
        set window [new_Window [new_Settings [expr {$engineOptions(width) * $ssaa}] \
            [expr {$engineOptions(height) * $ssaa}] 0 0 $title]]
        set to [expr {$engineOptions(to) eq "" ? -1 : $engineOptions(to)}]
        set player [new_FixedStepPlayer $window $engineOptions(fps) $engineOptions(from) $to]
        set export [new_Export $window $player $engineOptions(export)]
        set ::project::export $export
        if {$engineOptions(frames) ne ""} {
            lassign [split $engineOptions(frames) :] first end
            Export_setFrames $export $first $end
        }
        if {$engineOptions(segment) ne ""} {
            lassign [split $engineOptions(segment) /] index count
            Export_setSegment $export $index $count
        }
        Export_setSupersampling $export $ssaa
        Export_setMotionBlur $export $engineOptions(subframes) $engineOptions(shutter)
        Export_setVideoEncoding $export $engineOptions(codec) \
            [expr {$engineOptions(crf) eq "" ? -1 : $engineOptions(crf)}] $engineOptions(pixfmt)
    } else {
        set window [new_Window [inquireLaunchSettings $title]]
        if {[debugModeEnabled]} {
            set player [new_DebugPlayer $window]
        } else {
            set player [new_ReleasePlayer $window]
        }
    }
    set type $::Song_SONG_STREAM
    if {[string tolower [file extension $song_path]] in {.xm .it .s3m .mod .mptm}} {
        set type $::Song_SONG_TRACKER
    }
    set song [new_Song $song_path $bpm $type $rows_per_beat]
    set ::project::export_or_loop [expr {$exporting ? "export" : "loop"}]
    if {[debugModeEnabled] && !$exporting} {
        # Every script sourced from now on is watched as main.tcl is.
        trace add execution source enter ::project::note_source
    }
}

# --- made by every build -------------------------------------------------------------

# Lists `delete` as the way to destroy `object`, made by the build under way.
proc ::project::keep {delete object} {
    lappend ::project::building [list $delete $object]
    return $object
}

# Loads every mesh of meshes/, texture of textures/ and shader of shaders/ into
# new stores: the globals meshes, textures, shaders, materials and assets.
proc ::project::load_assets {} {
    global meshes textures shaders materials assets
    set meshes [keep delete_MeshStore [new_MeshStore]]
    MeshStore_loadAssets $meshes
    set textures [keep delete_TextureStore [new_TextureStore]]
    TextureStore_loadTextureAssets $textures
    set shaders [keep delete_ShaderMap [new_ShaderMap]]
    # A shader that does not compile is this build's error: a rebuild then keeps
    # the demo playing and shows it, as it does a script's.
    foreach file [list_files shaders/] {
        if {[file extension $file] eq ".glsl"} {
            ShaderMap_tryLoadFile $shaders $file
        }
    }
    set materials [keep delete_MaterialStore [new_MaterialStore]]
    set assets [keep delete_AssetStore [new_AssetStore $materials $textures $shaders $meshes]]
}

# The declared demo, on the window, the song and the stores: the global demo.
proc ::project::demo {} {
    global window song assets demo
    set demo [keep delete_ScriptDemo [new_ScriptDemo $window $song $assets]]
    return $demo
}

# A new scene filed under `name` in the demo's scene map.
proc ::project::scene {name} {
    set scene [keep delete_Scene [new_Scene]]
    addSceneMapEntry [DemoBase_getSceneMap $::demo] $name $scene
    return $scene
}

# Names of the plain files of a data directory, sorted.
proc ::project::list_files {dir} {
    set entries [new_stringvector]
    listDirectoryFiles $dir $entries
    set names {}
    for {set i 0} {$i < [stringvector_size $entries]} {incr i} {
        lappend names [stringvector_get $entries $i]
    }
    delete_stringvector $entries
    return [lsort $names]
}

# --- playing -------------------------------------------------------------------------

# Ends main.tcl: plays `demo` until the song ends or Escape (or exports it), then
# exits. During a rebuild it only hands `demo` over. With ::project::manual set
# (by a script that drives the frames itself, such as a test) it returns once the
# demo plays; project::frame then draws one frame and project::finish ends.
proc ::project::run {demo} {
    global player
    if {$::project::rebuilding} {
        set ::project::built $demo
        return
    }
    set ::project::current $::project::building
    set ::project::building {}
    DemoPlayer_loadDemo $player $demo
    add_parameters
    set status 0
    if {$::project::export_or_loop eq "export"} {
        set status [Export_run $::project::export]
        delete_Export $::project::export
    } else {
        if {[debugModeEnabled]} {
            DebugPlayer_connectSyncEditor $player
            watch_scripts
        }
        DemoPlayer_play $player
        if {[info exists ::project::manual]} {
            return
        }
        while {[frame]} {}
    }
    finish $status
}

# Draws one frame; 0 once the window was closed.
proc ::project::frame {} {
    global player window song
    if {![Window_processEvents $window]} {
        return 0
    }
    if {[debugModeEnabled] && [scriptReloadPending $player]} {
        rebuild
    }
    set params [DemoPlayer_getParameterMap $player]
    set row [Song_getRow $song]
    DemoPlayer_updateSyncTime $player $row
    DemoPlayer_updateSyncParams $player $row $params
    Window_draw $window
    return 1
}

# Destroys everything and exits with `status`.
proc ::project::finish {status} {
    global player window song
    delete_DemoPlayer $player
    discard $::project::current
    delete_Song $song
    delete_Window $window
    cleanupSystem
    exit $status
}

# One parameter per sync track file data/sync/trak_NAME.track.
proc ::project::add_parameters {} {
    foreach file [list_files sync/] {
        if {[regexp {^trak_(.+)\.track$} $file -> name]} {
            DemoPlayer_addParameter $::player $name
        }
    }
}

# Destroys a build's objects, the last made first. One that something still
# uses is kept and named: a rebuild must never end the session.
proc ::project::discard {objects} {
    foreach entry [lreverse $objects] {
        lassign $entry delete object
        if {[catch {$delete $object} message]} {
            logwarning "Kept $object of an earlier build: $message"
        }
    }
}

# --- rebuilding in authoring mode ------------------------------------------------------

proc ::project::note_source {command op} {
    set path [lindex $command end]
    if {$path ni $::project::scripts} {
        lappend ::project::scripts $path
    }
}

proc ::project::watch_scripts {} {
    foreach path [concat [list $::project::main_script $::project::self] $::project::scripts] {
        scriptReloadWatch $::player $path
    }
}

# Runs main.tcl again: on success its demo replaces the one playing (song, time,
# loop and editor stay); on an error what the rebuild made is destroyed, the
# demo playing goes on, and the error panel shows the file, line and message.
proc ::project::rebuild {} {
    variable building {}
    variable built ""
    # The globals as the demo playing left them (its callbacks read them).
    set saved {}
    foreach name [info globals] {
        if {[info exists ::$name] && ![array exists ::$name]} {
            dict set saved $name [set ::$name]
        }
    }
    set ::project::rebuilding 1
    set code [catch {uplevel #0 [list source $::project::main_script]} message options]
    set ::project::rebuilding 0
    if {$code == 0 && $built eq ""} {
        set code 1
        set message "main.tcl did not reach project::run"
        dict set options -errorinfo $message
    }
    if {$code != 0} {
        discard $building
        set building {}
        dict for {name value} $saved {
            set ::$name $value
        }
        lassign [error_location [dict get $options -errorinfo]] file line
        scriptReloadReport $::player $file "line $line: $message"
        logwarning "Rebuild failed: $file:$line: $message"
        watch_scripts
        return
    }
    DemoPlayer_loadDemo $::player $built
    add_parameters
    discard $::project::current
    set ::project::current $building
    set building {}
    scriptReloadReport $::player "" ""
    loginfo "Rebuilt the demo from $::project::main_script"
    watch_scripts
}

# The innermost script file and line of an error's stack trace.
proc ::project::error_location {trace} {
    if {[regexp {\(file "([^"]+)" line (\d+)\)} $trace -> file line]} {
        return [list $file $line]
    }
    return [list $::project::main_script 0]
}
