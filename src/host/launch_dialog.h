// The "READY TO DEMO?" dialog shown before the demo's window opens.
#pragma once

#include "host/launch_settings.h"

// Runs the dialog modally and answers the dialog state (title left empty).
LaunchSettings showLaunchDialog();
