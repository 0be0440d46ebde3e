#pragma once
// A folder's entries as one listing gives them: each name with its kind, without a
// further call per entry. Only a link, or an entry on a file system whose listing leaves
// the kind open, costs a look at what it is. Walks over large trees (the aircraft scan
// passes a million texture files) use it where a path object made for every entry would
// cost more than the listing itself.

#include <functional>
#include <string>
#include <string_view>

enum class EntryKind { File, Folder, LinkToFolder, Other };

// Calls `each` with every entry of `folder` but "." and "..", in the listing's order; a
// link is LinkToFolder when it leads to a folder, File when it leads to a file, Other
// when it leads nowhere. False when the folder cannot be listed.
bool ListFolder(const std::string& folder, const std::function<void(std::string_view name, EntryKind kind)>& each);
