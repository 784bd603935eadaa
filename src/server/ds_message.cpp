// Reading and composing the messages of a session with several datastores.
#include "server/ds_message.h"

#include <algorithm>
#include <cstdlib>

#include "model/scanner.h"
#include "syncml/elements.h"

namespace syncml::server {
namespace {

using model::ChildElement;
using model::ChildScanner;
using model::LocalName;
using model::ScanMode;

// The first child of content named `name`; false when there is none.
bool Child(std::string_view content, std::string_view name, ChildElement& out) {
    // Scans only the children of content, in order, and stops at the first whose local name
    // matches, so a namespace prefix on the tag makes no difference.
    ChildScanner scan(content, ScanMode::kTolerant);
    while (scan.Next(out)) {
        if (LocalName(out.tag) == name) return true;
    }
    return false;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && model::IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && model::IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The trimmed text of the child `name` of content ("" when absent).
std::string_view LeafOf(std::string_view content, std::string_view name) {
    ChildElement child;
    // A missing child and a child with only whitespace both give an empty view.
    return Child(content, name, child) ? Trimmed(child.content) : std::string_view();
}

int Number(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Reads leading digits only: "12a" gives 12, and "" or "x" gives 0. Once value passes
        // 214748363, the next digit is dropped; the largest value built is 214748363*10+9 =
        // 2147483639, which still fits in an int.
        if (value > 214748363) return value;  // clamped: no overflow on absurd text
        value = value * 10 + (c - '0');
    }
    return value;
}

// The LocURI of the child `which` (Target or Source) of content.
std::string LocationOf(std::string_view content, std::string_view which) {
    ChildElement location;
    // A missing Target or Source, or one without a LocURI, gives an empty string.
    if (!Child(content, which, location)) return {};
    return std::string(LeafOf(location.content, "LocURI"));
}

MessageCommand ReadCommand(const ChildElement& element) {
    MessageCommand cmd;
    cmd.text = element.whole;
    cmd.name = std::string(LocalName(element.tag));
    cmd.cmdID = Number(LeafOf(element.content, "CmdID"));
    // cmdRef keeps its -1 for every command but a Status. An Alert takes its target and source
    // from its first Item only.
    if (cmd.name == "Status") {
        cmd.cmdRef = Number(LeafOf(element.content, "CmdRef"));
        cmd.msgRef = Number(LeafOf(element.content, "MsgRef"));
    } else if (cmd.name == "Alert") {
        cmd.alertCode = Number(LeafOf(element.content, "Data"));
        ChildElement item;
        if (Child(element.content, "Item", item)) {
            cmd.target = LocationOf(item.content, "Target");
            cmd.source = LocationOf(item.content, "Source");
        }
    } else if (cmd.name == "Sync" || cmd.name == "Map") {
        cmd.target = LocationOf(element.content, "Target");
        cmd.source = LocationOf(element.content, "Source");
    }
    return cmd;
}

}  // namespace

bool ReadMessage(std::string_view xml, MessageParts& out) {
    // Reset first, so every false return below leaves out empty.
    out = MessageParts();
    ChildScanner top(xml, ScanMode::kTolerant);
    ChildElement root;
    // The root must be the first top-level element and be named SyncML.
    if (!top.Next(root) || LocalName(root.tag) != "SyncML") return false;
    ChildElement header, body;
    bool haveHeader = false, haveBody = false;
    ChildScanner parts(root.content, ScanMode::kTolerant);
    for (ChildElement part; parts.Next(part);) {
        const std::string_view name = LocalName(part.tag);
        // When there are several, the last SyncHdr and the last SyncBody are the ones used.
        if (name == "SyncHdr") header = part, haveHeader = true;
        if (name == "SyncBody") body = part, haveBody = true;
    }
    // A self-closing body has no content whose position can split head from tail.
    if (!haveHeader || !haveBody || body.selfClosing) return false;

    out.msgID = Number(LeafOf(header.content, "MsgID"));
    ChildElement meta;
    if (Child(header.content, "Meta", meta)) out.maxMsgSize = Number(LeafOf(meta.content, "MaxMsgSize"));
    // body.content points into xml, so the pointer difference is its offset. head then ends at the
    // end of the SyncBody start tag, and tail starts at its end tag.
    const std::size_t bodyStart = static_cast<std::size_t>(body.content.data() - xml.data());
    out.head = xml.substr(0, bodyStart);
    out.tail = xml.substr(bodyStart + body.content.size());

    ChildScanner commands(body.content, ScanMode::kTolerant);
    for (ChildElement element; commands.Next(element);) {
        // Final is kept as a flag rather than a command, so Compose can write it once after
        // whatever commands it is given.
        if (LocalName(element.tag) == "Final") {
            out.final = true;
            continue;
        }
        out.commands.push_back(ReadCommand(element));
    }
    return true;
}

std::string Compose(const MessageParts& msg, const std::vector<const MessageCommand*>& commands) {
    // The extra 8 is the length of "<Final/>".
    std::size_t size = msg.head.size() + msg.tail.size() + 8;
    for (const MessageCommand* cmd : commands) size += cmd->text.size();
    std::string text;
    text.reserve(size);
    text.append(msg.head);
    for (const MessageCommand* cmd : commands) text.append(cmd->text);
    if (msg.final) text.append("<Final/>");
    text.append(msg.tail);
    return text;
}

bool StatusesOnly(const MessageParts& msg) {
    // all_of is true on an empty list, so a message with no commands counts as asking nothing.
    return std::all_of(msg.commands.begin(), msg.commands.end(),
                       [](const MessageCommand& cmd) { return cmd.name == "Status"; });
}

std::string DevInfOf(const MessageParts& msg) {
    for (const MessageCommand& cmd : msg.commands) {
        // Only a Put or Results is searched. The prefix test rfind(..., 0) == 0 matches any Source
        // starting with ./devinf, and the first matching Item's Data content is returned
        // untrimmed.
        if (cmd.name != "Put" && cmd.name != "Results") continue;
        ChildScanner items(cmd.text, ScanMode::kTolerant);
        ChildElement whole;
        // The first element of cmd.text is the command itself; its children are the candidate
        // Items.
        if (!items.Next(whole)) continue;
        ChildScanner children(whole.content, ScanMode::kTolerant);
        for (ChildElement item; children.Next(item);) {
            if (LocalName(item.tag) != "Item" || LocationOf(item.content, "Source").rfind("./devinf", 0) != 0) continue;
            ChildElement data;
            if (Child(item.content, "Data", data)) return std::string(data.content);
        }
    }
    return {};
}

bool NoChanges(const MessageParts& msg) {
    return std::all_of(msg.commands.begin(), msg.commands.end(), [](const MessageCommand& cmd) {
        // A Sync counts as changeless when its text holds no "<Item" at all. A message with no
        // commands also passes.
        return cmd.name == "Status" || (cmd.name == "Sync" && cmd.text.find("<Item") == std::string_view::npos);
    });
}

std::string StatusText(int cmdID, int msgRef, const MessageCommand& cmd, int code) {
    CSyncMLEmtStatus status;
    status.SetCmdID(cmdID);
    status.SetMsgRef(msgRef);
    status.SetCmdRef(cmd.cmdID);
    status.SetCmd(cmd.name.c_str());
    // TargetRef and SourceRef are set only when the answered command named them.
    if (!cmd.target.empty()) status.SetTargetRef(cmd.target.c_str());
    if (!cmd.source.empty()) status.SetSourceRef(cmd.source.c_str());
    status.SetData(code);
    int n = 0;
    const char* xml = status.MakeXML(n);
    // The last of MakeXML's n bytes is left out of the text. A null result or an n of 0 or less
    // gives an empty string.
    return xml != nullptr && n > 0 ? std::string(xml, static_cast<std::size_t>(n - 1)) : std::string();
}

}  // namespace syncml::server
