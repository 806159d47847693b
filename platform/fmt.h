// Checked formatting of texts that come from files (language texts, program
// comments) and are used as printf templates. The caller names its arguments;
// the text is accepted only when its conversions match them one for one in
// number and kind (integer d i u x X o c, real f F e E g G a A, text s). A text
// with any other conversion (%n, %*d, a missing or extra one) is printed
// literally, so a bad language file can neither crash nor leak memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace fmt_detail {

enum class ArgKind { Int, Real, Text };

struct Arg {
  ArgKind kind;
  long long i = 0;
  double d = 0;
  const char* s = "";
};

template <class T>
Arg MakeArg(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return Arg{ArgKind::Text, 0, 0, v.c_str()};
  } else if constexpr (std::is_convertible_v<T, const char*>) {
    const char* p = v;
    return Arg{ArgKind::Text, 0, 0, p ? p : ""};
  } else if constexpr (std::is_floating_point_v<T>) {
    return Arg{ArgKind::Real, 0, static_cast<double>(v), ""};
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "unsupported argument");
    return Arg{ArgKind::Int, static_cast<long long>(v), 0, ""};
  }
}

std::string Format(std::string_view fmt, const Arg* args, size_t count);

}  // namespace fmt_detail

template <class... A>
std::string Fmt_Checked(std::string_view fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return fmt_detail::Format(fmt, nullptr, 0);
  } else {
    const fmt_detail::Arg list[] = {fmt_detail::MakeArg(args)...};
    return fmt_detail::Format(fmt, list, sizeof...(A));
  }
}

// Bounded copy into a fixed buffer (always terminated, cut when too long).
inline void Fmt_CopyTo(char* dst, size_t size, std::string_view text) {
  if (size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = text[i];
  dst[n] = '\0';
}

// Whether the text's conversions match the kinds of the given arguments.
template <class... A>
bool Fmt_Matches(std::string_view fmt, const A&... args);

namespace fmt_detail {
bool Matches(std::string_view fmt, const Arg* args, size_t count);
}

template <class... A>
bool Fmt_Matches(std::string_view fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return fmt_detail::Matches(fmt, nullptr, 0);
  } else {
    const fmt_detail::Arg list[] = {fmt_detail::MakeArg(args)...};
    return fmt_detail::Matches(fmt, list, sizeof...(A));
  }
}
