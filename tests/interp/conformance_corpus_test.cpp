// The conformance corpus beside LinuxCNC: every tests/conformance/<area>/
// <name>.nc runs as a main run in virtual time (real interpreter, planner,
// streaming and control loop on the lockstep clock) on the machine of
// tests/conformance/setup.txt, and what the control loop follows of its
// queued nodes (lines, arcs, dwells, output changes, in order) is compared
// with <name>.peer, what rs274 did with the same program
// (tools/conformance_peer.py made it; its header says the format).
//
// Each program ends in one verdict:
//   same       the same events: positions within 0.001 mm and half a pulse,
//              rapid or feed, arcs by end and the point halfway along,
//              dwells, spindle and coolant changes in order (a spindle
//              stopped and at once started the other way is one reversal);
//   refused    both refused before any move (an alarm here, an error there);
//   differs K  the program names row K of "Differences from common controls"
//              in docs/programming.md with a line "(differs: K)", and the two
//              do differ; and this controller's events are still the ones
//              stored in <name>.ours (CNC_CONFORMANCE_WRITE_OURS=1 writes it),
//              so the named difference cannot hide a later change here.
// Anything else fails with the program's name and the first differing
// event: a difference not named, a named difference that is no longer one,
// a move here where the peer refuses, a refusal here after a move. A row of
// the table that no program names fails too, so the table stays true.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "interp/exec/macro_vars.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPositionTolerance = 0.001 + 0.0005;  // the peer's three decimals, then half a pulse
constexpr double kInchPrintTolerance = 0.00127;         // half the last of the four inch decimals rs274 prints
constexpr double kTimeTolerance = 0.001;               // dwell seconds
constexpr double kCorpusLimitS = 300;                  // virtual seconds: corpus programs are short
constexpr int kOverridePercent = 1000;
constexpr double kPi = 3.14159265358979323846;
// Card outputs of the shipped machine (parameters 715, 718, 730).
constexpr uint32_t kSpindleCwBit = 1u << 0;
constexpr uint32_t kSpindleCcwBit = 1u << 1;
constexpr uint32_t kCoolantBit = 1u << 2;

// One event of either side, in the .peer text form: the word, then numbers
// (positions in machine mm, seconds, rpm) or, for a refusal, its text.
struct Event {
  std::string kind;
  std::vector<double> values;
  std::string text;  // spindle: cw, ccw, off; coolant: on, off; refused: the message
  bool inch = false;  // the peer printed the move in inches
};

std::string Fixed(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
  return b;
}

std::string Describe(const Event& e) {
  std::string s = e.kind;
  if (!e.text.empty()) s += " " + e.text;
  for (double v : e.values) s += " " + Fixed(v);
  return s;
}

std::string ReadHostFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "" or the first line that does not parse.
std::string ParsePeer(const std::string& file, std::vector<Event>& out) {
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Event e;
    in >> e.kind;
    if (e.kind == "refused") {
      const size_t at = line.find(' ');
      e.text = at == std::string::npos ? "" : line.substr(at + 1);
    } else {
      if (e.kind == "spindle" || e.kind == "coolant") in >> e.text;
      double v = 0;
      while (in >> v) e.values.push_back(v);
      if (!in.eof()) {
        in.clear();
        std::string word;
        e.inch = (in >> word) && word == "inch" && !(in >> word);
        if (!e.inch) return line;
      }
      const size_t want = e.kind == "rapid" || e.kind == "feed" ? 3
                          : e.kind == "arc"                     ? 6
                          : e.kind == "dwell"                   ? 1
                          : e.kind == "spindle"                 ? (e.text == "off" ? 0 : 1)
                          : e.kind == "coolant"                 ? 0
                                                                : 99;
      if (e.values.size() != want) return line;
    }
    out.push_back(e);
  }
  return "";
}

// ---- stale answers ----------------------------------------------------------------------

