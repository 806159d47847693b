// List utility: every operation is followed by a full invariant check (both
// walks agree, end links null, count right); node lifetimes are watched by
// the test allocator and, in the sanitizer build, by ASan/LSan.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine/list_util.h"
#include "tests/fakes/fake_list_alloc.h"

namespace {

// Byte 0 holds the id, which Check reads back as the node's identity, so ids must stay within
// 0..255. The other bytes count up from it (P(5) is 5, 6, 7, ...), so that a copy which drops or
// shifts bytes shows up in a memcmp.
ListPayload P(int id) {
  ListPayload p{};
  for (size_t i = 0; i < LIST_PAYLOAD_SIZE; ++i) p.bytes[i] = static_cast<uint8_t>(id + i);
  return p;
}

// Ids of the nodes in order; checks the structure on the way.
std::vector<int> Check(const LIST& l) {
  // EXPECT is used throughout because gtest's ASSERT macros return without a value and would not
  // compile in a function that returns a vector.
  std::vector<int> fwd;
  std::vector<const ListNode*> nodes;
  const ListNode* prev = nullptr;
  for (const ListNode* n = l.head; n; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    nodes.push_back(n);
    fwd.push_back(n->data.bytes[0]);
    prev = n;
    // A next chain that loops would otherwise never end. The cap also means a test list may hold
    // at most 10000 nodes.
    if (nodes.size() > 10000) {
      ADD_FAILURE() << "cycle";
      break;
    }
  }
  EXPECT_EQ(l.tail, prev);
  std::vector<const ListNode*> back;
  // The bound lets the backward walk take one node more than the forward one. A prev chain that is
  // too long or loops therefore ends and still fails the comparison below.
  for (const ListNode* n = l.tail; n && back.size() <= nodes.size(); n = n->prev) back.push_back(n);
  // Compares node addresses, not ids, so two nodes with equal payloads cannot hide a wrong link.
  EXPECT_EQ(std::vector<const ListNode*>(back.rbegin(), back.rend()), nodes);
  if (l.head) {
    EXPECT_EQ(l.head->prev, nullptr);
  }
  if (l.tail) {
    EXPECT_EQ(l.tail->next, nullptr);
  }
  EXPECT_EQ(l.head == nullptr, l.tail == nullptr);
  EXPECT_EQ(List_Count(&l), static_cast<int>(nodes.size()));
  return fwd;
}

// Returns the group keys in order. Each nested list goes through the other overload, and the sizes
// found there are summed to give an independent total for List1_CountAll.
std::vector<int> Check(const LIST1& l) {
  std::vector<int> keys;
  const List1Node* prev = nullptr;
  int nodes = 0;
  for (const List1Node* g = l.head; g; g = g->next) {
    EXPECT_EQ(g->prev, prev);
    keys.push_back(g->list.key);
    nodes += static_cast<int>(Check(g->list).size());
    prev = g;
  }
  EXPECT_EQ(l.tail, prev);
  int back = 0;
  for (const List1Node* g = l.tail; g; g = g->prev) ++back;
  EXPECT_EQ(back, static_cast<int>(keys.size()));
  EXPECT_EQ(List1_Count(&l), static_cast<int>(keys.size()));
  EXPECT_EQ(List1_CountAll(&l), nodes);
  return keys;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // -1 lifts the allocation limit. A test may end with a limit still set, so it is reset here
    // for the next one.
    gFakeListAllocFailAfter = -1;
    gFakeListAllocLive = 0;
  }
  void TearDown() override {
    // All four lists are cleared before the live count is read, so a node still counted afterwards
    // was lost by an operation in the test. The lists must be well formed at this point.
    List_Clear(&a_);
    List_Clear(&b_);
    List1_Clear(&g_);
    List1_Clear(&h_);
    EXPECT_EQ(gFakeListAllocLive, 0);
  }
  void Make(std::initializer_list<int> ids, LIST& l) {
    List_Init(&l);
    for (int id : ids) EXPECT_EQ(List_Append(&l, P(id)), 0);
  }
  // The nonzero key differs from that of b_, which makes it visible whether an operation keeps or
  // copies the key.
  LIST a_{7, nullptr, nullptr};
  LIST b_{0, nullptr, nullptr};
  LIST1 g_{nullptr, nullptr};
  LIST1 h_{nullptr, nullptr};
};

