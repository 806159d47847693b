// List utility (see list_util.h). The debug lines are the teach code's own and
// go to standard output.
#include "core/machine/list_util.h"

#include <cstdio>
#include <initializer_list>

#include "core/machine/list_alloc.h"

namespace {

// Each node kind is allocated and freed with the same tag: ListNode with this one, List1Node with
// the next.
constexpr const char* kTagList = "LIST";
constexpr const char* kTagList1 = "LIST1";
constexpr const char* kNoMemory = "内存不足\n";

// Unlinking serves both lists: the head's successor becomes the head, the
// tail's predecessor the tail, a lone node leaves the list empty.
template <class Owner, class Node>
void Unlink(Owner& o, Node* n) {
  // n must be a member of o; nothing here checks it. With a, b, c linked, unlinking b makes
  // a->next = c and c->prev = a, and head and tail stay as they are.
  if (n->prev)
    n->prev->next = n->next;
  else
    o.head = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    o.tail = n->prev;
  n->prev = nullptr;
  n->next = nullptr;
}

template <class Owner, class Node>
void InsertAfter(Owner& o, Node* after, Node* n) {  // after null: new head
  n->prev = after;
  // Read before the links below change, since after->next or the head is about to become n. In an
  // empty list after is null and so is the head, so n ends up as both head and tail.
  n->next = after ? after->next : o.head;
  if (n->next)
    n->next->prev = n;
  else
    o.tail = n;
  if (after)
    after->next = n;
  else
    o.head = n;
}

template <class Owner, class Node>
void Swap(Owner& o, Node* a, Node* b) {
  if (!a || !b || a == b) return;
  // Order matters only for neighbours; nodes further apart swap the same way whichever comes
  // first.
  if (b->next == a) {  // adjacent: let a be the first of the two
    Node* t = a;
    a = b;
    b = t;
  }
  // All four outer links are saved first, because the assignments below overwrite them.
  Node* ap = a->prev;
  Node* an = a->next;
  Node* bp = b->prev;
  Node* bn = b->next;
  // Neighbours need their own case: here bp is a and an is b, so the general branch would link
  // each node to itself.
  if (an == b) {  // ap a b bn -> ap b a bn
    b->prev = ap;
    b->next = a;
    a->prev = b;
    a->next = bn;
  } else {
    // For a x b this gives b x a: a takes x and null, b takes null and x, and the loop below then
    // corrects x, head and tail.
    a->prev = bp;
    a->next = bn;
    b->prev = ap;
    b->next = an;
  }
  // Both nodes' outer neighbours (or head and tail) point back at them.
  for (Node* x : {a, b}) {
    if (x->prev)
      x->prev->next = x;
    else
      o.head = x;
    if (x->next)
      x->next->prev = x;
    else
      o.tail = x;
  }
}

template <class Owner, class Node>
Node* NodeAt(const Owner& o, int index) {
  if (index < 1) return nullptr;
  Node* n = o.head;
  // Index 3 takes two steps from the head; running off the end leaves n null, which is the answer
  // for a missing node.
  for (int i = 1; n && i < index; ++i) n = n->next;
  return n;
}

ListNode* NewListNode(const ListPayload& payload) {
  auto* n = static_cast<ListNode*>(List_Alloc(sizeof(ListNode), kTagList));
  if (!n) {
    std::printf("%s", kNoMemory);
    return nullptr;
  }
  // The memory comes from malloc with no constructor run, so every field has to be set here.
  n->data = payload;
  n->prev = nullptr;
  n->next = nullptr;
  return n;
}

List1Node* NewGroup(int32_t key) {
  auto* g = static_cast<List1Node*>(List_Alloc(sizeof(List1Node), kTagList1));
  if (!g) {
    std::printf("%s", kNoMemory);
    return nullptr;
  }
  // List_Init leaves the key alone, so it is set separately.
  g->list.key = key;
  List_Init(&g->list);
  g->prev = nullptr;
  g->next = nullptr;
  return g;
}

// Payload copies of src appended to dest; false when memory ran short.
bool AppendCopies(LIST* dest, const LIST* src) {
  // On failure the copies made so far stay in dest for the caller to clear. dest must not be src,
  // or the walk would keep meeting the nodes it appends.
  for (const ListNode* n = src->head; n; n = n->next)
    if (List_Append(dest, n->data) != 0) return false;
  return true;
}

}  // namespace

