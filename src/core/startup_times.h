// Where start-up time goes: each step up to the first complete frame adds its
// time to a named phase, and after that frame the breakdown is written at debug
// level and, when BRASK_STARTUP_TIMES=1, on standard error. Whatever is not in a
// phase (Tcl, the script, everything between the steps) is "Tcl and script".
#pragma once

// Adds its lifetime to the phase `name` (a static text), less the time of
// phases nested in it. Does nothing once the breakdown has been reported.
class StartupPhase {
public:
    explicit StartupPhase(const char* name);
    ~StartupPhase();
    StartupPhase(const StartupPhase&) = delete;
    StartupPhase& operator=(const StartupPhase&) = delete;

private:
    const char* name;
    bool active;
};

// Reports the breakdown once: the first call after the first frame.
void reportStartupTimes();
