// Script commands of src/audio (filled in as the subsystem is built).
