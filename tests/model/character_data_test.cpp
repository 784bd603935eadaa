// Tests of the CDATA split and join: every data written as sections reads back as itself.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/character_data.h"
#include "model/text_value.h"

namespace {

using namespace std::string_literals;
using syncml::model::AppendCData;
using syncml::model::CDataSize;
using syncml::model::TextValue;

// Data written by AppendCData and read back as an item's Data content gives the same bytes,
// and CDataSize foretells the written size: for every short string over the bytes that make
// the markers, and for long random ones.
TEST(CharacterData, WrittenSectionsReadBackAsTheData) {
    const std::string alphabet = "]>[<!CDAT&x\0"s;
    std::vector<std::string> datas{""};
    for (std::size_t length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& d : datas) {
            if (d.size() + 1 != length) continue;
            for (char c : alphabet) longer.push_back(d + c);
        }
        datas.insert(datas.end(), longer.begin(), longer.end());
    }
    std::mt19937 random(17);
    for (int i = 0; i < 200; ++i) {
        std::string d(random() % 300, ' ');
        for (char& c : d) c = "]]]>>x<&"[random() % 8];
        datas.push_back(d);
    }
    for (const std::string& data : datas) {
        std::string written;
        AppendCData(written, data);
        EXPECT_EQ(written.size(), CDataSize(data)) << data;
        std::string storage;
        std::string_view value;
        ASSERT_TRUE(TextValue(written, storage, value).ok()) << written;
        EXPECT_EQ(value, data) << written;
    }
}

}  // namespace
