// What a movie may cost: the video codecs played, the kind of each MJPEG picture, and the memory of
// the decoder's pictures and the frame queue within one budget, from which the decoder's threads
// are chosen. Read from the packets before the decoder sees them.
#pragma once
#include <string>

struct AVCodecParameters;
struct AVPacket;

// The memory a movie's pictures may take: the decoder's and the frame queue's together.
constexpr long long MovieMemoryBudget = 512LL * 1024 * 1024;
// Frame threads at most: more only add seek latency.
constexpr int MaxMovieDecoderThreads = 4;
// The drawing thread waits this long for an open (probe and first frame), then gives the movie up.
constexpr long long MovieOpenLimitMs = 5000;
// An open still at work after this long stops itself, whether or not anyone still waits for it: a
// large legal movie on a slow machine may take longer than the drawing thread waits.
constexpr long long MovieOpenWorkLimitMs = 30000;
// The log's reason for an open that took longer than limitMs.
std::string MovieOpenTooLong(long long limitMs);
// A closed movie's worker is waited for this long, then left to end on its own.
constexpr long long MovieCloseWaitMs = 250;

// The decoder names FFmpeg's probe may open: the played codecs but H.264, whose probe decodes
// seven pictures before anything here has seen its references; its sequence parameter sets are
// read from the extradata instead (TrackPictures). MJPEG's probe reads frame headers only.
extern const char* const MovieProbeDecoders;

// Why a video track of this codec is not played in this container (FFmpeg's demuxer name); ""
// when it is.
std::string MovieCodecRefusal(const AVCodecParameters* parameters, const char* container);

// The pictures a decoder holds.
struct MoviePictures {
  long long width = 0;
  long long height = 0;
  long long frameBytes = 0;  // one decoded picture with the decoder's tables for it
  int kept = 0;              // pictures kept besides those being decoded: references, reordering
};

// The pictures of a track as its parameters tell before anything is decoded: the size, the pixel
// format or else the codec's largest, the references the codec may keep (for H.264, those its
// sequence parameter set in the extradata declares). An MJPEG track of unknown pixel format counts
// nothing until its first picture's header.
MoviePictures TrackPictures(const AVCodecParameters* parameters);
// The same with the size and pixel format of a decoded picture.
MoviePictures DecodedPictures(const AVCodecParameters* parameters, const MoviePictures& track,
                              long long width, long long height, int pixelFormat);

// Frames decoded ahead of the clock for pictures shown at width x height.
int MovieQueueLength(long long width, long long height);
// The bytes a movie takes with `threads` decoder threads: its decoder's pictures (kept, one per
// thread, one in the player's hands) and the frames of the queue, the one being filled and the one
// shown, at the size shown.
long long MovieMemoryBytes(const MoviePictures& pictures, int threads, long long shownWidth,
                           long long shownHeight);
// The most decoder threads, up to `most`, within the budget; 0 when not even one fits.
int MovieThreadsWithin(const MoviePictures& pictures, int most, long long shownWidth,
                       long long shownHeight);
// Why these pictures break the budget with `threads`; "" when they keep to it.
std::string MovieMemoryRefusal(const MoviePictures& pictures, int threads, long long shownWidth,
                               long long shownHeight);

// Checks one packet of the track before it is decoded. An MJPEG picture must be baseline (or
// extended sequential) Huffman with a few scans; an H.264 sequence parameter set or a JPEG frame
// header found in it replaces *pictures' size, format and references. "" when the packet may be
// decoded, else why not.
std::string MoviePacketRefusal(const AVCodecParameters* parameters, const AVPacket* packet,
                               MoviePictures* pictures);
