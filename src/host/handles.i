// Live handles: the binding accepts a handle only while its object lives.
//
// Every object a command hands to a script joins the registry of script_handles.h
// under its handle's type tag; every pointer argument is looked up there after the
// usual tag check, so the handle text and the type errors stay as they were. A handle
// of an object that was destroyed, or one the binding never made, is refused with
//   ValueError stale handle <handle> in method '<command>', argument <n> of type '<type>'
// (error code {SWIG ValueError}). Deleting an object that the engine took over (a
// material given to a store, a camera or instance given to a scene), or giving it to
// another owner, is refused the same way with "handle <h> is owned by <owner>".
// Deleting an object that another still refers to (parameters marked USED: a demo's
// song, window and asset store, an asset store's stores, a material's shader and
// textures, an instance's mesh and material, a player's window, a scene in a demo's
// scene map), or one that owns such an object, is refused with "handle <h> is used
// by <user>" (and "(through <object>)" when the user refers to something <h> owns);
// one the engine is working with while it calls back into scripts (the shader
// preprocessor's script: the loading shader map, every window while the GL context
// is in use) with "handle <h> is in use by <work>".
//
// Who keeps the registry:
//  - a result of a free function or constructor, a copy returned by value, and a
//    value kept for the whole process is a new object, owned by no other;
//  - a pointer or reference a member function returns is owned by that object (its
//    "self") unless already known: it lives as long as self does. Results that merely
//    pass on another object are marked BORROWED and registered by nobody;
//  - a delete_ command, and an owning object command when it is deleted, remove the
//    object and everything it owns;
//  - parameters marked ADOPTED join the callee's ownership, CONSUMED ones are
//    destroyed by the call;
//  - where an owner replaces what it holds (a store's reload, a material stored
//    under a taken name) the interface file of that class says which objects go.
// A free function that returned an object someone else keeps would need BORROWED
// too; none does today. Shader programs replaced by ShaderMap_reloadShaders stay
// known, harmlessly: no command takes a program.

%begin %{
// Called by the Tcl runtime (patched by cmake/patch_wrapper.cmake) where it resolves
// a handle, deletes an object command and wraps an object with "-this".
struct Tcl_Interp;
struct swig_type_info;
extern "C" {
static int brask_CheckHandle(Tcl_Interp *interp, const char *handle, void *address, swig_type_info *type, int flags);
static int brask_ReleaseOwned(void *address, swig_type_info *type);
static void brask_RefusedWrap(Tcl_Interp *interp, const char *className, swig_type_info *type, int argument, int code);
}
%}

%{
#include <string>

#include "core/busy.h"
#include "host/script_handles.h"
%}