// ---- LIST ---------------------------------------------------------------------

void List_Init(LIST* list) {
  // Nodes already in the list are dropped, not freed; List_Clear frees them first.
  if (!list) return;
  list->head = nullptr;
  list->tail = nullptr;
}

int List_Append(LIST* list, const ListPayload& payload) {
  if (!list) return 1;
  ListNode* n = NewListNode(payload);
  if (!n) return 1;
  InsertAfter(*list, list->tail, n);
  return 0;
}

int List_InsertAt(LIST* list, int index, const ListPayload& payload) {
  if (!list || index < 0) return 1;
  ListNode* after = nullptr;
  if (index > 0) {
    // Looked up before allocating, so a missing position, such as index 3 in a list of two,
    // returns with nothing to free.
    after = List_GetAt(list, index);
    if (!after) return 1;
  }
  ListNode* n = NewListNode(payload);
  if (!n) return 1;
  InsertAfter(*list, after, n);
  std::printf("增加[%p]地址的结点\n", static_cast<void*>(n));
  return 0;
}

ListNode* List_GetAt(const LIST* list, int index) {
  if (!list) return nullptr;
  return NodeAt<LIST, ListNode>(*list, index);
}

ListNode* List_GetAtOrWarn(const LIST* list, int index) {
  ListNode* n = List_GetAt(list, index);
  if (!n) std::printf("链表为空或index大于链表的长度:\n");
  return n;
}

int List_Count(const LIST* list) {
  if (!list) return 0;
  int count = 0;
  for (const ListNode* n = list->head; n; n = n->next) ++count;
  return count;
}

int List_DeleteNode(LIST* list, ListNode* node) {
  if (!list || !node) return 1;
  // Must precede the free, since unlinking reads the node's own links.
  Unlink(*list, node);
  List_Free(node, kTagList);
  return 0;
}

int List_DeleteAt(LIST* list, int index) { return List_DeleteNode(list, List_GetAt(list, index)); }

int List_DeleteRange(LIST* list, ListNode* first, ListNode* last) {
  if (!list || !first || !last) return 1;
  // Find last before freeing anything: a range that does not reach it would
  // otherwise be half deleted.
  const ListNode* n = first;
  while (n && n != last) n = n->next;
  if (!n) return 1;
  // Saved now because last is freed inside the loop. It is null when last is the tail, and the
  // loop then runs to the end.
  ListNode* stop = last->next;
  for (ListNode* cur = first; cur != stop;) {
    // List_DeleteNode clears the links and frees the node, so the successor is read first.
    ListNode* next = cur->next;
    List_DeleteNode(list, cur);
    cur = next;
  }
  return 0;
}

void List_Clear(LIST* list) {
  if (!list) return;
  for (ListNode* n = list->head; n;) {
    ListNode* next = n->next;
    List_Free(n, kTagList);
    n = next;
  }
  // Head and tail still point at freed nodes until this reset; the key survives.
  List_Init(list);
}

int List_Copy(LIST* dest, const LIST* src) {
  if (!dest || !src) return 1;
  if (dest == src) return 0;  // clearing first would lose the list
  // The copy is built apart so that dest keeps its content if an allocation fails; for a while
  // both exist in memory.
  LIST copy{src->key, nullptr, nullptr};
  if (!AppendCopies(&copy, src)) {
    List_Clear(&copy);
    return 1;
  }
  // The old nodes go first, then the struct assignment hands the new ones to dest. LIST has no
  // destructor, so the local going out of scope frees nothing.
  List_Clear(dest);
  *dest = copy;
  return 0;
}

void List_SwapNodes(LIST* list, ListNode* a, ListNode* b) {
  if (list) Swap(*list, a, b);
}

