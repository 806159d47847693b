// The teach program in memory and its file: decoding a teach file into groups
// of steps, encoding it back, and loading and saving whole files.
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "platform/files.h"
#include "screens/production/teach.h"

namespace {

// The open program and its header.
struct TeachProgramState {
  LIST1 program{};
  TeachFileHeader header{};
};
TeachProgramState gTeachOpen;

// The word is 0x1102. WriteU32 puts the low byte first, so a new file begins with the byte 2, the
// one Teach_DecodeBytes compares with TEACH_SECTION_COUNT.
constexpr uint32_t kNewProgramWord = 2u | (17u << 8);
constexpr int kNoGroupKey = 255;  // a first record with this key finds no group

void OutOfMemory() {
  std::printf("系统内存资源不足,无法继续运行.\n");
  std::fflush(stdout);
}

// Assembles the value byte by byte, lowest first, so neither alignment nor host byte order
// matters. The casts come before the shifts because p[3] << 24 could overflow an int.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends one record to the last group, opening a new group when its key
// differs from the previous record's. 1 when there is no group or no memory.
int AppendRecord(LIST1* program, const uint8_t* record, int& previousKey) {
  // Only neighbouring records are compared: keys 1, 1, 2, 1 open three groups, the last a second
  // one with key 1.
  const int key = record[0];
  if (key != previousKey) {
    if (List1_Append(program, key) != 0) return 1;
    previousKey = key;
  }
  if (program->tail == nullptr) return 1;
  ListPayload payload;
  std::memcpy(payload.bytes, record, LIST_PAYLOAD_SIZE);
  return List_Append(List1_AsList(program->tail), payload);
}

}  // namespace

TeachStep TeachStep_FromPayload(const ListPayload& p) {
  TeachStep s;
  std::memcpy(&s, p.bytes, sizeof s);
  return s;
}

ListPayload TeachStep_ToPayload(const TeachStep& s) {
  ListPayload p;
  std::memcpy(p.bytes, &s, sizeof s);
  return p;
}

// Maps a parameter number to its field by the distance from the type's first parameter: with a
// range starting at 100, parameter 103 reads fields[3]. An unknown type, an empty range or a
// parameter outside it gives 0.
float TeachStep_Field(const TeachStep& s, int param) {
  if (s.type >= TEACH_TYPE_COUNT) return 0.0f;
  const int k = param - gTeachTypeRange.first[s.type];
  if (param > gTeachTypeRange.last[s.type] || k < 0 || k >= TEACH_FIELD_COUNT) return 0.0f;
  return s.fields[k];
}

void Teach_ResetProgram() {
  List1_Clear(&gTeachOpen.program);
  gTeachOpen.header = TeachFileHeader{};
  gTeachOpen.header.word = kNewProgramWord;
}

// Clears the program before any check, so a failure can leave it empty or holding the groups read
// so far. Returns 0 on success.
int Teach_DecodeBytes(const uint8_t* data, size_t size, LIST1* program, TeachFileHeader* header) {
  List1_Clear(program);
  // An empty file counts as a new program: one group with key 1 and no steps, ready for the first
  // append.
  if (size == 0) return List1_Append(program, 1);
  if (size < TEACH_HEADER_SIZE || data[0] != TEACH_SECTION_COUNT) return 1;
  header->word = ReadU32(data);
  header->len[0] = ReadU32(data + 4);
  header->len[1] = ReadU32(data + 8);
  // The division drops an incomplete record at the end of the section.
  const uint64_t records = header->len[1] / LIST_PAYLOAD_SIZE;
  int previousKey = kNoGroupKey;
  for (uint64_t i = 0; i < records; ++i) {
    // 64 bits: len0 near 2^32 must not wrap back into the buffer.
    const uint64_t offset = header->len[0] + LIST_PAYLOAD_SIZE * i;
    if (offset + LIST_PAYLOAD_SIZE > size) return 1;
    if (AppendRecord(program, data + offset, previousKey) != 0) return 1;
  }
  return List1_Count(program) >= 1 ? 0 : 1;
}

std::vector<uint8_t> Teach_EncodeProgram(const LIST1& program, const TeachFileHeader& header) {
  const size_t steps = static_cast<size_t>(List1_CountAll(&program));
  std::vector<uint8_t> bytes(TEACH_HEADER_SIZE + LIST_PAYLOAD_SIZE * steps);
  // Only the word comes from the header; both lengths are computed afresh, as the steps may have
  // changed since loading.
  WriteU32(bytes.data(), header.word);
  WriteU32(bytes.data() + 4, static_cast<uint32_t>(TEACH_HEADER_SIZE));
  WriteU32(bytes.data() + 8, static_cast<uint32_t>(LIST_PAYLOAD_SIZE * steps));
  uint8_t* out = bytes.data() + TEACH_HEADER_SIZE;
  // Groups are written only through their steps' own key bytes, so a group without steps leaves
  // nothing in the file.
  for (List1Node* g = program.head; g; g = g->next) {
    for (ListNode* n = g->list.head; n; n = n->next) {
      TeachStep s = TeachStep_FromPayload(n->data);
      s.word0 &= 0xFFFFFu;  // reserved bits written 0
      std::memcpy(out, &s, sizeof s);
      out += LIST_PAYLOAD_SIZE;
    }
  }
  return bytes;
}

int Teach_OpenFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return 1;
  std::FILE* f = File_OpenRegularStream(path);
  if (f == nullptr) return 1;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return 2;
  }
  std::vector<uint8_t> bytes;
  try {
    // The spare byte keeps the buffer non-empty for a file of size 0; the decoder is given only
    // the count read.
    bytes.resize(static_cast<size_t>(size) + 1);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    OutOfMemory();
    return 1;
  }
  const size_t got = std::fread(bytes.data(), 1, static_cast<size_t>(size), f);
  std::fclose(f);
  if (got != static_cast<size_t>(size)) {
    List1_Clear(&gTeachOpen.program);
    return 1;
  }
  return Teach_DecodeBytes(bytes.data(), got, &gTeachOpen.program, &gTeachOpen.header);
}

int Teach_SaveFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return 1;
  if (List1_CountAll(&gTeachOpen.program) == 0) return 1;
  std::vector<uint8_t> bytes;
  try {
    // Encoding finishes before the file is touched, so running out of memory here leaves the file
    // as it was.
    bytes = Teach_EncodeProgram(gTeachOpen.program, gTeachOpen.header);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return 1;
  }
  return File_WriteWhole(path, bytes.data(), bytes.size()) ? 0 : 1;
}

// Scans the whole group because an inserted step takes the highest number plus one, wherever it
// lands: steps 1, 3, 2 give 3. A null or empty group gives 0.
int Teach_MaxStep(const LIST* group) {
  int best = 0;
  if (group == nullptr) return 0;
  for (ListNode* n = group->head; n; n = n->next) {
    const int number = TeachStep_Number(TeachStep_FromPayload(n->data));
    if (number > best) best = number;
  }
  return best;
}

// Hands out the live program, so edits through the reference are what Teach_SaveFile writes; the
// header is returned as a copy and changes only through Teach_SetHeader.
LIST1& Teach_Program() { return gTeachOpen.program; }
TeachFileHeader Teach_Header() { return gTeachOpen.header; }
void Teach_SetHeader(const TeachFileHeader& header) { gTeachOpen.header = header; }
