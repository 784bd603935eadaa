#include "syncml/status_wait.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusWait, AddRefusesTheSameMessageAndCommandIds) {
    CSyncMLStatusWait wait;
    EXPECT_TRUE(wait.Add(1, 0, "SyncHdr"));
    EXPECT_FALSE(wait.Add(1, 0, "Alert", 500));  // same ids, other name: the first record stays
    EXPECT_TRUE(wait.Add(2, 0, "SyncHdr"));
    EXPECT_TRUE(wait.Add(1, 1, "Alert"));
    EXPECT_EQ(wait.GetCount(), 3);
    EXPECT_TRUE(wait.Check(1, 0, "SyncHdr", 200));  // the kept record expects 200
    EXPECT_EQ(wait.GetCount(), 2);
}

TEST(StatusWait, CheckMatchesIdsAndExactNameThenRemoves) {
    struct Case { int msg; int cmd; const char* name; int status; bool result; int left; };
    const Case cases[] = {
        {1, 3, "Add", 201, true, 1},      // expected code
        {1, 3, "Add", 200, false, 1},     // another code fails and still removes
        {1, 3, "add", 500, true, 2},      // the name is compared case-sensitively: no record
        {2, 3, "Add", 500, true, 2},      // other message id: no record
        {1, 4, "Add", 500, true, 2},      // other command id: no record
    };
    for (const auto& c : cases) {
        CSyncMLStatusWait wait;
        wait.Add(1, 2, "Replace");
        wait.Add(1, 3, "Add", 201);
        EXPECT_EQ(wait.Check(c.msg, c.cmd, c.name, c.status), c.result) << c.name << " " << c.status;
        EXPECT_EQ(wait.GetCount(), c.left) << c.name << " " << c.status;
    }
}

TEST(StatusWait, ARecordIsConsumedOnceAndItsIdsCanBeReused) {
    CSyncMLStatusWait wait;
    wait.Add(3, 5, "Add", 213);
    EXPECT_FALSE(wait.Check(3, 5, "Add", 201));
    EXPECT_TRUE(wait.Check(3, 5, "Add", 201));  // already consumed: nothing to match
    EXPECT_TRUE(wait.Add(3, 5, "Add", 201));
    EXPECT_TRUE(wait.Check(3, 5, "Add", 201));
    EXPECT_EQ(wait.GetCount(), 0);
}

}  // namespace
