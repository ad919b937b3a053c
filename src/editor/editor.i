// The authoring tools: the debug player's connectSyncEditor opens them, and the
// sync editor's operations are commands of their own.

%{
#include "editor/editor_commands.h"
#include "editor/view_commands.h"
%}
%{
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

// The interpreter running the script, for the console: an argument the script
// never passes.
%typemap(in, numinputs=0) Tcl_Interp* scriptInterpreter %{
  $1 = interp;
%}

// DebugPlayer_connectSyncEditor player: the editor model on the player's
// parameters, and the HUD, the editor, the console and live reload over its
// window. A command of the player's, made here where the editor is known.
%rename(DebugPlayer_connectSyncEditor) openSyncEditor;
void openSyncEditor(DebugPlayer& player, Tcl_Interp* scriptInterpreter);

void syncEditorSetKey(DebugPlayer& player, const std::string& track, int row, float value,
                      const std::string& interpolation, std::string& commandError);
bool syncEditorDeleteKey(DebugPlayer& player, const std::string& track, int row, std::string& commandError);
int syncEditorSave(DebugPlayer& player, std::string& commandError);
bool syncEditorUndo(DebugPlayer& player, std::string& commandError);
bool syncEditorRedo(DebugPlayer& player, std::string& commandError);
bool syncEditorIsDirty(DebugPlayer& player, std::string& commandError);
std::string syncEditorReloadErrors(DebugPlayer& player, std::string& commandError);
std::string syncEditorListKeys(DebugPlayer& player, const std::string& track, std::string& commandError);
int syncEditorClearTrack(DebugPlayer& player, const std::string& track, std::string& commandError);
std::string syncEditorTracks(DebugPlayer& player, std::string& commandError);
std::string syncEditorRecoveryFiles(DebugPlayer& player, std::string& commandError);
void syncEditorRestoreRecovery(DebugPlayer& player, const std::string& path, std::string& commandError);
void syncEditorDismissRecovery(DebugPlayer& player, const std::string& path, std::string& commandError);
std::string syncEditorView(DebugPlayer& player, std::string& commandError);
void scriptReloadWatch(DebugPlayer& player, const std::string& path, std::string& commandError);
bool scriptReloadPending(DebugPlayer& player, std::string& commandError);
void scriptReloadReport(DebugPlayer& player, const std::string& path, const std::string& message,
                        std::string& commandError);