TEST_F(ListTest, InsertGetDelete) {
  // The insert position is the number of nodes that stay in front: 0 makes a new head, and the
  // current count makes a new tail.
  EXPECT_EQ(List_InsertAt(&a_, 0, P(1)), 0);
  EXPECT_EQ(a_.head, a_.tail);
  EXPECT_EQ(Check(a_), (std::vector<int>{1}));
  EXPECT_EQ(a_.key, 7);  // Init and inserts keep the key
  EXPECT_EQ(List_Append(&a_, P(2)), 0);
  EXPECT_EQ(List_InsertAt(&a_, 2, P(3)), 0);  // after the tail: new tail
  EXPECT_EQ(a_.tail->data.bytes[0], 3);
  EXPECT_EQ(List_InsertAt(&a_, 1, P(4)), 0);
  EXPECT_EQ(List_InsertAt(&a_, 0, P(5)), 0);
  EXPECT_EQ(Check(a_), (std::vector<int>{5, 1, 4, 2, 3}));
  // With five nodes the valid positions are 0 to 5. Rejected calls return 1 and must leave the
  // order as it was.
  EXPECT_EQ(List_InsertAt(&a_, 6, P(9)), 1);
  EXPECT_EQ(List_InsertAt(&a_, -1, P(9)), 1);
  EXPECT_EQ(List_InsertAt(nullptr, 0, P(9)), 1);
  EXPECT_EQ(List_Append(nullptr, P(9)), 1);
  EXPECT_EQ(Check(a_), (std::vector<int>{5, 1, 4, 2, 3}));

  // Lookup counts from 1, unlike insertion, so position 3 of 5, 1, 4, 2, 3 is id 4 and position 0
  // is never a node.
  EXPECT_EQ(List_GetAt(&a_, 3)->data.bytes[0], 4);
  EXPECT_EQ(List_GetAt(&a_, 0), nullptr);
  EXPECT_EQ(List_GetAt(&a_, 6), nullptr);
  EXPECT_EQ(List_GetAt(nullptr, 1), nullptr);
  EXPECT_EQ(List_GetAtOrWarn(&a_, 9), nullptr);

  EXPECT_EQ(List_DeleteAt(&a_, 6), 1);
  EXPECT_EQ(List_DeleteAt(&a_, 3), 0);  // middle
  EXPECT_EQ(Check(a_), (std::vector<int>{5, 1, 2, 3}));
  // Positions shift after a deletion: removing the head of 5, 1, 2, 3 leaves 1, 2, 3, so position
  // 3 on the next line is the tail.
  EXPECT_EQ(List_DeleteAt(&a_, 1), 0);  // head
  EXPECT_EQ(List_DeleteAt(&a_, 3), 0);  // tail
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 2}));
  EXPECT_EQ(List_GetAt(&a_, 3), nullptr);
  EXPECT_EQ(List_DeleteAt(&a_, 3), 1);
  EXPECT_EQ(List_DeleteNode(&a_, nullptr), 1);
  EXPECT_EQ(List_DeleteNode(&a_, a_.head), 0);
  EXPECT_EQ(List_DeleteNode(&a_, a_.head), 0);  // the lone node
  EXPECT_EQ(Check(a_), (std::vector<int>{}));
  EXPECT_EQ(List_Count(nullptr), 0);
}

