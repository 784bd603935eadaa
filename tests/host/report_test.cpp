// `syncml-host report SESSION --html FILE`: the page is well formed with
// every peer text escaped, shows the datastores as a table and highlights
// failures and conflicts; headless Chromium renders it to a non-blank
// screenshot (skipped with a message where Chromium is not installed).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/history/session_history.h"
#include "core/report/html_report.h"
#include "run_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using syncml::host::test::RunTool;
using syncml::test::ReadFile;

// What a small HTML tokenizer finds: tags must nest and close in order, and
// no text holds a raw '<'. Counts the elements by name and collects the text
// of each element of a class.
struct Page {
    // Cleared at the first fault. Parsing then stops, and the other fields hold only what was seen
    // before it.
    bool wellFormed = true;
    std::string problem;
    // Opening tags by lowercase name, void ones included; closing tags are not counted.
    std::map<std::string, int> elements;
    // One entry per element with that class, holding the text met while it was the innermost open
    // element.
    std::map<std::string, std::vector<std::string>> textOfClass;
};

// Walks the page tag by tag with a stack of open elements and their classes. Attribute values are
// not parsed, so a '>' inside one ends the tag early.
Page ParsePage(const std::string& html) {
    Page page;
    std::vector<std::pair<std::string, std::string>> open;  // name, class
    // These tags are counted but never pushed, so they need no closing tag; "!doctype" matches
    // <!DOCTYPE html> after lowercasing.
    const std::string voids[] = {"meta", "br", "!doctype"};
    std::size_t at = 0;
    auto fail = [&](const std::string& why) {
        page.wellFormed = false;
        page.problem = why + " at byte " + std::to_string(at);
        return page;
    };
    while (at < html.size()) {
        const std::size_t lt = html.find('<', at);
        const std::string text = html.substr(at, lt == std::string::npos ? std::string::npos : lt - at);
        // Text goes only to the innermost open element, and only when it has a class. Text of a
        // classless child is not added to its classed parent.
        if (!open.empty() && !open.back().second.empty()) page.textOfClass[open.back().second].back() += text;
        if (lt == std::string::npos) break;
        const std::size_t gt = html.find('>', lt);
        if (gt == std::string::npos) return fail("a tag that does not end");
        std::string tag = html.substr(lt + 1, gt - lt - 1);
        at = gt + 1;
        if (tag.find('<') != std::string::npos) return fail("'<' inside a tag");
        const bool closing = !tag.empty() && tag[0] == '/';
        // The name runs up to the first space or newline: 'td class="failed"' gives "td", and
        // "/td" gives "td" too.
        std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" \n", closing ? 1 : 0) - (closing ? 1 : 0));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (closing) {
            if (open.empty() || open.back().first != name) return fail("</" + name + "> closes nothing open");
            open.pop_back();
            continue;
        }
        page.elements[name]++;
        if (std::find(std::begin(voids), std::end(voids), name) != std::end(voids)) continue;
        std::string cls;
        if (const std::size_t c = tag.find("class=\""); c != std::string::npos) {
            // Takes the first class attribute's value whole, so class="a b" is keyed as "a b". A
            // new empty text entry starts for this element, so an entry count is an element count.
            cls = tag.substr(c + 7, tag.find('"', c + 7) - c - 7);
            page.textOfClass[cls].emplace_back();
        }
        open.emplace_back(name, cls);
    }
    if (!open.empty()) return fail("<" + open.back().first + "> is never closed");
    return page;
}

// Every text that comes from the peer holds markup, an ampersand, quotes or an apostrophe, so the
// page passes only if each is escaped. The second datastore carries nothing but an error.
syncml::host::SessionRecord HostileRecord() {
    syncml::host::DemoDatastoreResult good, failed;
    good.name = "contacts";
    good.ok = true;
    good.mode = 200;
    good.sentAddedFiles = {"<script>alert(1)</script>.vcf"};
    good.sentAdded = 1;
    good.phoneChangedFiles = {"a&b \"quoted\".vcf"};
    good.removed = {"old.vcf"};
    good.deletedOnPc = 1;
    good.conflicts = {"x.vcf: changed on both sides; the phone's version is x-phone.vcf <img src=x>"};
    failed.name = "calendar";
    failed.error = "the phone refused a command of the PC </table>";
    return syncml::host::MakeSessionRecord("sync", "tcp:127.0.0.1:9 (<b>IMEI</b>)", {good, failed});
}

class Report : public ::testing::Test {
protected:
    // Saves the record to data_ and renders the newest session ("report last") into page_; each
    // test then reads the same file from html_.
    void SetUp() override {
        syncml::host::SessionRecord r = HostileRecord();
        std::string error;
        ASSERT_TRUE(syncml::host::SaveSession(data_, r, error)) << error;
        // Paths are wrapped in single quotes because RunTool hands its arguments to the shell as
        // given.
        const auto result = RunTool(home_.root(), "report last --html '" + page_.string() + "' --data '" +
                                                      data_.string() + "'");
        ASSERT_EQ(result.code, 0) << result.err;
        html_ = ReadFile(page_);
    }

    syncml::test::TempHome home_;
    fs::path data_ = home_.root() / "pc";
    fs::path page_ = home_.root() / "report.html";
    std::string html_;
};

