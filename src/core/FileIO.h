#pragma once
// Whole-file reading and writing. Paths are UTF-8 text. A file is replaced only once its new
// content is complete: the bytes go to a file beside the target, which is then renamed over it,
// so a failed or interrupted write never costs the user the previous file.
#include <string>
#include <string_view>

namespace kelvra {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Reads every byte of the file. On failure `error` holds a German description.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Writes `bytes` as the whole new content of `path`, replacing a file of that name (also a
// read-only one). On failure the previous file is untouched and `error` says why.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace kelvra
