#pragma once
// Deleting the user's files: into the trash, after a question (no system asks on its own here).
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra {

class Reporter;
class Trash;

// Moves the first `count` of `files` to the trash after asking the user. 0 when all went, 1 when
// the user declined, 2 when a file could not be moved (it stays where it was, and the user is
// told which).
int SafeDeleteFiles(const std::vector<std::string>& files, int16_t count, Reporter& reporter, Trash& trash);

}  // namespace kelvra