// The hooks and the macros they replace come before every command, which the
// wrapper section holds.
%wrapper %{
// Conversion flags of ours, beside SWIG's own bits: the object changes hands in the
// call (so the disown flag does not mean "delete").
#define BRASK_POINTER_TRANSFER 0x100
// Result flags: a value kept for the process (never freed), and a result that only
// passes on an object someone else keeps in the registry.
#define BRASK_POINTER_KEPT 0x100
#define BRASK_POINTER_BORROWED 0x200
// Conversion results: the handle names no live object, or one another object owns.
#define BRASK_STALE_HANDLE (-301)
#define BRASK_OWNED_HANDLE (-302)
#define BRASK_USED_HANDLE (-303)

// What the current command of an interpreter is working on: its self (for results
// that self owns) and the text of a refused handle (for the error message).
struct brask_Call {
  const void *self = nullptr;
  std::string selfType;
  // The object a constructor made, once handed out.
  const void *created = nullptr;
  std::string createdType;
  std::string refusal;
};

static void brask_FreeCall(ClientData data, Tcl_Interp *) {
  delete static_cast<brask_Call *>(data);
}

static brask_Call &brask_CallOf(Tcl_Interp *interp) {
  auto *call = static_cast<brask_Call *>(Tcl_GetAssocData(interp, "brask::call", nullptr));
  if (!call) {
    call = new brask_Call();
    Tcl_SetAssocData(interp, "brask::call", brask_FreeCall, call);
  }
  return *call;
}

static std::string brask_HandleText(const void *address, const std::string &type) {
  char digits[2 * sizeof(void *) + 2];
  digits[0] = '_';
  char *end = SWIG_PackData(digits + 1, &address, sizeof(void *));
  *end = '\0';
  return digits + type;
}

static bool brask_Refused(int code) {
  return code == BRASK_STALE_HANDLE || code == BRASK_OWNED_HANDLE || code == BRASK_USED_HANDLE;
}

static int brask_RefuseOwned(Tcl_Interp *interp, const void *address, const std::string &type) {
  script_handles::Registry &registry = script_handles::registry();
  brask_CallOf(interp).refusal = "handle " + brask_HandleText(address, type) + " is owned by " +
      brask_HandleText(registry.owner(address, type), registry.ownerType(address, type));
  return BRASK_OWNED_HANDLE;
}

// Why the object at `address` (or one it owns) cannot be destroyed now: empty when it can.
static std::string brask_DestroyRefusal(const void *address, const std::string &type) {
  script_handles::Registry &registry = script_handles::registry();
  script_handles::Registry::Use use;
  if (registry.outlivingUser(address, use)) {
    std::string text = "handle " + brask_HandleText(address, type) + " is used by " +
        brask_HandleText(use.user, use.userType);
    if (use.used != address)
      text += " (through " + brask_HandleText(use.used, registry.anyType(use.used)) + ")";
    return text;
  }
  for (const void *object : registry.withOwned(address)) {
    const std::string work = busy::workOf(object);
    if (!work.empty())
      return "handle " + brask_HandleText(address, type) + " is in use by " + work;
  }
  return {};
}

static int brask_CheckHandle(Tcl_Interp *interp, const char *handle, void *address, swig_type_info *type, int flags) {
  if (!address)
    return SWIG_OK;
  script_handles::Registry &registry = script_handles::registry();
  if (!registry.live(address, type->name)) {
    brask_CallOf(interp).refusal = std::string("stale handle ") + handle;
    return BRASK_STALE_HANDLE;
  }
  // The disown flag without a transfer is a delete_ command: nothing can fail between
  // this conversion and the destruction.
  if ((flags & SWIG_POINTER_DISOWN) && !(flags & BRASK_POINTER_TRANSFER)) {
    if (registry.owner(address, type->name))
      return brask_RefuseOwned(interp, address, type->name);
    std::string refusal = brask_DestroyRefusal(address, type->name);
    if (!refusal.empty()) {
      brask_CallOf(interp).refusal = std::move(refusal);
      return BRASK_USED_HANDLE;
    }
    registry.destroyed(address);
  }
  return SWIG_OK;
}

static int brask_ReleaseOwned(void *address, swig_type_info *type) {
  script_handles::Registry &registry = script_handles::registry();
  if (!registry.live(address, type->name) || registry.owner(address, type->name))
    return 0;
  // An object another still uses outlives its command rather than leave that one
  // with freed memory.
  if (!brask_DestroyRefusal(address, type->name).empty())
    return 0;
  registry.destroyed(address);
  return 1;
}

static void brask_RefusedWrap(Tcl_Interp *interp, const char *className, swig_type_info *type, int argument, int code) {
  if (!brask_Refused(code))
    return;
  const std::string where = std::string("in method '") + className + "', argument " + std::to_string(argument) +
      " of type '" + SWIG_TypePrettyName(type) + "'";
  SWIG_Tcl_SetErrorMsg(interp, "ValueError", (brask_CallOf(interp).refusal + " " + where).c_str());
}

static void brask_SetErrorMsg(Tcl_Interp *interp, int code, const char *message) {
  if (brask_Refused(code)) {
    SWIG_Tcl_SetErrorMsg(interp, "ValueError", (brask_CallOf(interp).refusal + " " + message).c_str());
    return;
  }
  SWIG_Tcl_SetErrorMsg(interp, SWIG_Tcl_ErrorType(code), message);
}

static void brask_BeginCall(Tcl_Interp *interp) {
  brask_Call &call = brask_CallOf(interp);
  call.self = nullptr;
  call.selfType.clear();
  call.created = nullptr;
  call.createdType.clear();
}

// The current call's self, or the object its constructor made, refers to `address`.
static void brask_Used(Tcl_Interp *interp, const void *address) {
  const brask_Call &call = brask_CallOf(interp);
  if (!address)
    return;
  if (call.self)
    script_handles::registry().use(address, call.self, call.selfType);
  else if (call.created)
    script_handles::registry().use(address, call.created, call.createdType);
}

static void brask_NoteSelf(Tcl_Interp *interp, const void *self, swig_type_info *type) {
  brask_Call &call = brask_CallOf(interp);
  call.self = self;
  call.selfType = type->name;
}

// A transferred object may go back to its own owner (which keeps it once) but not to another.
static int brask_CheckTransfer(Tcl_Interp *interp, const void *address, swig_type_info *type) {
  script_handles::Registry &registry = script_handles::registry();
  const void *owner = address ? registry.owner(address, type->name) : nullptr;
  if (owner && owner != brask_CallOf(interp).self)
    return brask_RefuseOwned(interp, address, type->name);
  return SWIG_OK;
}

static void brask_Adopted(Tcl_Interp *interp, const void *address) {
  const brask_Call &call = brask_CallOf(interp);
  if (address && call.self)
    script_handles::registry().adopt(address, call.self, call.selfType);
}

static void brask_HandOut(Tcl_Interp *interp, const void *address, swig_type_info *type, int flags) {
  script_handles::Registry &registry = script_handles::registry();
  const brask_Call &call = brask_CallOf(interp);
  if ((flags & (SWIG_POINTER_OWN | BRASK_POINTER_KEPT)) || !call.self) {
    // A new object: whatever the registry still knew at its address is gone.
    registry.destroyed(address);
    registry.add(address, type->name);
    if (!call.self) {
      brask_Call &made = brask_CallOf(interp);
      made.created = address;
      made.createdType = type->name;
    }
  } else if (!registry.live(address, type->name)) {
    if (address != call.self && registry.liveAt(address))
      registry.addView(address, type->name);
    else
      registry.add(address, type->name, call.self, call.selfType);
  }
}

static Tcl_Obj *brask_NewInstanceObj(Tcl_Interp *interp, void *address, swig_type_info *type, int flags) {
  if (address && !(flags & BRASK_POINTER_BORROWED))
    brask_HandOut(interp, address, type, flags);
  return SWIG_Tcl_NewInstanceObj(interp, address, type, flags & SWIG_POINTER_OWN);
}

// Every command begins with its argument count check: the start of a new call.
#undef SWIG_GetArgs
#define SWIG_GetArgs(interp_, ...) (brask_BeginCall(interp_), SWIG_Tcl_GetArgs(interp_, __VA_ARGS__))
#undef SWIG_NewInstanceObj
#define SWIG_NewInstanceObj(thisvalue, type, flags) brask_NewInstanceObj(interp, thisvalue, type, flags)
#undef SWIG_Error
#define SWIG_Error(code, msg) brask_SetErrorMsg(interp, code, msg)
// Overloads are chosen by the handles' tags alone: a refused handle still fits, and
// the overload it chose reports it.
#undef SWIG_CheckState
#define SWIG_CheckState(r) ((SWIG_IsOK(r) || brask_Refused(r)) ? 1 : 0)
%}

