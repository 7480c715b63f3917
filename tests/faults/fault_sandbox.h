#pragma once
// Ways to damage a sandbox's media and player files before the game starts.
#include <string>

#include "support/sandbox.h"

// Turns a linked media folder (Data/<name>) into a real folder whose files
// are linked one by one, so that single files can be removed or replaced.
void UnlinkFolder(const Sandbox& sandbox, const std::string& folder);
// Removes one media file (its folder is unlinked first when needed).
void RemoveMediaFile(const Sandbox& sandbox, const std::string& relative);
// Replaces one media file with the given bytes.
void ReplaceMediaFile(const Sandbox& sandbox, const std::string& relative, const std::string& bytes);
// Bytes that are no valid file of any kind the game reads.
std::string GarbageBytes();
