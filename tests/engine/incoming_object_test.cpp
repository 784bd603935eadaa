// The chunk rule: sequences of the phone's items (chunks of one object, whole
// items, other items cutting in, the package ending) and what the rule makes
// of each: buffered, whole, refused for its Size, refused at the package end;
// the object handed on and the unfinished objects dropped.
#include "engine/incoming_object.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using syncml::engine::AnnouncedSize;
using syncml::engine::IncomingObject;
using Step = IncomingObject::Step;

struct Piece {
    bool add;
    const char* uid;
    std::string bytes;  // as the parser gives them: with the terminating zero
    bool more;
    long long size;  // -1: no Size
    Step expected;
    bool finalMessage = false;  // the piece is in the message that ends the package
};

// A parsed value: the text and the zero byte that ends it.
std::string V(const std::string& text) {
    return text + std::string(1, '\0');
}

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string object;  // the object handed on at the last kWhole ("" when none)
    int dropped;
    bool openAtEnd = false;
};

const Case kCases[] = {
    {"InOrderWithRightSize",
     {{true, "a", V("abc"), true, 8, Step::kBuffered},
      {true, "a", V("de"), true, -1, Step::kBuffered},
      {true, "a", V("fgh"), false, -1, Step::kWhole}},
     "abcdefgh",
     0},
    {"SizeTooSmall",
     {{true, "a", V("abc"), true, 5, Step::kBuffered}, {true, "a", V("def"), false, -1, Step::kSizeMismatch}},
     "",
     0},
    {"SizeTooLarge",
     {{false, "r", V("abc"), true, 7, Step::kBuffered}, {false, "r", V("def"), false, -1, Step::kSizeMismatch}},
     "",
     0},
    {"SizeZeroWithBytes",
     {{true, "a", V("x"), true, 0, Step::kBuffered}, {true, "a", V("y"), false, -1, Step::kSizeMismatch}},
     "",
     0},
    {"WithoutSizeTakenAsItArrives",
     {{false, "r", V("abc"), true, -1, Step::kBuffered}, {false, "r", V("def"), false, -1, Step::kWhole}},
     "abcdef",
     0},
    {"OnlyTheFirstChunksSizeCounts",
     {{true, "a", V("abc"), true, 6, Step::kBuffered}, {true, "a", V("def"), false, 3, Step::kWhole}},
     "abcdef",
     0},
    {"ValueWithoutTerminatorKeepsAllItsBytes",
     {{true, "a", "ab", true, 4, Step::kBuffered}, {true, "a", "cd", false, -1, Step::kWhole}},
     "abcd",
     0},
    {"EmptyChunksAddNothing",
     {{true, "a", V("ab"), true, 2, Step::kBuffered},
      {true, "a", "", true, -1, Step::kBuffered},
      {true, "a", V(""), false, -1, Step::kWhole}},
     "ab",
     0},
    {"WholeItemIsNotCheckedAgainstItsSize", {{true, "w", V("abc"), false, 99, Step::kSingle}}, "", 0},
    {"AnotherItemCutsIn",
     {{true, "a", V("abc"), true, 6, Step::kBuffered},
      {true, "b", V("whole"), false, -1, Step::kSingle},
      {true, "a", V("def"), false, -1, Step::kSingle}},
     "",
     1},
    {"AReplaceOfTheSameUidCutsIntoAnAdd",
     {{true, "a", V("abc"), true, -1, Step::kBuffered}, {false, "a", V("def"), false, -1, Step::kSingle}},
     "",
     1},
    {"AnotherChunkedItemCutsIn",
     {{true, "a", V("abc"), true, 6, Step::kBuffered},
      {true, "b", V("12"), true, 4, Step::kBuffered},
      {true, "b", V("34"), false, -1, Step::kWhole}},
     "1234",
     1},
    {"PackageEndsAfterAFirstChunk", {{true, "a", V("abc"), true, 6, Step::kIncomplete, true}}, "", 1},
    {"PackageEndsInsideAnObject",
     {{true, "a", V("abc"), true, 9, Step::kBuffered}, {true, "a", V("def"), true, -1, Step::kIncomplete, true}},
     "",
     1},
    {"LastChunkInTheLastMessageIsWhole",
     {{false, "r", V("abc"), true, 6, Step::kBuffered}, {false, "r", V("def"), false, -1, Step::kWhole, true}},
     "abcdef",
     0},
    {"ObjectStillOpenBetweenMessages", {{true, "a", V("abc"), true, 6, Step::kBuffered}}, "", 0, true},
    {"MismatchDoesNotSpillIntoTheNextObject",
     {{true, "a", V("abcdef"), true, 2, Step::kBuffered},
      {true, "a", V("g"), false, -1, Step::kSizeMismatch},
      {true, "a", V("x"), true, 2, Step::kBuffered},
      {true, "a", V("y"), false, -1, Step::kWhole}},
     "xy",
     0},
};