std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char out[20];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The "# of ..." line the script writes for the program as it stands now:
// the checksums of the .nc, the .peer.nc where there is one, and setup.txt.
std::string SumsLine(const fs::path& nc, const fs::path& setup) {
  std::string line = "# of nc " + Fnv1a64(ReadHostFile(nc));
  fs::path peerNc = nc;
  peerNc.replace_extension(".peer.nc");
  if (fs::exists(peerNc)) line += " peer.nc " + Fnv1a64(ReadHostFile(peerNc));
  return line + " setup " + Fnv1a64(ReadHostFile(setup));
}

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream lines(text);
  std::string l;
  while (std::getline(lines, l)) {
    if (l == line) return true;
  }
  return false;
}

// ---- the machine both sides run on ----------------------------------------------------

struct CorpusMachine {
  std::vector<std::pair<int, double>> params;
};

// "" or the line that does not parse. Work sets and tool lengths become the
// parameters that hold them; "param N V" lines are this controller's alone.
std::string ParseSetup(const std::string& text, CorpusMachine& s) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string words = line.substr(0, line.find('#'));
    std::istringstream in(words);
    std::string key;
    if (!(in >> key)) continue;
    if (key == "work") {
      int k = 0;
      double x = 0, y = 0, z = 0;
      if (!(in >> k >> x >> y >> z) || k < 54 || k > 59) return line;
      const int base = PARAM_WORK_SETS + 5 * (k - 53);
      s.params.insert(s.params.end(), {{base, x}, {base + 1, y}, {base + 2, z}});
    } else if (key == "tool") {
      int n = 0;
      double length = 0;
      if (!(in >> n >> length) || n < 1 || n > 16) return line;
      s.params.emplace_back(PARAM_TOOL_LENGTHS + n - 1, length);
    } else if (key == "param") {
      int n = 0;
      double v = 0;
      if (!(in >> n >> v)) return line;
      s.params.emplace_back(n, v);
    } else {
      return line;
    }
  }
  return "";
}

// ---- this controller's side: the nodes the control loop follows ----------------------

std::mutex gSeenLock;
std::vector<SegmentData> gSeen;  // guarded by gSeenLock

// The control loop's hook for the tool path view: every node it follows, in
// order, motion and special alike (parameter 244 = 1).
void KeepNode(const SegmentNode* node) {
  std::lock_guard lock(gSeenLock);
  gSeen.push_back(*node);
}

std::array<double, 3> Xyz(const std::array<double, AXIS_MAX>& v) { return {v[0], v[1], v[2]}; }

// The point halfway along the arc of the node, and its end.
void ArcEvent(const SegmentData& n, std::vector<Event>& out) {
  const int plane = SegKind_Axis(n.kindFlags);
  if (!Geo_PlaneValid(plane)) return;
  const int a0 = Geo_PlaneAxis(plane, 0), a1 = Geo_PlaneAxis(plane, 1), a2 = Geo_PlaneAxis(plane, 2);
  const double cx = n.start[a0] - n.delta[0], cy = n.start[a1] - n.delta[1];
  const double t0 = std::atan2(n.delta[1], n.delta[0]);
  const double t1 = std::atan2(n.delta[3], n.delta[2]);
  const double r = (std::hypot(n.delta[0], n.delta[1]) + std::hypot(n.delta[2], n.delta[3])) / 2;
  const bool ccw = (n.kindFlags & SEG_KIND_ARC_CCW) != 0;
  double sweep = std::fmod(ccw ? t1 - t0 : t0 - t1, 2 * kPi);
  if (sweep < 0) sweep += 2 * kPi;
  if (sweep < 1e-9) sweep += 2 * kPi;
  const double mid = ccw ? t0 + sweep / 2 : t0 - sweep / 2;
  std::array<double, AXIS_MAX> end = n.start, half = n.start;
  end[a0] = cx + n.delta[2];
  end[a1] = cy + n.delta[3];
  end[a2] = n.start[a2] + n.delta[4];
  half[a0] = cx + r * std::cos(mid);
  half[a1] = cy + r * std::sin(mid);
  half[a2] = n.start[a2] + n.delta[4] / 2;
  Event e{"arc", {}, ""};
  for (double v : Xyz(end)) e.values.push_back(v);
  for (double v : Xyz(half)) e.values.push_back(v);
  out.push_back(e);
}

