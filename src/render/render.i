// Script commands of the rendering engine. Three groups, kept apart so each can grow on its own.

// ---- shaders and framebuffers ----

// ---- textures and meshes ----

// ---- pipeline, materials, asset store, cameras, lights, instances, scenes ----
