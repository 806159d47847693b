// The teach program's G-code generator: one block group per step, in program
// order, written as "<name>.cnc" beside the teach file. Fields are single
// precision; sums and halves stay in single precision and are widened only
// for printing, so the text matches the stored values digit for digit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/machine/text_numbers.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "screens/production/gcode_text.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"
#include "ui/popup.h"

namespace {

// Tool of the last tool change the text holds (0: none yet), reset by every
// Teach_GenerateText.
int gTeachLastTool = 0;

// Matches the parameter ranges: 1068..1074 and 1133..1139 hold seven positions each, at the end of
// types 11 and 12.
constexpr int kMaxStations = 7;
constexpr double kEps = 1e-6;

double W(float v) { return static_cast<double>(v); }
int I(float v) { return Conv_TruncI32(static_cast<double>(v)); }

// The step's fields by parameter number.
struct Fields {
  // Only a reference, so the step must outlive this object. A parameter outside the range of the
  // step's type reads as 0.
  const TeachStep& s;
  float operator()(int param) const { return TeachStep_Field(s, param); }
};

std::string Coord(int units) {
  if (units == 0) return "0.000";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", W(static_cast<float>(units) / 10000.0f));
  return text;
}

std::string Offset(int64_t units) {
  if (units == 0) return "0.000";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", W(static_cast<float>(units) / 10000.0f));
  return text;
}

void Arc(std::string& out, const Fields& f) {
  const float p1[3] = {f(1012), f(1013), f(1014)};
  const float p2[3] = {f(1017), f(1018), f(1019)};
  const float p3[3] = {f(1022), f(1023), f(1024)};
  const int feed = I(f(1027));
  TeachArcTexts t;
  int direction = 0;
  // No centre, or a centre with undecided sense: straight moves, so no part
  // of the path is dropped.
  if (Teach_FormatArc(p1, p2, p3, t, direction) != 0 || direction == 0) {
    GcText_Put(out, "G01 X%.3f Y%.3f Z%.3f F%d\r\n G01 X%.3f Y%.3f Z%.3f \r\nG01 X%.3f Y%.3f Z%.3f\r\n", W(p1[0]), W(p1[1]),
        W(p1[2]), feed, W(p2[0]), W(p2[1]), W(p2[2]), W(p3[0]), W(p3[1]), W(p3[2]));
    return;
  }
  GcText_Put(out, "G01 X%.3f Y%.3f Z%.3f F%d\r\nG17G0%d X%s Y%s Z%s I%s J%s\r\n", W(p1[0]), W(p1[1]), W(p1[2]), feed,
      direction == 1 ? 2 : 3, t.x.c_str(), t.y.c_str(), t.z.c_str(), t.i.c_str(), t.j.c_str());
}

void Drill(std::string& out, const Fields& f) {
  const int tool = I(f(1080));
  // Tool and spindle lines appear only on a change, so consecutive drill steps with one tool share
  // the first step's T and M03.
  if (tool != gTeachLastTool) {
    GcText_Put(out, "T%d\r\n", tool);
    GcText_Put(out, "M03 S%d\r\n", I(f(1081)));
    gTeachLastTool = tool;
  }
  GcText_Put(out, "G90\r\n");
  // Z goes to 1085 before the XY move, so the tool travels at that height and returns to it after
  // the hole.
  GcText_Put(out, "G00 Z%.3f\r\n", W(f(1085)));
  GcText_Put(out, "G00 X%.3f Y%.3f\r\n", W(f(1086)), W(f(1087)));
  GcText_Put(out, "G00 Z%.3f\r\n", W(f(1084)));
  GcText_Put(out, "G01 Z%.3f F%d\r\n", W(f(1083)), I(f(1082)));
  GcText_Put(out, "G00 Z%.3f\r\n", W(f(1085)));
}

// Station X positions: the list ends at the first whose integer part is 0.
int Stations(const Fields& f, int firstParam, float (&xs)[kMaxStations]) {
  int n = 0;
  // The count is tested first, so xs is not overrun. Positions 10, 0.5, 30 give one station.
  while (n < kMaxStations && I(f(firstParam + n)) != 0) {
    xs[n] = f(firstParam + n);
    ++n;
  }
  return n;
}

// Positions in absolute mode and leaves G91 active for the relative moves of the cut. Each station
// needs the G90 again, and Z rises to the clearance before X and Y move.
void Approach(std::string& out, float clearance, float x, float y, float startZ) {
  GcText_Put(out, "\r\nG90\r\n");
  GcText_Put(out, "G00 Z%.3f\r\n", W(clearance));
  GcText_Put(out, "G00 X%.3f Y%.3f\r\n", W(x), W(y));
  GcText_Put(out, "G00 Z%.3f\r\n", W(startZ));
  GcText_Put(out, "\r\n");
  GcText_Put(out, "\r\nG91\r\n");
}

// Stations forward, then (reverse) backwards with the other row Y; each
// station block is the figure's cut for that direction.
template <class Cut>
void Row(std::string& out, const float (&xs)[kMaxStations], int count, bool reverse, float clearance, float yForward,
         float yReverse, float startZ, Cut cut) {
  for (int k = 0; k < count; ++k) {
    Approach(out, clearance, xs[k], yForward, startZ);
    cut(1.0f);
  }
  if (!reverse) return;
  // Starting from the last station avoids a return trip: three stations are cut in the order 0, 1,
  // 2, 2, 1, 0.
  for (int k = count - 1; k >= 0; --k) {
    Approach(out, clearance, xs[k], yReverse, startZ);
    cut(-1.0f);
  }
}

void StationPatternA(std::string& out, const Fields& f) {
  const float r = f(1048) / 2.0f;
  const int f1 = I(f(1050)), f2 = I(f(1051));
  const bool reverse = I(f(1055)) == 1;
  const float a = f(1056), b = f(1057), c = f(1058), d = f(1059), e = f(1060), g = f(1061);
  const float depth1 = f(1062), depth2 = f(1063), clearance = f(1064), startZ = f(1067);
  float xs[kMaxStations] = {};
  const int count = Stations(f, 1068, xs);
  GcText_Put(out, "\r\nT1\r\n");
  GcText_Put(out, "M03 S%d\r\n", I(f(1052)));
  Row(out, xs, count, reverse, clearance, f(1065), f(1066), startZ, [&](float sy) {
    // Two open U paths, ending at Y 16 from the row and kept r inside the sizes. With a 30, b 20,
    // c 10, d 12 and r 3 the forward cut runs from X17 Y16 down to Y-27, across to X-17 and back
    // to Y16; the second U then lies between X-3 and X3, down to Y-7. In the reverse row only the
    // Y moves change sign.
    GcText_Put(out, "G00 Y%.3f\r\n", W(sy * 16.0f));
    GcText_Put(out, "G00 X%.3f\r\n", W(b - r));
    GcText_Put(out, "G00 Z%.3f\r\n", W(-depth1));
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * -((16.0f + a) - r)), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(-(2.0f * b - 2.0f * r)), f1);
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * ((a + 16.0f) - r)), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(b - d / 2.0f), f1);
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * -((16.0f + c) - r)), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(d - 2.0f * r), f1);
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * ((16.0f + c) - r)), f1);
  });
  GcText_Put(out, "\r\nM05\r\n");
  GcText_Put(out, "\r\nT2\r\n");
  GcText_Put(out, "M03 S%d\r\n", I(f(1053)));
  Row(out, xs, count, reverse, clearance, f(1065), f(1066), startZ, [&](float sy) {
    // Both axes change sign here: with g 15 and e 5 the forward row drills X-15 Y-5, then X15 Y-5,
    // the reverse row X15 Y5, then X-15 Y5. Each plunge is undone by an equal rise, so both holes
    // start at one height.
    GcText_Put(out, "G00 X%.3f Y%.3f \r\n", W(sy * -g), W(sy * -e));
    GcText_Put(out, "G01 Z%.3f F%d\r\n", W(-depth2), f2);
    GcText_Put(out, "G00 Z%.3f \r\n", W(depth2));
    GcText_Put(out, sy > 0 ? "G00 X%.3f  \r\n" : "G00 X%.3f\t\r\n", W(sy * (2.0f * g)));
    GcText_Put(out, "G01 Z%.3f F%d\r\n", W(-depth2), f2);
    GcText_Put(out, "G00 Z%.3f \r\n", W(depth2));
  });
  GcText_Put(out, "\r\nM05\r\n");
}