// The nodes as events: output changes as spindle and coolant states (an
// event where a state changes), dwells above 0, lines and arcs.
std::vector<Event> OwnEvents(const std::vector<SegmentData>& nodes) {
  std::vector<Event> out;
  uint32_t outputs = 0;
  double speed = 0;
  for (const SegmentData& n : nodes) {
    if ((n.specialFlags & SEG_SPECIAL) != 0) {
      if ((n.waitFlags & SEG_DWELL) != 0 && n.steps > 0) out.push_back({"dwell", {n.steps / 1000.0}, ""});
      if ((n.outputFlags & SEG_OUTPUTS) == 0) continue;
      const uint32_t mask = static_cast<uint32_t>(n.outMask), was = outputs;
      const double wasSpeed = speed;
      outputs = (outputs & ~mask) | (static_cast<uint32_t>(n.outValues) & mask);
      if ((mask & IO_SPINDLE_VALUE_BIT) != 0) speed = n.spindleSpeed;
      auto spindle = [](uint32_t w) {
        return (w & kSpindleCwBit) != 0 ? "cw" : (w & kSpindleCcwBit) != 0 ? "ccw" : "off";
      };
      const std::string dir = spindle(outputs);
      if (dir != spindle(was) || (dir != "off" && speed != wasSpeed)) {
        out.push_back(dir == "off" ? Event{"spindle", {}, "off"} : Event{"spindle", {speed}, dir});
      }
      if (((outputs ^ was) & kCoolantBit) != 0) out.push_back({"coolant", {}, (outputs & kCoolantBit) ? "on" : "off"});
    } else if ((n.kindFlags & SEG_KIND_LINE) != 0) {
      Event e{(n.kindFlags & SEG_KIND_FEED) != 0 ? "feed" : "rapid", {}, ""};
      for (size_t a = 0; a < 3; ++a) e.values.push_back(n.start[a] + n.delta[a]);
      out.push_back(e);
    } else {
      ArcEvent(n, out);
    }
  }
  return out;
}

// ---- normalising and comparing ---------------------------------------------------------

bool IsLine(const Event& e) { return e.kind == "rapid" || e.kind == "feed"; }
bool IsMove(const Event& e) { return IsLine(e) || e.kind == "arc"; }

// b lies on the way from a to c, strictly past a.
bool OnTheWay(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c) {
  double ac[3], ab[3], n2 = 0, dot = 0;
  for (size_t i = 0; i < 3; ++i) {
    ac[i] = c[i] - a[i];
    ab[i] = b[i] - a[i];
    n2 += ac[i] * ac[i];
    dot += ab[i] * ac[i];
  }
  const double n = std::sqrt(n2);
  if (n < 1e-9) return false;
  const double t = dot / n;
  if (t <= 0 || t > n + 1e-9) return false;
  double off2 = 0;
  for (size_t i = 0; i < 3; ++i) {
    const double d = ab[i] - ac[i] * t / n;
    off2 += d * d;
  }
  return std::sqrt(off2) < 0.0005;
}

