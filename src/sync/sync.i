// Script commands of src/sync (filled in as the subsystem is built).
