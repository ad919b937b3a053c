# "Echoes of the Titans" by Kalvor.
#
# Loads the music and every asset, builds the scenes "pate" (the ring of titans),
# "rooms" (roofless chambers with a figure and a smoking brazier) and "matelija"
# (a reptile in the desert at dusk), and plays until the song ends or Escape is
# pressed: about 2 minutes 45 seconds. The music's tempo and grid come from
# data/music/song.tcl; what happens when is in the sync tracks
# data/sync/trak_*.track (sources in data/sync/src/): which scene and camera,
# how the camera moves (dolly, truck, crane), flashes, fades and overlays.
#
# Environment: BRASK_DEMO_SONG names another music file below data/ to play
# instead of the demo's song (e.g. music/short.xm, two seconds, for quick runs).
#
# Command line: with --export FILE (the engine's options are in the array
# engineOptions) the demo is not played but rendered into FILE, frame by frame,
# offscreen, by a fixed-step player.

setAssetSource $SOURCE_DIR data/
source [buildDataPath music/song.tcl]

# --- small helpers ------------------------------------------------------------

proc vec3 {x y z} { create_vec3 $x $y $z }

# A rotation by `angle` radians about the vertical axis (create_quat takes w first).
proc yaw_quat {angle} {
    create_quat [expr {cos($angle / 2.0)}] 0 [expr {sin($angle / 2.0)}] 0
}

# A camera at `pos` looking at `target`, with `fov` the vertical field of view in
# radians. The engine's Euler angles are (pitch + pi/2, -roll, yaw).
proc camera {pos target fov} {
    lassign $pos px py pz
    lassign $target tx ty tz
    set dx [expr {$tx - $px}]
    set dy [expr {$ty - $py}]
    set dz [expr {$tz - $pz}]
    set len [expr {sqrt($dx * $dx + $dy * $dy + $dz * $dz)}]
    set pitch [expr {asin($dy / $len)}]
    set yaw [expr {atan2(-$dx, -$dz)}]
    new_Camera [vec3 $px $py $pz] [vec3 [expr {1.5707964 + $pitch}] 0 $yaw] $fov 0.1 200.0
}

# A light at `pos` shining towards `target`; only the first light of a scene casts
# the shadow. Colour times energy is its intensity.
proc light {pos target color energy shadow} {
    lassign $pos px py pz
    lassign $target tx ty tz
    lassign $color r g b
    new_Light [vec3 $px $py $pz] [vec3 [expr {$tx - $px}] [expr {$ty - $py}] [expr {$tz - $pz}]] \
        [vec3 $r $g $b] $energy 75.0 1.0 $shadow 1
}

# Places a mesh in a scene: position, uniform scale and a turn about the vertical.
proc place {scene mesh material pos {scale 1.0} {turn 0.0} {name ""}} {
    global meshes materials
    lassign $pos x y z
    set instance [new_Instance [MeshStore_get $meshes $mesh] [MaterialStore_get $materials $material] \
        [vec3 $x $y $z] [vec3 $scale $scale $scale] [yaw_quat $turn]]
    Scene_addPointerToScene $scene $name $instance
    return $instance
}

# Names of the plain files of a data directory, sorted.
proc list_files {dir} {
    set entries [new_stringvector]
    listDirectoryFiles $dir $entries
    set names {}
    for {set i 0} {$i < [stringvector_size $entries]} {incr i} {
        lappend names [stringvector_get $entries $i]
    }
    delete_stringvector $entries
    return [lsort $names]
}

proc material {name texture emission exponent multiplier} {
    global materials textures shaders
    set m [new_Material $name [ShaderMap_get $shaders geometry] [TextureStore_get $textures $texture] \
        [TextureStore_get $textures $emission] $exponent $multiplier [vec3 1 1 1]]
    MaterialStore_addMaterial $materials $name $m
}

# --- system, window, music ----------------------------------------------------