void StationPatternB(std::string& out, const Fields& f) {
  const float r = f(1112) / 2.0f;
  const int f1 = I(f(1114)), f2 = I(f(1115));
  const bool reverse = I(f(1118)) == 1;
  const float a = f(1120), b = f(1121), c = f(1122), d = f(1123), g = f(1124);
  const float depth1 = f(1125), depth2 = f(1126), clearance = f(1127), startZ = f(1132);
  // The height of the tool centre's path between the two long sides. It is also the chord of the
  // end arcs, so a radius of h / 2 makes each a half circle.
  const float h = c - 2.0f * r;
  float xs[kMaxStations] = {};
  const int count = Stations(f, 1133, xs);
  GcText_Put(out, "\r\nT1\r\n");
  GcText_Put(out, "M03 S%d\r\n", I(f(1116)));
  Row(out, xs, count, reverse, clearance, f(1128), f(1129), startZ, [&](float sy) {
    // Mirroring Y reverses the sense of rotation, so the reverse row needs G03 for its arcs to
    // bulge outwards as they do with G02 in the forward row.
    const int arc = sy > 0 ? 2 : 3;
    // A closed path that ends where it began. With a 10, b 40, c 20, d 16 and r 3, h is 14 and the
    // forward cut goes to X-5, Y13, X-20, by arc to Y27, across to X20, by arc back to Y13, then
    // to X5, Y0 and X0.
    GcText_Put(out, "G01 Z%.3f F%d\r\n", W(-depth1), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(-(d / 2.0f - r)), f1);
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * (a + r)), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(-((b - d) / 2.0f + r)), f1);
    GcText_Put(out, "G0%d Y%.3f R%.3f F%d\r\n", arc, W(sy * h), W(h / 2.0f), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(b), f1);
    GcText_Put(out, "G0%d Y%.3f R%.3f F%d\r\n", arc, W(sy * -h), W(h / 2.0f), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(-((b - d) / 2.0f + r)), f1);
    GcText_Put(out, "G01 Y%.3f F%d\r\n", W(sy * -(a + r)), f1);
    GcText_Put(out, "G01 X%.3f F%d\r\n", W(-(d / 2.0f - r)), f1);
  });
  GcText_Put(out, "\r\nM05\r\n");
  if (I(f(1119)) != 0) {
    GcText_Put(out, "\r\nG90\r\n");
    GcText_Put(out, "G53 Z#1306 F#1312\r\n");
    GcText_Put(out, "\r\nM00\r\n");
  }
  GcText_Put(out, "\r\nT2\r\n");
  GcText_Put(out, "M03 S%d\r\n", I(f(1117)));
  Row(out, xs, count, reverse, clearance, f(1130), f(1131), startZ, [&](float sy) {
    // Here sy changes only the trailing blanks: unlike in StationPatternA, the holes come at -g
    // and then +g in both rows.
    GcText_Put(out, sy > 0 ? "G00 X%.3f  \r\n" : "G00 X%.3f\t\r\n", W(-g));
    GcText_Put(out, "G01 Z%.3f F%d\r\n", W(-depth2), f2);
    GcText_Put(out, "G00 Z%.3f \r\n", W(depth2));
    GcText_Put(out, "G00 X%.3f\t\r\n", W(2.0f * g));
    GcText_Put(out, "G01 Z%.3f F%d\r\n", W(-depth2), f2);
    GcText_Put(out, "G00 Z%.3f \r\n", W(depth2));
  });
  GcText_Put(out, "\r\nM05\r\n");
}

