// The authoring tools: the debug player's connectSyncEditor opens them, and the
// sync editor's operations are commands of their own.

%{
#include "editor/editor_commands.h"
#include "editor/view_commands.h"
%}
// The extended method below is emitted with the DebugPlayer class, earlier in
// the wrapper than this file's header block.
%insert("runtime") %{
#include "editor/editor_overlay.h"
%}

// The editor commands report what they could not do through a last argument the
// script never passes: a non-empty text becomes the command's error.
%typemap(in, numinputs=0) std::string& commandError (std::string reason) %{
  $1 = &reason;
%}
%typemap(argout) std::string& commandError %{
  if (!$1->empty()) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj($1->c_str(), -1));
    SWIG_fail;
  }
%}

%extend DebugPlayer {
    // The editor model on the player's parameters, and the HUD, the editor and
    // live reload over its window.
    void connectSyncEditor() { openSyncEditor(*$self); }
}

void syncEditorSetKey(DebugPlayer& player, const std::string& track, int row, float value,
                      const std::string& interpolation, std::string& commandError);
bool syncEditorDeleteKey(DebugPlayer& player, const std::string& track, int row, std::string& commandError);
int syncEditorSave(DebugPlayer& player, std::string& commandError);
bool syncEditorUndo(DebugPlayer& player, std::string& commandError);
bool syncEditorRedo(DebugPlayer& player, std::string& commandError);
bool syncEditorIsDirty(DebugPlayer& player, std::string& commandError);
std::string syncEditorReloadErrors(DebugPlayer& player, std::string& commandError);
std::string syncEditorView(DebugPlayer& player, std::string& commandError);
void scriptReloadWatch(DebugPlayer& player, const std::string& path, std::string& commandError);
bool scriptReloadPending(DebugPlayer& player, std::string& commandError);
void scriptReloadReport(DebugPlayer& player, const std::string& path, const std::string& message,
                        std::string& commandError);
