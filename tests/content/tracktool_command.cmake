# The track tool as the content generators start it, in `tool`: a cross-built
# one runs through the build's emulator (Wine), by a small script that starts it
# so. Inputs: TRACKTOOL, EMULATOR (empty for a native build), OUT_DIR.
set(tool "${TRACKTOOL}")
if(EMULATOR)
  set(tool "${OUT_DIR}-tracktool.sh")
  file(WRITE "${tool}" "#!/bin/sh\nexec '${EMULATOR}' '${TRACKTOOL}' \"$@\"\n")
  file(CHMOD "${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
