// The program's own doubly linked lists, used by the teach programs: LIST
// holds 128-byte payload records, LIST1 is a list of LISTs (each group a
// teach program step list with a key). Indexes are 1-based. Not thread-safe:
// every user runs on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t LIST_PAYLOAD_SIZE = 128;

struct ListPayload {
  uint8_t bytes[LIST_PAYLOAD_SIZE];
};
static_assert(sizeof(ListPayload) == LIST_PAYLOAD_SIZE);

struct ListNode {
  ListPayload data;
  ListNode* prev;
  ListNode* next;
};

struct LIST {
  int32_t key;
  ListNode* head;  // null when empty
  ListNode* tail;
};

// A group begins with its LIST, so a group pointer passes where a LIST is
// expected (List1_AsList).
struct List1Node {
  LIST list;
  List1Node* prev;
  List1Node* next;
};

struct LIST1 {
  List1Node* head;
  List1Node* tail;
};

inline LIST* List1_AsList(List1Node* g) { return g ? &g->list : nullptr; }

// ---- LIST ---------------------------------------------------------------------
void List_Init(LIST* list);  // head = tail = null, the key stays
int List_Append(LIST* list, const ListPayload& payload);  // 0, 1 for null list or no memory
// index 0: new head; k: after node k. 1 when node k is missing or no memory.
int List_InsertAt(LIST* list, int index, const ListPayload& payload);
ListNode* List_GetAt(const LIST* list, int index);  // null for index 0 or past the end
ListNode* List_GetAtOrWarn(const LIST* list, int index);
int List_Count(const LIST* list);
int List_DeleteNode(LIST* list, ListNode* node);  // 1 for a null node
int List_DeleteAt(LIST* list, int index);         // 1 when node k is missing
// Deletes first through last along next. 1 (list unchanged) when either is
// null or last cannot be reached from first.
int List_DeleteRange(LIST* list, ListNode* first, ListNode* last);
void List_Clear(LIST* list);
// Clears dest, takes src's key and a copy of every payload. A copy into itself
// changes nothing. 1 (dest unchanged) when memory runs short.
int List_Copy(LIST* dest, const LIST* src);
void List_SwapNodes(LIST* list, ListNode* a, ListNode* b);
void print_LIST(const LIST* list);

// ---- LIST1 --------------------------------------------------------------------
void List1_Init(LIST1* list1);
int List1_Append(LIST1* list1, int32_t key);  // 0, 1 when no memory
// New empty group after group numAdd; 1 when that group does not exist or no
// memory.
int List1_InsertAt(LIST1* list1, int numAdd, int32_t key);
List1Node* List1_GetAt(const LIST1* list1, int index);
int List1_Count(const LIST1* list1);
int List1_CountAll(const LIST1* list1);
int List1_DeleteNode(LIST1* list1, List1Node* group);  // 1 for a null group
int List1_DeleteAt(LIST1* list1, int index);
void List1_Clear(LIST1* list1);
int List1_Copy(LIST1* dest, const LIST1* src);  // as List_Copy, per group
void List1_SwapNodes(LIST1* list1, List1Node* a, List1Node* b);
void List1_Print(const LIST1* list1);