void print_LIST(const LIST* list) {
  if (!list) return;
  constexpr const char* kRule = "*****************\n";
  // An empty list prints the rule twice.
  if (!list->head) std::printf("%s", kRule);
  for (const ListNode* n = list->head; n; n = n->next) std::printf("print_LIST %p:\n", static_cast<const void*>(n));
  std::printf("%s", kRule);
}

// ---- LIST1 --------------------------------------------------------------------

void List1_Init(LIST1* list1) {
  if (!list1) return;
  list1->head = nullptr;
  list1->tail = nullptr;
}

int List1_Append(LIST1* list1, int32_t key) {
  if (!list1) return 1;
  List1Node* g = NewGroup(key);
  if (!g) return 1;
  InsertAfter(*list1, list1->tail, g);
  return 0;
}

int List1_InsertAt(LIST1* list1, int numAdd, int32_t key) {
  // Unlike List_InsertAt, 0 does not mean a new head: it finds no group and fails, so the first
  // group has to come from List1_Append.
  List1Node* after = List1_GetAt(list1, numAdd);
  if (!after) {
    std::printf("链表为空 或 所要插入结点的前一个结点不存在（num_add大于表的长度）!!!!\n");
    return 1;
  }
  List1Node* g = NewGroup(key);
  if (!g) return 1;
  InsertAfter(*list1, after, g);
  std::printf("增加[%p]地址的结点\n", static_cast<void*>(g));
  return 0;
}

List1Node* List1_GetAt(const LIST1* list1, int index) {
  if (!list1) return nullptr;
  return NodeAt<LIST1, List1Node>(*list1, index);
}

int List1_Count(const LIST1* list1) {
  if (!list1) return 0;
  int count = 0;
  for (const List1Node* g = list1->head; g; g = g->next) ++count;
  return count;
}

int List1_CountAll(const LIST1* list1) {
  if (!list1) return 0;
  int count = 0;
  // Counts payload nodes, not groups: groups of 2, 0 and 3 nodes give 5.
  for (const List1Node* g = list1->head; g; g = g->next) count += List_Count(&g->list);
  return count;
}

int List1_DeleteNode(LIST1* list1, List1Node* group) {
  if (!list1 || !group) return 1;
  Unlink(*list1, group);
  std::printf("删除[%p]地址的结点\n", static_cast<void*>(group));
  // The group holds the only head pointer to its nodes, so they are freed before the group itself.
  List_Clear(&group->list);
  List_Free(group, kTagList1);
  return 0;
}

int List1_DeleteAt(LIST1* list1, int index) { return List1_DeleteNode(list1, List1_GetAt(list1, index)); }

void List1_Clear(LIST1* list1) {
  if (!list1) return;
  for (List1Node* g = list1->head; g;) {
    List1Node* next = g->next;
    List_Clear(&g->list);
    List_Free(g, kTagList1);
    g = next;
  }
  List1_Init(list1);
}

int List1_Copy(LIST1* dest, const LIST1* src) {
  if (!dest || !src) return 1;
  if (dest == src) return 0;
  LIST1 copy{nullptr, nullptr};
  for (const List1Node* g = src->head; g; g = g->next) {
    // copy.tail is the group just appended; the || stops before using it when that append failed.
    // Clearing copy also frees a group filled only in part.
    if (List1_Append(&copy, g->list.key) != 0 || !AppendCopies(&copy.tail->list, &g->list)) {
      List1_Clear(&copy);
      return 1;
    }
  }
  List1_Clear(dest);
  *dest = copy;
  return 0;
}

void List1_SwapNodes(LIST1* list1, List1Node* a, List1Node* b) {
  // Only links move, so pointers to either group stay valid and each keeps its key and nodes.
  if (list1) Swap(*list1, a, b);
}

void List1_Print(const LIST1* list1) {
  if (!list1 || !list1->head) {
    std::printf("文件结束\n");
    return;
  }
  for (const List1Node* g = list1->head; g; g = g->next) {
    std::printf("%p\n", static_cast<const void*>(g));
    print_LIST(&g->list);
  }
}