void StepLines(std::string& out, const TeachStep& s) {
  const Fields f{s};
  // Padded to at least three digits, as in N007 or N1234; this is the label that the GOTO of a
  // type 5 step can name.
  GcText_Put(out, "\r\nN%03d\r\n", TeachStep_Number(s));
  switch (s.type) {
    case 0: GcText_Put(out, "G00 X%.3f Y%.3f Z%.3f\r\n", W(f(1000)), W(f(1001)), W(f(1002))); break;
    case 1: GcText_Put(out, "G01 X%.3f Y%.3f Z%.3f F%d\r\n", W(f(1006)), W(f(1007)), W(f(1008)), I(f(1011))); break;
    case 2: Arc(out, f); break;
    case 3: GcText_Put(out, "#2092=%d\r\n#2093=%d\r\nM118\r\n", I(f(1030)), I(f(1031))); break;
    case 4:  // output numbers count from 1, the variables from #1552
      // Widened before subtracting, so the smallest int cannot overflow; output 1 gives #[1552+0].
      GcText_Put(out, "#[1552+%lld]=%d\r\n", static_cast<long long>(I(f(1035))) - 1, I(f(1036)));
      break;
    case 5: GcText_Put(out, "GOTO %d\r\n", I(f(1040))); break;
    case 6: GcText_Put(out, "G04 P%d\r\n", I(f(1045))); break;
    case 10: Drill(out, f); break;
    case 11: StationPatternA(out, f); break;
    case 12: StationPatternB(out, f); break;
    default: break;  // 7, 8, 9, 13..: the number only
  }
}

}  // namespace

std::string Teach_GenerateText(const LIST1& program) {
  std::string out;
  // Without the reset, a program whose first drill step uses the tool left from the previous run
  // would get no T and M03.
  gTeachLastTool = 0;
  GcText_Put(out, "\r\n");
  GcText_Put(out, "G54 G90\r\n");
  for (List1Node* g = program.head; g; g = g->next) {
    for (ListNode* n = g->list.head; n; n = n->next) StepLines(out, TeachStep_FromPayload(n->data));
  }
  GcText_Put(out, "\r\n");
  GcText_Put(out, "M30\r\n");
  GcText_Put(out, "\r\n");
  return out;
}