TEST_F(ListTest, SwapNodes) {
  const struct {
    const char* name;
    std::initializer_list<int> ids;
    int i, j;  // positions, 0 = null
    std::vector<int> result;
  } cases[] = {
      {"head and tail of two", {1, 2}, 1, 2, {2, 1}},
      {"tail and head of two", {1, 2}, 2, 1, {2, 1}},
      {"adjacent in the middle", {1, 2, 3, 4}, 2, 3, {1, 3, 2, 4}},
      {"adjacent, reversed arguments", {1, 2, 3, 4}, 3, 2, {1, 3, 2, 4}},
      {"non-adjacent", {1, 2, 3, 4, 5}, 2, 4, {1, 4, 3, 2, 5}},
      {"head and middle", {1, 2, 3, 4}, 1, 3, {3, 2, 1, 4}},
      {"tail and head, reversed", {1, 2, 3, 4}, 4, 1, {4, 2, 3, 1}},
      {"middle and tail", {1, 2, 3, 4}, 2, 4, {1, 4, 3, 2}},
      {"same node", {1, 2, 3}, 2, 2, {1, 2, 3}},
      {"null", {1, 2, 3}, 0, 2, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Releases the previous case's nodes before Make initialises the list again; nodes dropped
    // there without being freed would upset the live count in TearDown.
    List_Clear(&a_);
    Make(c.ids, a_);
    // Position 0 becomes a null argument through List_GetAt, and the swap must then change
    // nothing. Neighbours have their own cases in both argument orders because their links point
    // at each other.
    List_SwapNodes(&a_, List_GetAt(&a_, c.i), List_GetAt(&a_, c.j));
    EXPECT_EQ(Check(a_), c.result);
  }
  List_SwapNodes(nullptr, nullptr, nullptr);
}

TEST_F(ListTest, DeleteRangeChecksBeforeFreeing) {
  Make({1, 2, 3, 4, 5}, a_);
  Make({8, 9}, b_);
  // Walking forward from the fourth node never meets the second, so the range is refused. Nothing
  // may be freed before the end of the range has been found.
  EXPECT_EQ(List_DeleteRange(&a_, List_GetAt(&a_, 4), List_GetAt(&a_, 2)), 1);  // last before first
  EXPECT_EQ(List_DeleteRange(&a_, List_GetAt(&a_, 2), b_.head), 1);             // last elsewhere
  EXPECT_EQ(List_DeleteRange(&a_, nullptr, a_.tail), 1);
  EXPECT_EQ(List_DeleteRange(&a_, a_.head, nullptr), 1);
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 2, 3, 4, 5}));
  // Both ends are included: positions 2 to 3 remove ids 2 and 3. Position 3 is then id 5, which
  // the next call removes as a range of one node.
  EXPECT_EQ(List_DeleteRange(&a_, List_GetAt(&a_, 2), List_GetAt(&a_, 3)), 0);
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(List_DeleteRange(&a_, List_GetAt(&a_, 3), List_GetAt(&a_, 3)), 0);
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 4}));
  EXPECT_EQ(List_DeleteRange(&a_, a_.head, a_.tail), 0);
  EXPECT_EQ(Check(a_), (std::vector<int>{}));
}

TEST_F(ListTest, CopiesAreDeepAndSelfCopyIsNoOp) {
  Make({1, 2, 3}, a_);
  Make({9}, b_);
  b_.key = 3;
  EXPECT_EQ(List_Copy(&b_, &a_), 0);
  // The source still has key 7 after Make, so List_Init keeps the key, and the copy overwrites the
  // 3 along with the old node.
  EXPECT_EQ(b_.key, 7);
  EXPECT_EQ(Check(b_), (std::vector<int>{1, 2, 3}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NE(List_GetAt(&a_, i), List_GetAt(&b_, i));
    EXPECT_EQ(std::memcmp(&List_GetAt(&a_, i)->data, &List_GetAt(&b_, i)->data, LIST_PAYLOAD_SIZE), 0);
  }
  // Writing to the copy must not show in the source.
  List_GetAt(&b_, 1)->data.bytes[0] = 77;
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 2, 3}));

  EXPECT_EQ(List_Copy(&a_, &a_), 0);
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(List_Copy(&b_, nullptr), 1);
  EXPECT_EQ(Check(b_), (std::vector<int>{77, 2, 3}));
}

TEST_F(ListTest, FailedAllocationLeavesListsIntact) {
  Make({1, 2}, a_);
  Make({5}, b_);
  // The value is the number of allocations that still succeed; 0 makes the next one fail.
  gFakeListAllocFailAfter = 0;
  EXPECT_EQ(List_Append(&a_, P(3)), 1);
  EXPECT_EQ(List_InsertAt(&a_, 0, P(3)), 1);
  EXPECT_EQ(List1_Append(&g_, 1), 1);
  EXPECT_EQ(Check(a_), (std::vector<int>{1, 2}));
  EXPECT_EQ(Check(g_), (std::vector<int>{}));

  gFakeListAllocFailAfter = 1;  // the copy runs short after one node
  // The source has two nodes, so the second allocation fails. The target must keep its old
  // content, and the node already copied must be freed for TearDown's count to reach 0.
  EXPECT_EQ(List_Copy(&b_, &a_), 1);
  EXPECT_EQ(Check(b_), (std::vector<int>{5}));

  gFakeListAllocFailAfter = -1;
  // ASSERT stops the test here because the following lines use g_.head.
  ASSERT_EQ(List1_Append(&g_, 10), 0);
  ASSERT_EQ(List_Append(List1_AsList(g_.head), P(1)), 0);
  ASSERT_EQ(List_Append(List1_AsList(g_.head), P(2)), 0);
  ASSERT_EQ(List1_Append(&h_, 20), 0);
  for (int budget : {0, 1, 2}) {  // fails at the group, or at its first or second node
    SCOPED_TRACE(budget);
    gFakeListAllocFailAfter = budget;
    // Group 10 with two nodes takes three allocations, so budgets 0, 1 and 2 each stop the copy at
    // a different one. Group 20 must survive with its empty list.
    EXPECT_EQ(List1_Copy(&h_, &g_), 1);
    EXPECT_EQ(Check(h_), (std::vector<int>{20}));
    EXPECT_EQ(List1_CountAll(&h_), 0);
  }
  gFakeListAllocFailAfter = 0;
  // Position 1 is valid for one group, so the error comes from the allocation and not from the
  // range check.
  EXPECT_EQ(List1_InsertAt(&g_, 1, 11), 1);
  EXPECT_EQ(Check(g_), (std::vector<int>{10}));
}

