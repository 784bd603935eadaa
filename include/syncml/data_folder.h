// Where the calling thread's stores keep their files.
#pragma once

#include "syncml/export.h"

// Store files (the ".dbx" files and their "_Backup" copies) of every store and
// agent used on the calling thread are found in `folder` instead of the
// application data folder ($XDG_DATA_HOME, else $HOME/.local/share). A host
// that runs several sessions at once, each with stores of its own, calls it at
// the start of each session thread. NULL or "" removes the setting. Returns 1,
// or 0 (and changes nothing) for a folder that is not an absolute path. Other
// threads and the environment are not touched; the folder is not created.
SYNCML_API int SyncMLSetThreadDataFolder(const char* folder);
