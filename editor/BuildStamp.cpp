#include "editor/BuildStamp.h"

// Alone in its file: only this file is compiled anew for a new stamp.
const char* const vorla::buildStampText = __DATE__ " " __TIME__;