// As the script does on the peer's side: lines that go nowhere are dropped,
// a straight run of one kind is one line. start: the position before the
// first event (machine zero). The peer's file is normalised already; this
// side's nodes are cut at the Z split, backlash and the planner's pieces.
std::vector<Event> Normalise(const std::vector<Event>& in) {
  std::vector<Event> out;
  std::vector<double> pos{0, 0, 0}, prevStart;
  bool havePrev = false;
  for (const Event& e : in) {
    if (IsLine(e)) {
      double d = 0;
      for (size_t a = 0; a < 3; ++a) d = std::max(d, std::fabs(e.values[a] - pos[a]));
      if (d < 0.0005) continue;
      if (!out.empty() && havePrev && out.back().kind == e.kind && OnTheWay(prevStart, pos, e.values)) {
        out.back().values = e.values;
        pos = e.values;
        continue;
      }
      prevStart = pos;
      havePrev = true;
      pos = e.values;
      out.push_back(e);
    } else {
      if (e.kind == "arc") pos.assign(e.values.begin(), e.values.begin() + 3);
      havePrev = false;
      out.push_back(e);
    }
  }
  return out;
}

// A spindle that stops and at once, with no move or dwell between, starts
// the other way is reversed: the peer writes a reversal so, this controller
// switches the outputs in one step. Either side's is one event. A dwell or
// a move between the stop and the start keeps both events.
std::vector<Event> DirectReversals(const std::vector<Event>& in) {
  std::vector<Event> out;
  std::string turning = "off";
  for (size_t i = 0; i < in.size(); ++i) {
    const Event& e = in[i];
    if (e.kind == "spindle") {
      const bool reversal = e.text == "off" && turning != "off" && i + 1 < in.size() &&
                            in[i + 1].kind == "spindle" && in[i + 1].text != "off" && in[i + 1].text != turning;
      turning = e.text;
      if (reversal) continue;
    }
    out.push_back(e);
  }
  return out;
}

bool SameEvent(const Event& a, const Event& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == "refused") return true;
  if (a.text != b.text || a.values.size() != b.values.size()) return false;
  const double tol = a.kind == "dwell"     ? kTimeTolerance
                     : a.kind == "spindle" ? 0.5
                                           : kPositionTolerance + (a.inch || b.inch ? kInchPrintTolerance : 0);
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (!(std::fabs(a.values[i] - b.values[i]) <= tol)) return false;
  }
  return true;
}

// -1 when the lists agree, else the index of the first event that differs.
long FirstDifference(const std::vector<Event>& own, const std::vector<Event>& peer) {
  const size_t n = std::min(own.size(), peer.size());
  for (size_t i = 0; i < n; ++i) {
    if (!SameEvent(own[i], peer[i])) return static_cast<long>(i);
  }
  return own.size() == peer.size() ? -1 : static_cast<long>(n);
}

bool MovesBeforeRefusal(const std::vector<Event>& events) {
  return std::any_of(events.begin(), events.end(), IsMove);
}

// ---- this controller's stored events ---------------------------------------------------

// A program that names a difference also keeps what this controller did with
// it in <name>.ours (the .peer format, headed by the checksums of the .nc and
// setup.txt): a named difference excuses any difference from the peer, so
// without it a later change of this side's motion on the program would pass.
constexpr const char* kWriteOurs = "CNC_CONFORMANCE_WRITE_OURS";  // set to 1: write the .ours files instead

std::string RefreshOurs(const std::string& name) {
  return std::string(kWriteOurs) + "=1 CNC_CONFORMANCE_ONLY=" + name + " build/release/tests/conformance_corpus_test";
}

std::string OursSumsLine(const fs::path& nc, const fs::path& setup) {
  return "# of nc " + Fnv1a64(ReadHostFile(nc)) + " setup " + Fnv1a64(ReadHostFile(setup));
}

// Whole file or nothing: a half-written .ours would pass as stale-free.
std::string WriteOurs(const fs::path& ours, const std::string& name, const std::string& sums,
                      const std::vector<Event>& own) {
  std::string text = "# this controller on " + name + ".nc, machine of setup.txt;\n# made by " +
                     RefreshOurs(name) + ", do not edit\n" + sums + "\n";
  for (const Event& e : own) text += Describe(e) + "\n";
  fs::path part = ours;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return "cannot write " + part.string();
  }
  std::error_code ec;
  fs::rename(part, ours, ec);
  return ec ? "cannot rename " + part.string() + ": " + ec.message() : "";
}

