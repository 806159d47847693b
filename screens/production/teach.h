// Teach programs: the step record and teach file, the file and step pages,
// the G-code generator and teach-in into the editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine/list_util.h"

// ---- Step record and teach file -------------------------------------------------

inline constexpr int TEACH_FIELD_COUNT = 30;
inline constexpr int TEACH_MAX_STEP_NUMBER = 4095;  // 12 bits
inline constexpr int TEACH_TYPE_COUNT = 20;

// One step: the payload of a LIST node, little-endian. word0 carries the
// group key in bits 0..7 and the step number in bits 8..19; bits 20..31 are
// written 0 and ignored when read.
struct TeachStep {
  uint32_t word0;
  uint8_t type;
  uint8_t reserved[3];
  float fields[TEACH_FIELD_COUNT];  // field k = parameter first[type] + k
};
static_assert(sizeof(TeachStep) == LIST_PAYLOAD_SIZE);
static_assert(offsetof(TeachStep, type) == 4);
static_assert(offsetof(TeachStep, fields) == 8);

inline int TeachStep_Key(const TeachStep& s) { return static_cast<int>(s.word0 & 0xFFu); }
inline int TeachStep_Number(const TeachStep& s) { return static_cast<int>((s.word0 >> 8) & 0xFFFu); }
inline uint32_t TeachStep_Word0(int key, int number) {
  return (static_cast<uint32_t>(key) & 0xFFu) | ((static_cast<uint32_t>(number) & 0xFFFu) << 8);
}
TeachStep TeachStep_FromPayload(const ListPayload& p);
ListPayload TeachStep_ToPayload(const TeachStep& s);

// On disk the header is 12 bytes: word (section count in byte 0, then three
// bytes kept as read), len0 (offset of the first record) and len1 (128 x
// steps). In memory eight section lengths, of which two are used.
inline constexpr size_t TEACH_HEADER_SIZE = 12;
inline constexpr uint8_t TEACH_SECTION_COUNT = 2;
struct TeachFileHeader {
  uint32_t word;
  std::array<uint32_t, 8> len;
};
static_assert(sizeof(TeachFileHeader) == 36);

// First and last parameter of each instruction type; an empty range has
// last < first. Field k of a step is parameter first + k.
struct TeachTypeRange {
  std::array<int, TEACH_TYPE_COUNT> first;
  std::array<int, TEACH_TYPE_COUNT> last;
};
inline constexpr TeachTypeRange gTeachTypeRange{
    {1000, 1006, 1012, 1030, 1035, 1040, 1045, 1000, 1000, 1045, 1080, 1046, 1110, 0, 0, 0, 0, 0, 0, 0},
    {1004, 1011, 1027, 1031, 1036, 1041, 1045, 1004, 1004, 1045, 1087, 1074, 1139, -1, -1, -1, -1, -1, -1, -1}};
// Value of parameter p as stored in the step (0 when p is not in its range).
float TeachStep_Field(const TeachStep& s, int param);

// The open program (groups of steps) and its header, teach_program.cpp's
// own record: the teach pages edit the program through Teach_Program, the
// header is read and set whole. GUI thread.
LIST1& Teach_Program();
TeachFileHeader Teach_Header();
void Teach_SetHeader(const TeachFileHeader& header);

// Empties the program; header of a new program (2, 17, 0, 0).
void Teach_ResetProgram();
// Fills program and header from a teach file's bytes: 0 loaded, 1 refused
// (the program then holds the records read so far). Size 0 gives one empty
// group with key 1 and leaves the header.
int Teach_DecodeBytes(const uint8_t* data, size_t size, LIST1* program, TeachFileHeader* header);
// The file bytes of a program: header, then every step in program order.
std::vector<uint8_t> Teach_EncodeProgram(const LIST1& program, const TeachFileHeader& header);
// 0 loaded, 1 not loadable, 2 the size cannot be read. Target paths.
int Teach_OpenFile(const char* path);
// 0 written whole, 1 nothing written (also when the program has no step).
int Teach_SaveFile(const char* path);
int Teach_MaxStep(const LIST* group);

// ---- File page (softkey menu 24) ------------------------------------------------------

inline constexpr int TEACH_NAME_SIZE = 100;
struct TeachFileEntry {
  char name[TEACH_NAME_SIZE];
  int isDir;
};
inline constexpr int TEACH_PATH_SIZE = 256;
inline constexpr const char* TEACH_DIR = "/local";
// Entries the file page lists (the screen's record). GUI thread.
int Teach_FileCount();

int Teach_CountFiles(const char* dir);  // -1 when the directory cannot be opened
int Teach_ReadFileNames(const char* dir, std::vector<TeachFileEntry>& entries, int maxCount);
void Teach_ListFiles();
void Teach_FreeFileList();
void Teach_ClearStepList();
void Teach_SelectFile(const char* name);
void Teach_NewFileCb(int ok, const char* name, int = 0);
void Teach_DeleteFile();
// Name of the selected file row, "" when none.
std::string Teach_SelectedFileName();

// ---- Step and instruction pages (softkey menus 25, 26) ---------------------------------

// Edit mode of the instruction page: 0 append, 1 insert, 2 replace; -1
// none (the screen's record; the setter arranges a case). GUI thread.
int Teach_EditMode();
void Teach_SetEditMode(int mode);
int Teach_LoadInstrParams();
int Teach_ValidateInstr(const TeachStep& step);
int Teach_CheckArc(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
// Column 1 of a step row.
std::string Teach_StepText(const TeachStep& step);

// ---- G-code generator -----------------------------------------------------------------

// The program text of a loaded program (frame and one block group per step).
std::string Teach_GenerateText(const LIST1& program);
// Generates "<path without .fin>.cnc" from the teach file at path; the output
// path goes into out (outSize bytes). 0 written, 1 failed.
int Teach_GenerateCnc(const char* path, char* out, size_t outSize);
struct TeachArcTexts {
  std::string x, y, z, i, j;
};
int Teach_FormatArc(const float p1[3], const float p2[3], const float p3[3], TeachArcTexts& out, int& direction);
int Teach_ArcCentre(int x1, int y1, int x2, int y2, int x3, int y3, int& cx, int& cy);
int Teach_ArcDirection(int x1, int y1, int x2, int y2, int x3, int y3);

// ---- Teach-in into the editor ------------------------------------------------------------

// X, Y, Z, A, B of the last end point, the arc's middle and end points:
// the teach-in's own record (teach_in.cpp), read and set whole (a test
// arranges an arc with the setter; all zero at start-up). GUI thread.
inline constexpr int TEACH_IN_AXES = 5;
struct TeachInPoints {
  std::array<double, TEACH_IN_AXES> start{}, mid{}, end{};
};
TeachInPoints Teach_InPoints();
void Teach_SetInPoints(const TeachInPoints& points);

// ---- Softkeys of the teach menus, each with its cell index. GUI thread. ---------------
void Teach_FileCommand(int index);
void Teach_ListCommand(int index);
void Teach_EditCommand(int index);
void Teach_InKey(int index);
void Teach_InArcPlaneCb(int ok, int item, int = 0);
