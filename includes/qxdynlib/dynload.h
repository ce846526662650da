// Loading a shared library and its symbols, reporting failures into a status
// record together with the loader's own explanation.
#pragma once

#include "status/StatusRecord.h"

// Both return null and do nothing when the status already holds an error.
void* qxdynlib_load(const char* path, int flags, StatusRecord& status);
void* qxdynlib_symbol(void* library, const char* name, StatusRecord& status);
void qxdynlib_unload(void* library);