// An alarm here is pinned by its number: its text may be reworded.
bool SameOwnEvent(const Event& now, const Event& stored) {
  if (now.kind == "refused" && stored.kind == "refused") {
    return now.text.substr(0, now.text.find(' ')) == stored.text.substr(0, stored.text.find(' '));
  }
  return SameEvent(now, stored);
}

// "" when this run's events are the stored ones, else why not.
std::string CompareWithOurs(const fs::path& ours, const std::string& name, const std::string& sums,
                            const std::vector<Event>& own) {
  if (!fs::exists(ours)) return "no stored events of this controller (" + RefreshOurs(name) + ")";
  const std::string text = ReadHostFile(ours);
  if (!HasLine(text, sums)) {
    return "the stored .ours was made from another version of the program or setup.txt (" + RefreshOurs(name) + ")";
  }
  std::vector<Event> stored;
  if (const std::string bad = ParsePeer(text, stored); !bad.empty()) return ".ours line does not parse: " + bad;
  const size_t n = std::min(own.size(), stored.size());
  size_t at = 0;
  while (at < n && SameOwnEvent(own[at], stored[at])) ++at;
  if (at == n && own.size() == stored.size()) return "";
  const auto show = [at](const std::vector<Event>& v) { return at < v.size() ? Describe(v[at]) : "(none)"; };
  return "moves otherwise than its stored .ours; event " + std::to_string(at + 1) + ": now " + show(own) +
         ", stored " + show(stored) + " (if the change is meant: " + RefreshOurs(name) + ")";
}

// ---- the table of differences ------------------------------------------------------------

// Keys of the table "Differences from common controls": the first cell of
// each row, written `key`.
std::set<std::string> TableKeys(const std::string& doc, std::string& error) {
  std::set<std::string> keys;
  const size_t at = doc.find("\n## Differences from common controls\n");
  if (at == std::string::npos) {
    error = "docs/programming.md has no section \"Differences from common controls\"";
    return keys;
  }
  const size_t end = doc.find("\n## ", at + 1);
  std::istringstream lines(doc.substr(at, end == std::string::npos ? std::string::npos : end - at));
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (line.rfind("|", 0) != 0) continue;
    if (header || line.rfind("|---", 0) == 0) {  // the header row and its rule
      header = false;
      continue;
    }
    const size_t open = line.find('`'), close = line.find('`', open + 1);
    const size_t cell = line.find('|', 1);
    if (open == std::string::npos || close == std::string::npos || close > cell) {
      error = "a row without a `key` in its first cell: " + line;
      continue;
    }
    if (!keys.insert(line.substr(open + 1, close - open - 1)).second) error = "key twice: " + line;
  }
  return keys;
}

// The key of a "(differs: KEY)" line of the program, or "".
std::string DiffersKey(const std::string& program) {
  const std::string tag = "(differs: ";
  const size_t at = program.find(tag);
  if (at == std::string::npos) return "";
  const size_t end = program.find(')', at);
  return program.substr(at + tag.size(), end - at - tag.size());
}

struct CorpusProgram {
  std::string name;  // area/name
  fs::path nc;
  fs::path peer;
  fs::path ours;
};