TEST_F(Report, ThePageIsWellFormedAndEscapesEveryPeerText) {
    const Page page = ParsePage(html_);
    ASSERT_TRUE(page.wellFormed) << page.problem << "\n" << html_;
    // Each raw tag in the record must have been escaped, so none of these elements may appear at
    // all.
    EXPECT_EQ(page.elements.count("script"), 0u);
    EXPECT_EQ(page.elements.count("img"), 0u);
    EXPECT_EQ(page.elements.count("b"), 0u);
    EXPECT_EQ(page.elements.count("link"), 0u) << "nothing is loaded from elsewhere";
    EXPECT_EQ(html_.find("src=\""), std::string::npos);
    EXPECT_EQ(html_.find("href="), std::string::npos);
    EXPECT_NE(html_.find("&lt;script&gt;alert(1)&lt;/script&gt;.vcf"), std::string::npos);
    EXPECT_NE(html_.find("a&amp;b &quot;quoted&quot;.vcf"), std::string::npos);
    // The datastores table: a header of two rows, then one row per datastore.
    EXPECT_EQ(page.elements.at("table"), 3);  // the summary, then contacts' two ways (calendar has no item)
    EXPECT_NE(html_.find("<table id=\"datastores\">"), std::string::npos);
    // Failures, refusals and conflicts carry the highlighting classes.
    const auto& failed = page.textOfClass.at("failed");
    // At least two elements carry the class, and the first must hold the calendar's error.
    ASSERT_GE(failed.size(), 2u);
    EXPECT_NE(failed.front().find("calendar: the phone refused a command of the PC &lt;/table&gt;"), std::string::npos);
    ASSERT_EQ(page.textOfClass.count("conflict"), 1u);
    const auto& conflicts = page.textOfClass.at("conflict");
    // The apostrophe is escaped as a numeric reference, the angle brackets as named ones.
    EXPECT_EQ(conflicts.back(), "x.vcf: changed on both sides; the phone&#39;s version is x-phone.vcf &lt;img src=x&gt;");
    EXPECT_EQ(page.textOfClass.at("changed").size(), 1u);
    EXPECT_EQ(page.textOfClass.at("deleted").size(), 1u);
}

// The pixels of an 8-bit RGB or RGBA non-interlaced PNG; empty when it is not one.
std::vector<std::uint8_t> DecodePng(const std::string& png, int& width, int& height, int& channels) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    std::string idat;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence
    // the 12 bytes beyond the data. The CRC is not checked.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto be = [&](std::size_t i) {
            return (std::uint32_t(std::uint8_t(png[i])) << 24) | (std::uint32_t(std::uint8_t(png[i + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(png[i + 2])) << 8) | std::uint8_t(png[i + 3]);
        };
        const std::uint32_t length = be(at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) return {};
        if (type == "IHDR") {
            width = static_cast<int>(be(at + 8));
            height = static_cast<int>(be(at + 12));
            // Within IHDR's data, byte 8 is the bit depth, byte 9 the colour type and byte 12
            // interlacing; only depth 8 without interlacing is decoded.
            if (png[at + 16] != 8 || png[at + 20] != 0) return {};
            // Colour type 6 is RGBA and type 2 is RGB; any other type gives 0 and an empty result.
            channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : 0;
            if (channels == 0) return {};
        }
        if (type == "IDAT") idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // Every row is preceded by a filter byte. A 900 by 700 RGBA shot has a stride of 3600 and
    // inflates to 3601 × 700 = 2,520,700 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
        size != raw.size())
        return {};
    std::vector<std::uint8_t> pixels(stride * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &pixels[y * stride];
        const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the byte one pixel to the left, b the one above and c the one above-left, each
            // 0 outside the image. Only bytes already decoded are used.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Paeth picks the neighbour closest to a + b − c, with ties going to a, then b. For
            // a=10, b=20, c=15, p=15 and the distances are 5, 5 and 0, so c.
            const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            const int add = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth : 0;
            // Filter 0 and unknown types add nothing; the sum wraps modulo 256.
            row[i] = static_cast<std::uint8_t>(in[i] + add);
        }
    }
    return pixels;
}

std::string Chromium() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (fs::exists(path)) return path;
    }
    return "";
}

TEST_F(Report, HeadlessChromiumRendersThePage) {
    const std::string chromium = Chromium();
    if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium); the page is not rendered";
    const fs::path shot = home_.root() / "report.png";
    // A fresh profile folder under the temporary home keeps the run apart from any user profile;
    // the window size fixes the dimensions checked below.
    const std::string command = "'" + chromium + "' --headless --no-sandbox --disable-gpu --hide-scrollbars "
                                "--user-data-dir='" + (home_.root() / "chromium").string() +
                                "' --window-size=900,700 --screenshot='" + shot.string() + "' 'file://" +
                                page_.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int width = 0, height = 0, channels = 0;
    const auto pixels = DecodePng(ReadFile(shot), width, height, channels);
    ASSERT_FALSE(pixels.empty()) << "no PNG screenshot";
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 700);
    // Text, table lines and the highlighted cells: far from a blank page.
    std::size_t dark = 0, tinted = 0;
    // Steps one pixel at a time and reads its first three bytes, so alpha is ignored.
    for (std::size_t i = 0; i + 2 < pixels.size(); i += channels) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (r + g + b < 200) ++dark;
        if (r > 240 && g < 230 && b < 230) ++tinted;  // the failure's red background
    }
    // Over 500 of each among 900 × 700 = 630,000 pixels: a blank or untinted page fails.
    EXPECT_GT(dark, 500u);
    EXPECT_GT(tinted, 500u);
}

}  // namespace
