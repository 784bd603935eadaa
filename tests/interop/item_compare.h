// Comparing the items of the client's folder with the PC's folder by content,
// after normalising what the client legitimately rewrites when it stores or
// sends an item (property order, line folding, its own properties and empty
// ones, parameter spelling, line ends).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace syncml::interop {

enum class ItemKind { Contact, Event, Note };

// The canonical form of one item: for vCard/iCalendar text the sorted set of
// its meaningful property lines; for a note its text without trailing blanks.
std::string Normalise(ItemKind kind, const std::string& text);

// Every item file of a folder (not hidden, not a folder), normalised, with
// its count: a count above one is a duplicate.
std::map<std::string, int> FolderItems(ItemKind kind, const std::filesystem::path& folder);

// Empty when both folders hold the same items, each once; else a description
// of the first differences.
std::string CompareFolders(ItemKind kind, const std::filesystem::path& phone, const std::filesystem::path& pc);

}  // namespace syncml::interop
