// Station programs: one program composed of the tool programs repeated at
// up to six stations.
#pragma once

#include <cstddef>

// Bytes the caller gives Station_Compose for the composed program's path.
inline constexpr size_t STATION_PATH_BUFFER_SIZE = 256;

// Composes the program and writes its target path into out
// (STATION_PATH_BUFFER_SIZE bytes): 0 composed, 1 refused or failed (a
// message box was shown). GUI thread.
int Station_Compose(char* out);
