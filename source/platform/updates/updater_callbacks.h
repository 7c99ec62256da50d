// The functions the update library calls back into the program: each writes its "[winsparkle]"
// log line; the shutdown request also asks the application to quit, on the message thread.
#pragma once

namespace sonvella
{
void updater_did_find_update();
void updater_did_not_find_update();
void updater_error();
void updater_update_skipped();
void updater_update_cancelled();

// Always agrees: returns 1.
int updater_can_shutdown();

// From any thread: posts a call that, when the application object exists by then, calls its
// systemRequestedQuit() on the message thread.
void updater_shutdown_request();
} // namespace sonvella
