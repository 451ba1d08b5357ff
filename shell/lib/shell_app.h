// Start-up of the desktop shell: context, windows, tray, event loop.
#pragma once

namespace orvella {

// Returns the process exit code: 0 on a normal end, 101 when the context cannot be built.
int run_shell(int argc, char** argv);

}  // namespace orvella