// Handing an object to the callee, which keeps it (ADOPTED) or destroys it (CONSUMED).
// An object command that owned it gives it up, so deleting the command later does
// not destroy it a second time.
%typemap(in, noblock=1) SWIGTYPE *ADOPTED (void *argp = 0, int res = 0), SWIGTYPE *CONSUMED (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, SWIG_POINTER_DISOWN | BRASK_POINTER_TRANSFER);
  if (!SWIG_IsOK(res)) {
    SWIG_exception_fail(SWIG_ArgError(res), "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  $1 = reinterpret_cast< $ltype >(argp);
}
%typemap(check, noblock=1) SWIGTYPE *ADOPTED, SWIGTYPE *CONSUMED {
  if (brask_CheckTransfer(interp, $1, $descriptor) != SWIG_OK) {
    SWIG_exception_fail(BRASK_OWNED_HANDLE, "in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
}
%typemap(argout, noblock=1) SWIGTYPE *ADOPTED {
  brask_Adopted(interp, $1);
}
%typemap(argout, noblock=1) SWIGTYPE *CONSUMED {
  if ($1) script_handles::registry().destroyed($1);
}

// An object the callee (or the object a constructor makes) refers to from now on
// without owning it: deleting it is refused while the user lives.
%typemap(argout, noblock=1) SWIGTYPE *USED, SWIGTYPE &USED {
  brask_Used(interp, $1);
}

// A result that passes on an object owned elsewhere.
%typemap(out, noblock=1) SWIGTYPE *BORROWED, SWIGTYPE &BORROWED {
  Tcl_SetObjResult(interp, SWIG_NewInstanceObj(SWIG_as_voidptr($1), $descriptor, BRASK_POINTER_BORROWED));
}
