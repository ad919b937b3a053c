// Export rate against render rate, on the demo itself: the main script builds
// the demo as for `brask --export`, then the same slice of the timeline is
// rendered alone (no readback, no encoding) and exported, RUNS times each, and
// the medians are printed with their ratio. Readback and encoding hidden behind
// rendering give a ratio near 1.
//
//   export_bench [FROM TO [RUNS [WIDTHxHEIGHT [FPS [ENGINE OPTIONS...]]]]]   (default 10 12 3 1280x720 30)
//
// Engine options after those (e.g. --ssaa 2, --subframes 4) apply to both;
// bench/export/quality_bench.sh compares them.
#include <SDL.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/tcl_error.h"
#include "host/app.h"
#include "host/options.h"
#include "platform/offscreen.h"
#include "render/shader_preprocessor.h"

namespace {

// Wraps the export the main script starts: both measurements, then the figures.
constexpr const char* kWrapper = R"TCL(
rename Export_run Export_run_measured
proc median {values} {
    set sorted [lsort -real $values]
    return [lindex $sorted [expr {[llength $sorted] / 2}]]
}
proc Export_run {export} {
    global player bench_runs
    set frames [expr {[FixedStepPlayer_frameCount $player]}]
    set render {}
    set exported {}
    for {set i 0} {$i < $bench_runs} {incr i} {
        lappend render [Export_renderOnly $export]
        set start [clock microseconds]
        Export_run_measured $export
        lappend exported [expr {$frames / (([clock microseconds] - $start) / 1e6)}]
    }
    set r [median $render]
    set e [median $exported]
    puts [format "frames per run: %d" $frames]
    puts [format "render only: %.3f frames/s (runs: %s)" $r $render]
    puts [format "export:      %.3f frames/s (runs: %s)" $e $exported]
    puts [format "ratio export/render: %.3f (goal: at least 0.9)" [expr {$e / $r}]]
    file delete $::engineOptions(export)
    return 0
}
)TCL";

} // namespace

int main(int argc, char** argv)
{
    const std::string from = argc > 1 ? argv[1] : "10";
    const std::string to = argc > 2 ? argv[2] : "12";
    const std::string runs = argc > 3 ? argv[3] : "3";
    const std::string size = argc > 4 ? argv[4] : "1280x720";
    const std::string fps = argc > 5 ? argv[5] : "30";
    const std::string output = (std::filesystem::temp_directory_path() / "brask-export-bench.mp4").string();
    std::vector<const char*> args = {"export_bench", "--export", output.c_str(), "--from", from.c_str(), "--to",
                                     to.c_str(),     "--size",   size.c_str(),   "--fps",  fps.c_str()};
    for (int i = 6; i < argc; ++i)
        args.push_back(argv[i]);
    const CommandLine line = parseCommandLine(static_cast<int>(args.size()), args.data());
    if (!line.error.empty()) {
        std::fprintf(stderr, "export_bench: %s\n", line.error.c_str());
        return 2;
    }
    if (chdir(BRASK_SOURCE_DIR) != 0)
        return 1;
    std::printf("export benchmark: %s fps, %s, song time %s to %s s, median of %s runs\n", fps.c_str(),
                size.c_str(), from.c_str(), to.c_str(), runs.c_str());
    std::fflush(stdout);

    globalLog = std::make_unique<LogSink>();
    preprocessorInterpreterSetup = Brask_Init;
    offscreen::request();
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_Init(interp);
    if (Brask_Init(interp) != TCL_OK)
        return 1;
    publishOptions(interp, line.options);
    Tcl_SetVar(interp, "bench_runs", runs.c_str(), TCL_GLOBAL_ONLY);
    if (Tcl_Eval(interp, kWrapper) != TCL_OK || Tcl_EvalFile(interp, kMainScript) != TCL_OK) {
        std::fprintf(stderr, "%s\n", tclErrorInformation(interp, TCL_ERROR).c_str());
        return 1;
    }
    // The main script ends the process itself; reaching here means it did not.
    std::filesystem::remove(output);
    return 0;
}
