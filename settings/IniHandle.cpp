/*
 * Creates handles without throwing and deletes them; destroying null does nothing.
 */
#include "settings/IniHandle.h"

#include <new>

IniHandle* IniCreate() { return new (std::nothrow) IniHandle; }

void IniDestroy(IniHandle* handle) { delete handle; }
