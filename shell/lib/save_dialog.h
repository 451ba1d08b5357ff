// Downloads the page starts (an export saved through a link with `download`) go where the person
// chooses in a save dialog, never silently into a folder.
#pragma once

#include <webkit2/webkit2.h>

// Asks for the destination of every download of the context's views.
void ask_where_downloads_go(WebKitWebContext* context);
