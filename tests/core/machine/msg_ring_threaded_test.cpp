// Operator message ring under concurrent appends from two threads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "core/machine/msg_ring.h"

// Two threads append 1000 lines each, after which the snapshot must count 2000 and hold 80 whole,
// distinct lines. A text opens and ends with its writer's letter, so a mixture shows.
TEST(MsgRingThreaded, TwoThreadsLoseNoLine) {
  gMsgCount = 0;
  auto writer = [](char who) {
    for (int i = 0; i < 1000; ++i) {
      // Long texts make a torn copy visible.
      std::string text = std::string(1, who) + ":" + std::to_string(i) + ":" + std::string(100, who);
      Msg_Append(0, text.c_str());
    }
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();

  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  EXPECT_EQ(Msg_Snapshot(ring), 2000);
  std::set<std::string> texts;
  for (const MsgEntry& e : ring) {
    std::string t = e.text;
    ASSERT_GE(t.size(), 3u);
    char who = t[0];
    std::string tail = t.substr(t.rfind(':') + 1);
    EXPECT_EQ(tail, std::string(100, who)) << t;
    texts.insert(t);
  }
  // Letter and number make every text unique, so a repeated slot would shrink the set.
  EXPECT_EQ(texts.size(), 80u);
}