class ChunkRule : public ::testing::TestWithParam<Case> {};

TEST_P(ChunkRule, TakesTheSequence) {
    const Case& c = GetParam();
    IncomingObject incoming;
    std::string handed;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const Piece& p = c.pieces[i];
        incoming.PackageEnds(p.finalMessage);
        const Step step = incoming.Take(p.add, p.uid, p.bytes, p.more, p.size, nullptr);
        EXPECT_EQ(static_cast<int>(step), static_cast<int>(p.expected)) << "piece " << i;
        if (step == Step::kWhole) {
            ASSERT_GE(incoming.Length(), 1);
            EXPECT_EQ(incoming.Data()[incoming.Length() - 1], '\0');  // as the store takes a parsed value
            handed.assign(incoming.Data(), static_cast<std::size_t>(incoming.Length() - 1));
        }
    }
    EXPECT_EQ(handed, c.object);
    EXPECT_EQ(incoming.InProgress(), c.openAtEnd);
    EXPECT_EQ(incoming.Dropped(), c.dropped);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ChunkRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ChunkRuleSession, ParentOfTheFirstChunkAndEndOfSession) {
    IncomingObject incoming;
    incoming.Take(true, "a", V("ab"), true, 4, "folder");
    EXPECT_EQ(incoming.Take(true, "a", V("cd"), false, -1, "other"), Step::kWhole);
    EXPECT_STREQ(incoming.Parent(), "folder");
    incoming.Take(true, "b", V("ab"), true, -1, nullptr);
    EXPECT_EQ(incoming.Parent(), nullptr);
    EXPECT_TRUE(incoming.Abandon());   // the package or session ended inside "b"
    EXPECT_FALSE(incoming.Abandon());  // nothing left to drop
    EXPECT_EQ(incoming.Dropped(), 1);
    incoming.Take(true, "c", V("ab"), true, -1, nullptr);
    incoming.Reset();
    EXPECT_FALSE(incoming.InProgress());
    EXPECT_EQ(incoming.Dropped(), 0);
    // After a reset a chunk of "c" starts a new object.
    EXPECT_EQ(incoming.Take(true, "c", V("zz"), false, -1, nullptr), Step::kSingle);
}

TEST(ChunkRuleSize, ReadFromTheItemOrItsCommand) {
    struct SizeCase {
        const char* itemSize;     // null: no Size on the item
        const char* commandSize;  // null: no Size on the command
        long long expected;
    };
    const SizeCase cases[] = {
        {"120", nullptr, 120}, {nullptr, "77", 77},
        {"5", "9", 5},         {nullptr, nullptr, -1},
        {" 42 ", nullptr, 42}, {"\n\t17\r\n", nullptr, 17},
        {"12a", nullptr, -1},  {"-3", nullptr, -1},
        {"", "8", 8},          {"99999999999999999999999", nullptr, -1},
    };
    for (const SizeCase& c : cases) {
        CSyncMLEmtItem item;
        if (c.itemSize != nullptr) item.CreateMeta()->AddMetInf("Size", c.itemSize);
        CSyncMLEmtMeta command;
        if (c.commandSize != nullptr) command.AddMetInf("Size", c.commandSize);
        EXPECT_EQ(AnnouncedSize(item, &command), c.expected)
            << (c.itemSize ? c.itemSize : "-") << " / " << (c.commandSize ? c.commandSize : "-");
    }
}

}  // namespace
