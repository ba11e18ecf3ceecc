#pragma once
// What every program's main does around its work.
#include <functional>

// Runs body as the program name and answers its exit code. SIGXFSZ is ignored first, so that a write
// beyond the file-size limit fails with "File too large" and takes the writer's error path instead of
// ending the program without a word. A std::exception that escapes body (an allocation the memory
// cannot take, std::bad_alloc, among them) is told on the error output as "name: why" and gives exit
// code 1 instead of an abort. Standard output that could not all be written (a full disk) is told with
// the system's reason and turns an exit code of 0 into 1. What the writer of a user's files tells the
// person (TFileNoticesScope) goes to the error output as "name: text" meanwhile.
int RunProgram(const char* name, const std::function<int()>& body);