// On success the teach file has replaced the open program. out is filled before the checks, so
// only a result of 0 makes it usable.
int Teach_GenerateCnc(const char* path, char* out, size_t outSize) {
  const size_t length = path ? std::strlen(path) : 0;
  // The last four characters are cut off whatever they are: "/local/ab.fin" becomes
  // "/local/ab.cnc". A null or shorter path gives an empty target and is refused below.
  std::string target = length >= 4 ? std::string(path, length - 4) + ".cnc" : std::string();
  if (out && outSize > 0) Fmt_CopyTo(out, outSize, target);
  // The output becomes gProgramPath, so it must fit there whole.
  if (length < 4 || target.size() + 1 > outSize || target.size() > 79) {
    Popup_MessageBox(TEXT_FILE_NOT_CREATED, 0);
    return 1;
  }
  // Load before writing: a teach file that does not load leaves the
  // previous program as it was.
  if (Teach_OpenFile(path) != 0) return 1;
  const std::string text = Teach_GenerateText(Teach_Program());
  if (!File_WriteWhole(target, text.data(), text.size())) {
    Popup_MessageBox(TEXT_FILE_NOT_CREATED, 0);
    return 1;
  }
  return 0;
}

int Teach_FormatArc(const float p1[3], const float p2[3], const float p3[3], TeachArcTexts& out, int& direction) {
  int q[3][3];
  const float* pts[3] = {p1, p2, p3};
  for (int k = 0; k < 3; ++k) {
    for (int a = 0; a < 3; ++a) q[k][a] = Conv_TruncI32(W(pts[k][a] * 10000.0f));
  }
  // The end point texts are set even when there is no centre; i, j and direction are set only with
  // result 0.
  out.x = Coord(q[2][0]);
  out.y = Coord(q[2][1]);
  out.z = Coord(q[2][2]);
  int cx = 0, cy = 0;
  if (Teach_ArcCentre(q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1], cx, cy) == 0) return 1;
  direction = Teach_ArcDirection(q[0][0], q[0][1], q[1][0], q[1][1], q[2][0], q[2][1]);
  out.i = Offset(static_cast<int64_t>(cx) - q[0][0]);
  out.j = Offset(static_cast<int64_t>(cy) - q[0][1]);
  return 0;
}

// Result 1 means found, the reverse of Teach_FormatArc; on 0, cx and cy keep their values.
int Teach_ArcCentre(int x1, int y1, int x2, int y2, int x3, int y3, int& cx, int& cy) {
  const auto unit = [](int v) { return static_cast<float>(v) / 10000.0f; };
  float fx = 0.0f, fy = 0.0f;
  if (Probe_CircleCentre(unit(x1), unit(y1), unit(x2), unit(y2), unit(x3), unit(y3), fx, fy) == 0) return 0;
  cx = Conv_TruncI32(W(fx * 10000.0f));
  cy = Conv_TruncI32(W(fy * 10000.0f));
  return 1;
}

int Teach_ArcDirection(int ix1, int iy1, int ix2, int iy2, int ix3, int iy3) {
  const auto unit = [](int v) { return static_cast<float>(v) / 10000.0f; };
  const float x1 = unit(ix1), y1 = unit(iy1), x2 = unit(ix2), y2 = unit(iy2), x3 = unit(ix3), y3 = unit(iy3);
  if (std::fabs(W(x1 - x2)) >= kEps) {
    // Compares p3 with the line through p1 and p2, taken at x3. For (0,0), (1,1), (2,0) the line
    // gives yl 2, above y3 0, and p2 lies to the right, so the result is 1, clockwise.
    const float k = (y1 - y2) / (x1 - x2);
    const float c = y1 - k * x1;
    const float yl = k * x3 + c;
    if (std::fabs(W(y3 - yl)) < kEps) return 0;
    const bool right = x2 > x1;
    const bool below = yl > y3;
    if (!below) return right ? 2 : 1;
    return right ? 1 : 2;
  }
  // A vertical line has no slope, so the side of x3 decides: (0,0), (0,1), (1,0) gives 1. Equal
  // first points, or a third point on the line, give 0.
  if (std::fabs(W(y1 - y2)) < kEps) return 0;
  const bool up = y2 > y1;
  if (std::fabs(W(x3 - x1)) < kEps) return 0;
  if (!(x3 > x1)) return up ? 2 : 1;
  return up ? 1 : 2;
}
