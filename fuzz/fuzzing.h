#pragma once
// What the harnesses share. A harness hands its input to one reader of outside input; the reader
// may refuse it with an Exception that says why, and must do nothing else: no crash, no read out of
// bounds, no hang, no huge allocation, no other kind of exception. FuzzCheck stops the run where a
// reader breaks a promise the sanitizers cannot see (a round trip that changes the data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Exception;

[[noreturn]] void FuzzFail(std::string_view what);
inline void FuzzCheck(bool ok, std::string_view what) {
    if (!ok) FuzzFail(what);
}
// A refusal must explain itself.
void FuzzRefused(const Exception& e);

std::string FuzzText(const uint8_t* data, size_t size);
// The input cut at each zero byte (the last piece runs to the end), at most Count pieces; missing
// pieces are empty.
std::vector<std::string> FuzzPieces(const uint8_t* data, size_t size, size_t count);

// A folder of this process's own (removed at exit), and a file in it holding the given bytes.
const std::string& FuzzFolder();
std::string FuzzWriteFile(const std::string& name, std::string_view bytes);
