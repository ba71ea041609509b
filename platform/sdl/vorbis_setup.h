// Limits on the setup headers of an Ogg Vorbis file (its codebooks, what libvorbis keeps of each
// link, and the decoding work a second of it takes), checked before libvorbis unpacks them.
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
// Samples a second (channels x rate) a file may ask for: decoding costs about 10 ns a sample
// whatever the packets hold (every channel goes through the inverse transform), so this is about
// 1.5 % of a core. 7.1 at 192 kHz, or 32 channels at 48 kHz.
constexpr std::int64_t MaxVorbisSamplesPerSecond = std::int64_t{8} * 192000;
// Floor 0 draws its curve with `order` steps a sample of each channel (about 1 ns a step), from a
// few bits a packet: channels x rate x order a second, at most that of stereo at 48 kHz with the
// largest order (2.5 % of a core). libvorbis has written floor 0 only before its 1.0.
constexpr std::int64_t MaxVorbisFloor0StepsPerSecond = std::int64_t{2} * 48000 * 255;
// Bytes libvorbis keeps for the setups of all the links of a file while it is open (libvorbisfile
// unpacks every link's at open): per link its info, floors, residues, mappings, modes and
// codebooks as libvorbis 1.3 allocates them, and the residues' decode maps built for the link that
// plays. A link of libvorbis's own encoder takes about 45 KB (some 370 links fit); the format
// allows about 500 KB. libvorbisfile loses what it read of the links when an open fails part way,
// so this bounds that loss too.
constexpr std::int64_t MaxVorbisFileSetupBytes = std::int64_t{16} << 20;

// What a file's setup headers may still take; each header checked takes its share.
struct VorbisFileBudget {
  std::int64_t bytesLeft = MaxVorbisFileSetupBytes;
};

// Empty when a whole setup header packet of a stream of `channels` at `rate` keeps within the
// limits above and *budget (which it is then taken from); else why the packet is refused. A packet
// that breaks off inside its codebooks is refused as well: libvorbis would refuse it too.
std::string CheckVorbisSetup(const unsigned char* packet, long bytes, int channels, long rate,
                             VorbisFileBudget* budget);

// Reads the file from its current position to the end and checks the setup header of each link's
// Vorbis stream as CheckVorbisSetup does, the links sharing one VorbisFileBudget; empty, or why the
// file is refused. libvorbisfile reads every link's setup header at open and leaks those it read
// when a later one fails, so a file that runs over is refused before it opens.
std::string CheckVorbisLinks(std::FILE* file);

// Watches the setup headers libvorbisfile reads on this thread between these two calls (one file's
// open): they share one VorbisFileBudget, and the first refused one fails the open. EndVorbisOpen
// gives why, or empty when none was refused.
void BeginVorbisOpen();
std::string EndVorbisOpen();

// Why the check above may not see the header packets libvorbisfile reads, given where the process
// resolves vorbis_synthesis_headerin (`resolved`) and the library function found past ours
// (`library`); empty when both are as they should be.
std::string VorbisHookFault(const void* resolved, const void* library);
// VorbisHookFault of this process, logged once ("Sound: ..."); the fault, or empty.
std::string CheckVorbisHookOnce();
// Where CheckVorbisHookOnce looks symbols up (dlsym outside tests); a test may swap it and call
// ResetVorbisHookCheck to have the check run again.
using VorbisSymbolLookup = void* (*)(void* handle, const char* name);
extern VorbisSymbolLookup VorbisLookupSymbol;
void ResetVorbisHookCheck();
