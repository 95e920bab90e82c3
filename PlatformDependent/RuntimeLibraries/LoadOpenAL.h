#pragma once

#include <string_view>

// Loads "wrap_oal.dll" from folder and binds every entry point of OpenALAPI
// by name. False when a library is already loaded (that one stays), when the
// file cannot be loaded or when any entry point is missing (the table stays
// empty then). Main thread.
bool LoadOpenAL(std::string_view folder);
// Empties the table and closes the library; safe when nothing is loaded.
void UnloadOpenAL();
bool IsOpenALLoaded();