std::vector<CorpusProgram> CorpusPrograms(const fs::path& root) {
  std::vector<CorpusProgram> out;
  for (const auto& area : fs::directory_iterator(root)) {
    if (!area.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(area.path())) {
      const std::string file = f.path().filename().string();
      if (f.path().extension() != ".nc" || file.ends_with(".peer.nc")) continue;
      fs::path peer = f.path(), ours = f.path();
      peer.replace_extension(".peer");
      ours.replace_extension(".ours");
      out.push_back({area.path().filename().string() + "/" + f.path().stem().string(), f.path(), peer, ours});
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

class ConformanceCorpusTest : public SandboxTest {
 protected:
  void TearDown() override {
    rig_.Stop();
    Control_SetScreenHooks({});
    SandboxTest::TearDown();
  }

  // A fresh sandbox and machine, the program run to its end: its events,
  // with a refusal (an alarm of the run) as the last.
  std::vector<Event> RunHere(const CorpusMachine& setup, const CorpusProgram& p, bool& ended, double& seconds) {
    rig_.Stop();
    SandboxTest::TearDown();
    SandboxTest::SetUp();
    {
      std::lock_guard lock(gSeenLock);
      gSeen.clear();
    }
    RigOptions options;
    options.params = setup.params;
    EXPECT_EQ(rig_.Start(options), "");
    Control_SetScreenHooks({.drawSegment = KeepNode});
    // A tool change's box ("put in tool T2, then press Enter"): Enter, as
    // the operator does once the tool is in.
    MacroVar_SetMessageBoxHook([](int) { return RunBoxAnswer::Ok; });
    // The path, not the time, is compared: the card runs it at ten times
    // the programmed speeds (an inch program's F is millimetres per minute
    // here, 25.4 times slower than its writer meant).
    gFeedOverride = kOverridePercent;
    gRapidOverride = kOverridePercent;
    const std::string target = "/mnt/nand1-1/" + p.nc.filename().string();
    WriteFile(target, ReadHostFile(p.nc));
    Alarm_MarkFirstStop();
    const RigRun run = rig_.Run(target, ModeRequest::ProgramRun, kCorpusLimitS);
    ended = run.ended;
    seconds = run.seconds;
    std::vector<SegmentData> nodes;
    {
      std::lock_guard lock(gSeenLock);
      nodes = gSeen;
    }
    std::vector<Event> events = DirectReversals(Normalise(OwnEvents(nodes)));
    char alarm[ALARM_TEXT_SIZE], where[ALARM_TEXT_SIZE];
    if (const int code = Alarm_CopyFirstStop(alarm, where); code != -1) {
      events.push_back({"refused", {}, std::to_string(code) + " " + alarm + where});
    }
    return events;
  }

  VirtualRig rig_;
};

TEST_F(ConformanceCorpusTest, EveryProgramMovesAsThePeerOrAsTheTableSays) {
  const fs::path source = VirtualRig::SourceDir();
  const fs::path root = source / "tests" / "conformance";
  CorpusMachine setup;
  ASSERT_EQ(ParseSetup(ReadHostFile(root / "setup.txt"), setup), "") << "setup.txt";
  // rs274 moves all axes of a rapid together: so does the corpus machine
  // (the Z split of a rapid is this controller's own setting).
  setup.params.emplace_back(PARAM_RAPID_Z_SPLIT, 0);
  std::string tableError;
  const std::set<std::string> keys = TableKeys(ReadHostFile(source / "docs" / "programming.md"), tableError);
  EXPECT_EQ(tableError, "");

  const std::vector<CorpusProgram> programs = CorpusPrograms(root);
  ASSERT_FALSE(programs.empty());
  const char* only = std::getenv("CNC_CONFORMANCE_ONLY");  // one program or area while working on it
  const bool all = only == nullptr || *only == '\0';
  const char* writeOurs = std::getenv(kWriteOurs);
  const bool write = writeOurs != nullptr && std::string(writeOurs) == "1";
  std::set<std::string> used;
  std::map<std::string, int> verdicts;
  for (const CorpusProgram& p : programs) {
    const std::string text = ReadHostFile(p.nc);
    const std::string key = DiffersKey(text);
    if (!key.empty()) used.insert(key);
    if (!all && p.name.find(only) == std::string::npos) continue;
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(fs::exists(p.peer)) << p.name << ": no stored answer (tools/conformance_peer.py " << p.name << ")";
    const std::string answer = ReadHostFile(p.peer);
    EXPECT_TRUE(HasLine(answer, SumsLine(p.nc, root / "setup.txt")))
        << p.name << ": the stored answer was made from another version of the program, its .peer.nc or setup.txt "
        << "(tools/conformance_peer.py " << p.name << ")";
    std::vector<Event> peer;
    const std::string bad = ParsePeer(answer, peer);
    ASSERT_EQ(bad, "") << p.name << ".peer";
    peer = DirectReversals(peer);

    bool ended = false;
    double seconds = 0;
    const std::vector<Event> own = RunHere(setup, p, ended, seconds);
    EXPECT_TRUE(ended) << p.name << ": the run did not end";

    const bool ownRefused = !own.empty() && own.back().kind == "refused";
    const bool peerRefused = !peer.empty() && peer.back().kind == "refused";
    const long at = FirstDifference(own, peer);
    std::string verdict;
    // A row of the table excuses a refusal here (or another move), never a
    // move the peer refuses nor a refusal after a move.
    if (ownRefused && MovesBeforeRefusal(own)) {
      verdict = "FAILS: refused here after a move";
    } else if (peerRefused && !ownRefused) {
      verdict = "FAILS: moves here where the peer refuses";
    } else if (at < 0) {
      verdict = !key.empty() ? "FAILS: names `" + key + "` but moves as the peer"
                : ownRefused ? "refused by both"
                             : "same";
    } else if (!key.empty()) {
      verdict = keys.count(key) != 0 ? "differs: " + key : "FAILS: no row `" + key + "` in the table";
    } else {
      verdict = "FAILS: differs";
    }
    // Whatever the peer does, a tabled program must move as it did here.
    std::string oursNote;
    const std::string oursSums = OursSumsLine(p.nc, root / "setup.txt");
    if (key.empty()) {
      if (fs::exists(p.ours)) {
        if (write) {
          fs::remove(p.ours);
          oursNote = "removed " + p.name + ".ours";
        } else {
          ADD_FAILURE() << p.name << ": names no difference but has a left-over .ours (" << RefreshOurs(p.name)
                        << " removes it)";
        }
      }
    } else if (write) {
      const std::string error = WriteOurs(p.ours, p.name, oursSums, own);
      EXPECT_EQ(error, "") << p.name;
      oursNote = "wrote " + p.name + ".ours";
    } else if (const std::string why = CompareWithOurs(p.ours, p.name, oursSums, own); !why.empty()) {
      ADD_FAILURE() << p.name << ": " << why;
      oursNote = "FAILS against its .ours";
    }
    std::printf("%-40s %-28s %6.1f s virtual\n", p.name.c_str(), verdict.c_str(), seconds);
    if (!oursNote.empty()) std::printf("  %s\n", oursNote.c_str());
    ++verdicts[verdict.rfind("differs: ", 0) == 0 ? "named difference" : verdict];
    if (verdict.rfind("FAILS", 0) == 0) {
      const auto show = [at](const std::vector<Event>& v) {
        return at >= 0 && static_cast<size_t>(at) < v.size() ? Describe(v[static_cast<size_t>(at)]) : "(none)";
      };
      if (ownRefused) std::printf("  here: %s\n", Describe(own.back()).c_str());
      ADD_FAILURE() << p.name << ": " << verdict.substr(7) << "; event " << at + 1 << ": here " << show(own)
                    << ", the peer " << show(peer);
    }
  }
  std::printf("%zu programs:", programs.size());
  for (const auto& [v, n] : verdicts) std::printf(" %s %d;", v.c_str(), n);
  std::printf("\n");
  if (all) {
    for (const std::string& k : keys) EXPECT_TRUE(used.count(k) != 0) << "table row `" << k << "`: no program names it";
  }
}

}  // namespace
