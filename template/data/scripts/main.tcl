# "First Light": a brask project. The engine runs this script from the project's
# directory (`brask` plays, `brask --edit` opens the editor, `brask --export
# x.mp4` renders a video). It loads the song and the assets, builds a scene,
# declares the demo's effects and plays. Under --edit, saving this file (or a
# script it sources) builds everything below project::start again, without
# restarting: the song, the time and the editor stay.
#
# Effects are chosen per frame by the sync track "effect" (data/sync/src/effect.txt):
#   0  "tunnel", a shader effect: data/shaders/tunnel.glsl over the whole picture
#   1  "ring", a scene effect: the scene below, lit, shadowed and graded
# The track "fade" cross-fades from 0 to 1 (declared at the end).

setAssetSource $SOURCE_DIR data/
source [buildDataPath scripts/project.tcl]
source [buildDataPath music/song.tcl]

project::start "First Light" $demo_song $demo_bpm $demo_rows_per_beat
project::load_assets

# --- helpers -------------------------------------------------------------------------

proc vec3 {x y z} { create_vec3 $x $y $z }

# A light at `position` shining towards `target`; shadow 1 casts shadows.
proc light {scene position target color energy shadow} {
    lassign $position px py pz
    lassign $target tx ty tz
    Scene_giveLight $scene [new_Light [vec3 $px $py $pz] \
        [vec3 [expr {$tx - $px}] [expr {$ty - $py}] [expr {$tz - $pz}]] [vec3 {*}$color] $energy 75.0 1.0 $shadow 1]
}

# Places mesh "ring" (standing, facing +z) in a scene: position, scale {x y z},
# a name for callbacks, and whether it lies flat (turned about x).
proc ring {scene position scale {name ""} {flat 0}} {
    set turn [expr {$flat ? [create_quat 0.70710678 0.70710678 0 0] : [create_quat 1 0 0 0]}]
    set instance [new_Instance [MeshStore_get $::meshes ring] [MaterialStore_get $::materials pattern] \
        [vec3 {*}$position] [vec3 {*}$scale] $turn]
    Scene_addPointerToScene $scene $name $instance
}

# The one material: the texture "pattern" (also its emission map), specular
# exponent 48, specular strength 0.8, white highlights.
MaterialStore_addMaterial $materials pattern [new_Material pattern [ShaderMap_get $shaders geometry] \
    [TextureStore_get $textures pattern] [TextureStore_get $textures black] 48 0.8 [vec3 1 1 1]]

# --- the demo and its scene ------------------------------------------------------------

set demo [project::demo]

set scene [project::scene ring]
light $scene {8 12 6} {0 0 0} {1.0 0.85 0.7} 10.0 1
light $scene {-6 3 -4} {0 1 0} {0.4 0.55 1.0} 3.0 0
ring $scene {0 -0.3 0} {7 7 0.25} "" 1
ring $scene {0 1.75 0} {1.2 1.2 1.2} hero
ring $scene {-3.2 0.45 2.2} {0.5 0.5 0.5} "" 1
ring $scene {3.0 0.45 -2.6} {0.6 0.6 0.6} "" 1
# Two cameras ("cam_num" 0 and 1; fov in radians), then where each looks from and at.
Scene_giveCamera $scene [new_Camera [vec3 0 0 0] [vec3 0 0 0] 0.8 0.1 200.0]
Scene_giveCamera $scene [new_Camera [vec3 0 0 0] [vec3 0 0 0] 0.9 0.1 200.0]
setCameraLookAt $scene 0  0 4 12  0 1 0
setCameraLookAt $scene 1  4 2.2 4  0 1.4 0

# Run every frame of the scene effect, before it draws: turns the ring "hero".
# `params` is the frame's parameter map (getParamValue, setParamValue).
proc spin {params} {
    set t [getParamValue $params p_time]
    setInstanceTurn $::scene hero [expr {$t * 0.9}]
}

# --- the effects, in the order of their numbers ---------------------------------------

ScriptDemo_addShaderEffect $demo tunnel {textures {pattern} feedback 1}
ScriptDemo_addSceneEffect $demo ring {sky_direction {0.3 0.2 -1} sky_color {0.9 0.5 0.3} lut colorlut_saturate}
ScriptDemo_setCallback $demo 1 spin
# While "effect" is 0, the track "fade" fades towards effect 1.
ScriptDemo_addCrossFade $demo 0 1 fade
# "overlay_id" 1 shows the title (faded by "p_overlay_alpha").
ScriptDemo_addOverlay $demo title

project::run $demo