TEST_F(ListTest, GroupsOfLists) {
  for (int key : {10, 20, 30}) ASSERT_EQ(List1_Append(&g_, key), 0);
  // Three nodes go into group 10 and five into group 30, while group 20 stays empty; hence the
  // total of 8.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(List_Append(List1_AsList(List1_GetAt(&g_, 1)), P(i)), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(List_Append(&List1_GetAt(&g_, 3)->list, P(i)), 0);
  EXPECT_EQ(List1_CountAll(&g_), 8);
  EXPECT_EQ(Check(g_), (std::vector<int>{10, 20, 30}));

  EXPECT_EQ(List1_InsertAt(&g_, 1, 15), 0);  // after the first group
  EXPECT_EQ(List1_InsertAt(&g_, 4, 35), 0);  // after the tail: new tail
  EXPECT_EQ(List1_InsertAt(&g_, 6, 99), 1);  // past the end
  // Group insertion has no position 0, unlike List_InsertAt, which accepts it as the new head.
  EXPECT_EQ(List1_InsertAt(&g_, 0, 99), 1);
  EXPECT_EQ(Check(g_), (std::vector<int>{10, 15, 20, 30, 35}));
  EXPECT_EQ(List1_GetAt(&g_, 0), nullptr);
  EXPECT_EQ(List1_GetAt(&g_, 6), nullptr);

  ASSERT_EQ(List1_Copy(&h_, &g_), 0);
  EXPECT_EQ(Check(h_), (std::vector<int>{10, 15, 20, 30, 35}));
  EXPECT_EQ(List1_CountAll(&h_), 8);
  EXPECT_NE(List1_GetAt(&h_, 1)->list.head, List1_GetAt(&g_, 1)->list.head);
  EXPECT_EQ(List1_Copy(&g_, &g_), 0);
  EXPECT_EQ(Check(g_), (std::vector<int>{10, 15, 20, 30, 35}));

  // Groups must move together with their nodes. The second swap covers neighbours at the tail with
  // the arguments reversed.
  List1_SwapNodes(&g_, List1_GetAt(&g_, 1), List1_GetAt(&g_, 4));
  EXPECT_EQ(Check(g_), (std::vector<int>{30, 15, 20, 10, 35}));
  List1_SwapNodes(&g_, List1_GetAt(&g_, 5), List1_GetAt(&g_, 4));
  EXPECT_EQ(Check(g_), (std::vector<int>{30, 15, 20, 35, 10}));
  EXPECT_EQ(List1_CountAll(&g_), 8);

  EXPECT_EQ(List1_DeleteAt(&g_, 1), 0);  // a group with its five nodes
  EXPECT_EQ(List1_DeleteAt(&g_, 9), 1);
  EXPECT_EQ(List1_DeleteNode(&g_, nullptr), 1);
  EXPECT_EQ(Check(g_), (std::vector<int>{15, 20, 35, 10}));
  // The deleted group was 30, now first after the swaps, so 8 - 5 = 3 nodes remain, all in group
  // 10.
  EXPECT_EQ(List1_CountAll(&g_), 3);
  // The print calls have no checked result; they must merely survive filled and empty groups, an
  // empty list and, at the end, no groups at all.
  List1_Print(&g_);
  print_LIST(&b_);
  List1_Clear(&g_);
  EXPECT_EQ(Check(g_), (std::vector<int>{}));
  List1_Print(&g_);
}

}  // namespace
