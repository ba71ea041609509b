// Limits on the codebooks of an Ogg Vorbis file, checked before libvorbis unpacks or builds them.
// Internal to platform/sdl (the Vorbis decoder and its tests); no codec types.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Entries of one codebook. libvorbis builds a book's decode table on the stack of the thread that
// first decodes (12 bytes an entry, 768 KB here); libvorbis's own books hold 6561 at most.
constexpr std::int64_t MaxVorbisBookEntries = 65536;
// Cells of the codebooks of one setup header: each book counts its entries, plus entries times
// dimensions and its lookup values when it has a value table; the decode tables libvorbis builds
// for a link take about 10 bytes a cell (10 MB at the limit).
// libvorbis's own setups take 10^4 to 9 * 10^4 (six channels).
constexpr std::int64_t MaxVorbisSetupCells = std::int64_t{1} << 20;
// Entries and lookup values of all the setup headers of a file (every link of a chained file):
// libvorbis keeps them while the file is open, 1 byte an entry and 8 a value. Its own setups take
// 3 * 10^3 to 2 * 10^4 each.
constexpr std::int64_t MaxVorbisFileCells = std::int64_t{1} << 24;

// Empty when the codebooks of a whole setup header packet keep within MaxVorbisBookEntries,
// MaxVorbisSetupCells and the file's cells left in *fileCellsLeft (which their entries and values
// are taken from); else why the packet is refused. A packet that breaks off inside its codebooks
// is refused as well: libvorbis would refuse it too.
std::string CheckVorbisSetup(const unsigned char* packet, long bytes, std::int64_t* fileCellsLeft);

// Reads the file from its current position to the end and checks the setup header of each link's
// Vorbis stream as CheckVorbisSetup does, the links sharing MaxVorbisFileCells; empty, or why the
// file is refused. libvorbisfile reads every link's setup header at open and leaks those it read
// when a later one fails, so a file that runs over is refused before it opens.
std::string CheckVorbisLinks(std::FILE* file);

// Watches the setup headers libvorbisfile reads on this thread between these two calls (one file's
// open): they share MaxVorbisFileCells, and the first refused one fails the open. EndVorbisOpen
// gives why, or empty when none was refused.
void BeginVorbisOpen();
std::string EndVorbisOpen();
