#include "host/launch_dialog.h"

#include "host/app.h"
#include "host/log.h"

LaunchSettings showLaunchDialog()
{
    LaunchSettings answer;
    answer.accepted = false;
    return answer;
}

void installLaunchProvider()
{
    // The dialog is not drawn yet: leave the provider unset so scripts get the defaults.
}