set exporting [expr {$engineOptions(export) ne ""}]
if {$exporting} {
    # An export renders the song's samples itself: nothing plays through a device.
    set env(BRASK_SILENT_AUDIO) 1
}
initializeSystem
if {$exporting} {
    # Nobody to ask: the picture size comes from the command line; with
    # supersampling the demo renders at that many times the size each way.
    set ssaa $engineOptions(ssaa)
    set window [new_Window [new_Settings [expr {$engineOptions(width) * $ssaa}] \
        [expr {$engineOptions(height) * $ssaa}] 0 0 "Echoes of the Titans"]]
} else {
    set window [new_Window [inquireLaunchSettings "Echoes of the Titans"]]
}
# The player and the export come first, so that an output that cannot be
# written is reported before anything is loaded.
if {$exporting} {
    set to [expr {$engineOptions(to) eq "" ? -1 : $engineOptions(to)}]
    set player [new_FixedStepPlayer $window $engineOptions(fps) $engineOptions(from) $to]
    set export [new_Export $window $player $engineOptions(export)]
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
} elseif {[debugModeEnabled]} {
    # brask --edit: the authoring player (music time, transport keys), with the
    # sync editor, the HUD and live reload.
    set player [new_DebugPlayer $window]
} else {
    set player [new_ReleasePlayer $window]
}
loginfo [Window_getGPUInfoString $window]

set song_path $demo_song
if {[info exists env(BRASK_DEMO_SONG)] && $env(BRASK_DEMO_SONG) ne ""} {
    set song_path $env(BRASK_DEMO_SONG)
}
set song_type $Song_SONG_STREAM
if {[string tolower [file extension $song_path]] in {.xm .it .s3m .mod .mptm}} {
    set song_type $Song_SONG_TRACKER
}
set song [new_Song $song_path $demo_bpm $song_type $demo_rows_per_beat]

# --- assets ---------------------------------------------------------------------

set meshes [new_MeshStore]
MeshStore_loadAssets $meshes
set textures [new_TextureStore]
TextureStore_loadTextureAssets $textures
set shaders [new_ShaderMap]
foreach file [list_files shaders/] {
    if {[file extension $file] eq ".glsl"} {
        ShaderMap_loadFile $shaders $file
    }
}
set materials [new_MaterialStore]

#        name     texture   emission  exponent  specular
material titan    marble    runes     64        1.0
material stone    concrete  black     16        0.25
material floor    tiles     black     32        0.5
material figure   sand      black     128       1.5
material ember    ember     ember     8         0.0
material metal    concrete  black     256       2.0
material scales   scales    black     64        1.25
material sand     sand      black     8         0.25

set assets [new_AssetStore $materials $textures $shaders $meshes]

# --- scene "pate": the ring of titans at sunrise -------------------------------------
# Effect 0 shades with the scene's first light only: the warm key light.

set pate [new_Scene]
Scene_giveLight $pate [light {16 22 18} {0 3 0} {1.0 0.82 0.62} 14.0 1]
place $pate titans4b titan {0 0 0}
place $pate ground floor {0 0 0}
foreach {x z s t} {-17 -12 2.2 0.4  19 -6 1.6 1.3  -9 18 1.3 2.1  14 23 2.6 0.9  -22 6 1.8 2.8  3 -24 3.0 1.7} {
    place $pate rock stone [list $x 0 $z] $s $t
}
Scene_giveCamera $pate [camera {0 4 36} {0 6 0} 0.75]
Scene_giveCamera $pate [camera {19 2.5 14} {0 7 0} 0.9]
Scene_giveCamera $pate [camera {-10 1.2 10} {0 9.5 0} 1.0]
Scene_giveCamera $pate [camera {0 30 27} {0 0 0} 0.8]
Scene_giveCamera $pate [camera {14 12 3} {0 10 0} 0.7]

# --- scene "rooms": three roofless chambers -------------------------------------------

