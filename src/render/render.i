// Script commands of src/render (filled in as the subsystem is built).
