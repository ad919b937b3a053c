// Script commands of src/demo (filled in as the subsystem is built).