set rooms [new_Scene]
Scene_giveLight $rooms [light {6 16 8} {0 0 -2} {1.0 0.9 0.8} 9.0 1]
Scene_giveLight $rooms [light {2.5 2.4 -3} {2.5 0 -3} {1.0 0.5 0.2} 2.5 0]
Scene_giveLight $rooms [light {0 4 -12} {0 0 -12} {0.9 0.6 0.4} 1.5 0]
Scene_giveLight $rooms [light {0 4.5 -24} {0 0 -24} {0.4 0.6 1.0} 3.0 0]
place $rooms rooms stone {0 0 0}
place $rooms ukkeli figure {-1.5 1.6 -1.5} 1.0 0.5 _ukkeli
place $rooms brazier metal {2.5 0 -3}
place $rooms sphere ember {2.5 1.45 -3} 0.3 0.0 _empty.emit
place $rooms titans4b titan {0 0 -24} 0.35 0.4
Scene_giveCamera $rooms [camera {0 1.7 13} {0 1.8 -30} 0.85]
Scene_giveCamera $rooms [camera {-4.5 2.2 4.5} {0.5 1.2 -2.2} 0.9]
Scene_giveCamera $rooms [camera {5 0.8 3} {-1 2.5 -3} 1.0]
Scene_giveCamera $rooms [camera {0 15 9} {0 0 -8} 0.9]

# --- scene "matelija": the reptile in the desert, the sun low in the west ------------

set matelija [new_Scene]
Scene_giveLight $matelija [light {-22 10 4} {0 0 0} {1.0 0.62 0.36} 16.0 1]
Scene_giveLight $matelija [light {18 6 10} {0 0 0} {0.45 0.6 1.0} 3.0 0]
place $matelija serpent scales {0 0 0}
place $matelija ground sand {0 0 0}
foreach {x z s t} {-6 -7 1.4 0.2  7 -8 2.2 1.1  -13 5 1.0 2.0  12 8 1.6 2.6  -2 9 0.8 0.7  16 -3 1.2 1.9} {
    place $matelija rock stone [list $x 0 $z] $s $t
}
place $matelija brazier metal {-8 0 -3} 1.2
place $matelija sphere ember {-8 1.75 -3} 0.35 0.0 _empty.emit
Scene_giveCamera $matelija [camera {6 2.2 12} {-2 1.2 0} 0.8]
Scene_giveCamera $matelija [camera {16 2.6 6.5} {9.5 2.3 3} 0.8]
Scene_giveCamera $matelija [camera {2 17 15} {0 0 0} 0.9]
Scene_giveCamera $matelija [camera {-3 0.5 7} {6 1.2 0} 0.95]

# --- demo and player ------------------------------------------------------------------

set demo [createDemoObject $window $song $assets]
set scenemap [DemoBase_getSceneMap $demo]
addSceneMapEntry $scenemap pate $pate
addSceneMapEntry $scenemap rooms $rooms
addSceneMapEntry $scenemap matelija $matelija

DemoPlayer_loadDemo $player $demo
# One parameter per sync track file data/sync/trak_NAME.track.
foreach file [list_files sync/] {
    if {[regexp {^trak_(.+)\.track$} $file -> name]} {
        DemoPlayer_addParameter $player $name
    }
}

set status 0
if {$exporting} {
    set status [Export_run $export]
    delete_Export $export
} else {
    if {[debugModeEnabled]} {
        DebugPlayer_connectSyncEditor $player
    }
    DemoPlayer_play $player
    set params [DemoPlayer_getParameterMap $player]
    while {[Window_processEvents $window]} {
        set row [Song_getRow $song]
        DemoPlayer_updateSyncTime $player $row
        DemoPlayer_updateSyncParams $player $row $params
        Window_draw $window
    }
}

# --- shut-down ------------------------------------------------------------------------

delete_DemoPlayer $player
delete_DemoBase $demo
foreach scene [list $pate $rooms $matelija] {
    delete_Scene $scene
}
delete_AssetStore $assets
delete_MaterialStore $materials
delete_ShaderMap $shaders
delete_TextureStore $textures
delete_MeshStore $meshes
delete_Song $song
delete_Window $window
cleanupSystem
exit $status
