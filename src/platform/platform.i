// Script commands of src/platform (filled in as the subsystem is built).
