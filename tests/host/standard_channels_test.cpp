#include <gtest/gtest.h>
#include <tcl.h>

#include "host/host_system.h"
#include "support/system.h"

// Tcl on Windows reads and writes a pipe through a thread per channel and does
// not wait for those threads at exit; the engine's channels for standard
// handles that are pipes (as they are under ctest) run on the calling thread.
TEST(StandardChannels, ScriptOutputOnPipesStartsNoThread)
{
    Tcl_Interp* interp = Tcl_CreateInterp();
    setUpStandardChannels();
    const int before = threadCount();
    ASSERT_GT(before, 0);
    ASSERT_EQ(Tcl_Eval(interp, "puts -nonewline stdout {}; flush stdout; puts -nonewline stderr {}; flush stderr"),
              TCL_OK)
        << Tcl_GetStringResult(interp);
    EXPECT_EQ(threadCount(), before);
    Tcl_DeleteInterp(interp);
}
