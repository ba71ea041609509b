// Text files, folder listing and the program's folder. Same on every backend.
#pragma once
#include <string>
#include <vector>

// Longest line ReadTextLine returns, in bytes, without its terminating zero.
constexpr int TextLineMax = 255;

// Opens a text file by path (relative to the working directory); 0 when it cannot be opened.
int OpenTextFile(const std::string& path);
// 1 at the end of the file, 0 before it, -1 for a handle that is not an open file.
int TextFileAtEnd(int file);
// Reads the next line into buffer (256 bytes) as UTF-8, zero-terminated; at most 255 bytes.
// A line ends at CR LF, at a bare LF (a CR right before it is dropped), at a zero byte or at
// the end of the file; a bare CR stays in the line. The rest of a longer line comes with the
// next read, and a character that does not fit whole is left for it. Encoding is taken from a
// UTF-8/UTF-16 byte-order mark, else UTF-8 when the file is valid UTF-8, else Shift-JIS (CP932).
// Returns 0, or -1 (buffer set to "") for a handle that is not an open file.
int ReadTextLine(int file, char* buffer);
// Closes the file; a handle that did not open (0, unknown, already closed) does nothing.
void CloseTextFile(int file);

// Lists the entries matching "folder/*.ext" (the extension in any letter case; sub-folders too),
// names without the folder, in case-insensitive name order. Empty when the folder is missing.
std::vector<std::string> ListFolder(const std::string& wildcard);

// Full path of the running program file (backend: the real /proc/self/exe, or the test's value).
std::string GetProgramFilePath();
// Makes path the working directory; 0 on success, -1 when it cannot be changed (the old one stays).
int SetCurrentFolder(const std::string& path);
