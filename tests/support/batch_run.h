// One program run through the built `parse_batch` on the shipped data, as
// its user runs it: the program written into a folder of its own, run from
// there with a sandbox beside it, bounded in time. For tests whose target
// defines CNC_PARSE_BATCH and CNC_SOURCE_DIR (tests/tools/parse_batch.cmake).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/run_bounded.h"

inline std::string Test_ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct BatchRun {
  BoundedRun run;
  std::string report;               // what parse_batch printed
  std::filesystem::path sandbox;    // its sandbox: toolpath.csv, toolpath_planned.csv, run.log
};

// Runs `program` as `folder`/prog.nc; a long program may take minutes on a
// loaded machine, so the bound is generous.
inline BatchRun Test_RunBatch(const std::filesystem::path& folder, const std::string& program) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "prog.nc", std::ios::binary) << program;
  BatchRun b;
  b.sandbox = folder / "sandbox";
  const std::string out = (folder / "out.txt").string();
  b.run = Test_RunBounded({CNC_PARSE_BATCH, "--sandbox", b.sandbox.string(), "--data", CNC_SOURCE_DIR "/data/nand",
                           "prog.nc"},
                          out, out, folder.string(), std::chrono::milliseconds(240000));
  b.report = Test_ReadAll(out);
  return b;
}

// Runs each (folder, program) pair, `parallel` at a time; the results in
// the same order. Each run's real-time threads take their cores from
// everything of normal priority, its own sampling of the card too, so a
// test starts only a few at once.
inline std::vector<BatchRun> Test_RunBatches(const std::vector<std::pair<std::filesystem::path, std::string>>& runs,
                                             int parallel = 3) {
  std::vector<BatchRun> results(runs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < parallel; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < runs.size(); i = next++) results[i] = Test_RunBatch(runs[i].first, runs[i].second);
    });
  }
  for (std::thread& t : workers) t.join();
  return results;
}
