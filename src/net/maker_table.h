#pragma once

#include <string_view>

// The makers' table built into the Windows programs: MakerRegistry::Packed of the ieee-data
// files the build found, written out as a C++ array by maker_table_main.cpp at build time.
// Empty when the build found none.
std::string_view BuiltInMakerTable();
