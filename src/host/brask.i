// The script package "brask": every engine command a demo script can call.
// Each subsystem keeps its commands in its own interface file, included here.
%module brask

%{
#include "core/log.h"
%}

%include "host/handles.i"
%include "host/conventions.i"
%include "host/glm_types.i"
%include "host/host.i"
%include "fsys/fsys.i"
%include "platform/platform.i"
%include "audio/audio.i"
%include "sync/sync.i"
%include "render/render.i"
%include "demo/demo.i"
%include "export/export.i"
%include "editor/editor.i"
