// Several tests can share one program (cnc_test's BUNDLE: their sources are
// compiled as one unit, which saves GoogleTest's cost per source). Each
// test's entry then names its sources with --cnc_sources=a.cpp,b.cpp and runs
// only the cases written in them (tests/support/test_sources.h).
#include "tests/support/test_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GoogleTest's pattern syntax: '*' any run, '?' one character.
bool Glob(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return Glob(pattern + 1, text) || (*text != '\0' && Glob(pattern, text + 1));
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && Glob(pattern + 1, text + 1);
}

bool AnyGlob(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(':', start);
    if (end == std::string::npos) end = patterns.size();
    if (Glob(patterns.substr(start, end - start).c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// A --gtest_filter: positive patterns, then after '-' the excluded ones.
bool FilterTakes(const std::string& filter, const std::string& name) {
  const size_t dash = filter.find('-');
  const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
  return AnyGlob(positive.empty() ? std::string("*") : positive, name) &&
         (negative.empty() || !AnyGlob(negative, name));
}

bool EndsWithPath(const std::string& file, const std::string& source) {
  return file.size() >= source.size() && file.compare(file.size() - source.size(), source.size(), source) == 0 &&
         (file.size() == source.size() || file[file.size() - source.size() - 1] == '/');
}

// Restricts the run to the cases written in the named sources; false when the
// option is malformed.
bool KeepSourcesOnly(const std::string& list) {
  std::vector<std::string> sources;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) sources.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (sources.empty()) return false;
  const std::string given = GTEST_FLAG_GET(filter);
  std::string filter;
  auto* unit = ::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit->total_test_suite_count(); ++s) {
    const ::testing::TestSuite* suite = unit->GetTestSuite(s);
    for (int t = 0; t < suite->total_test_count(); ++t) {
      const ::testing::TestInfo* info = suite->GetTestInfo(t);
      bool ours = false;
      for (const auto& source : sources) ours = ours || EndsWithPath(info->file(), source);
      const std::string name = std::string(suite->name()) + "." + info->name();
      if (ours && FilterTakes(given, name)) filter += (filter.empty() ? "" : ":") + name;
    }
  }
  // No case at all: a filter that matches nothing, so the run fails as empty.
  GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
  return true;
}

}  // namespace

int Test_KeepOwnSources(int argc, char** argv) {
  const std::string option = "--cnc_sources=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(option, 0) == 0 && !KeepSourcesOnly(arg.substr(option.size()))) {
      std::fprintf(stderr, "no source named in %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
