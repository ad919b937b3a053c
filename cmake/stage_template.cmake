# Stages the project template of `brask new` into OUT: the template's own files
# (template/ of the checkout) and the engine's data a project needs, the one list
# of which is here: the shaders of the engine's passes and their includes, the
# shader preprocessor and the colour lookups.
# Inputs: SOURCE_DIR, OUT.
file(REMOVE_RECURSE "${OUT}")
file(COPY "${SOURCE_DIR}/template/" DESTINATION "${OUT}")
file(COPY "${SOURCE_DIR}/data/scripts/preprocessor.tcl" DESTINATION "${OUT}/data/scripts")
foreach(shader background bloom geometry overlay post shading skybox smoke)
  file(COPY "${SOURCE_DIR}/data/shaders/${shader}.glsl" DESTINATION "${OUT}/data/shaders")
endforeach()
file(COPY "${SOURCE_DIR}/data/shaders/include" DESTINATION "${OUT}/data/shaders")
file(COPY "${SOURCE_DIR}/data/colorlut.png" "${SOURCE_DIR}/data/colorlut_saturate.png" DESTINATION "${OUT}/data")
