// One formatted piece appended to a program the screens generate (the teach
// program, the station program): printf of a constant format, each piece cut
// at 255 bytes.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline void GcText_Put(std::string& out, const char* format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}
