// The video track of a movie file decoded frame by frame through FFmpeg into planar YUV 4:2:0.
// Single-threaded: one thread at a time drives a decoder.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "platform/sdl/movie_limits.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One picture in planar YUV 4:2:0 (Y, then U and V at half width and height, rounded up), BT.601
// limited range whatever colour space and range the file tags (untagged is taken as BT.601).
struct MovieFrame {
  long long ms = 0;  // presentation time from the movie's start
  int width = 0;
  int height = 0;
  int pitches[3] = {0, 0, 0};
  std::vector<unsigned char> planes[3];
};

// Asks, from another thread, that the decoder's work end early. Reads, probes, seeks and decodes
// check it between packets and frames.
struct MovieStopRequest {
  std::atomic<bool> close{false};   // the movie is closing: nothing more is wanted from the file
  std::atomic<bool> cancel{false};  // the seek or decode under way is no longer wanted
};

class MovieDecoder {
 public:
  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Opens the file's video track (local files of the containers in MovieFormats only) and decodes
  // its first frame into *first. false when the file cannot be read, has no video track, breaks a
  // limit (pictures, streams, time to open), or no frame of it decodes; the log says why.
  bool Open(const std::string& path, MovieFrame* first);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The length given by the file in ms, -1 when it gives none.
  long long DurationMs() const { return durationMs_; }
  // The nominal length of one frame in ms (from the frame rate, 40 when the file gives none).
  long long FrameLengthMs() const { return frameMs_; }
  // Decodes the next frame in presentation order; false at the end of the track, on a read error
  // or when Open failed.
  bool DecodeNext(MovieFrame* frame);
  // Decodes the frame showing at ms: the last one that starts at or before ms, or the first frame
  // of the track when none does (ms beyond the end gives the last frame). Goes back to the key
  // frame before ms and decodes forward; DecodeNext then goes on after it. false when no frame
  // can be decoded; DecodeNext then gives nothing until the next seek.
  // DecodeNext and SeekTo also give false at once when StopRequest asks for it.
  bool SeekTo(long long ms, MovieFrame* frame);
  // Set by the thread that drives the decoder's owner; read while the decoder works.
  MovieStopRequest& StopRequest() { return stop_; }

 private:
  static int Interrupted(void* decoder);
  bool Closing() const;
  bool StopWanted() const;
  bool Refuse(const std::string& reason);
  void StopPlaying(const std::string& reason);
  bool OpenTrack(MovieFrame* first);
  bool ChooseThreads();
  std::string MemoryRefusal(const MoviePictures& pictures) const;
  // Ends the track at a packet that breaks a limit: the decoder is emptied of what it has.
  bool EndWith(const std::string& refusal);
  // Checks the packet read before it is sent; false when it ends the track.
  bool PacketAllowed();
  void DiscardOtherStreams();
  bool ReceiveFrame(AVFrame* frame);
  // Sends the next packet of the track to the decoder and gives what sending gave; 0 at the end
  // or when a stop is wanted.
  int ReadPacket();
  bool SeekBefore(long long ms);
  bool SeekToStart();
  // 1: *frame is the frame showing at ms; 0: the seek landed after ms; -1: nothing decodes.
  int DecodeUpTo(long long ms, bool fromStart, MovieFrame* frame);
  // Takes the first frame decoded as time 0 where the container gives decode times only.
  void SetTimeOrigin(const AVFrame* first);
  long long FrameMs(const AVFrame* frame);
  // Makes scaler_ convert pictures like source into BT.601 limited-range YUV 4:2:0 of the movie's
  // size.
  bool PrepareScaler(const AVFrame* source, int matrix, bool fullRange);
  bool ConvertFrame(const AVFrame* source, MovieFrame* frame);

  MovieStopRequest stop_;
  std::string path_;             // for the log lines
  long long openDeadline_ = 0;   // while Open runs: the steady-clock ms at which it gives up
  std::string failure_;          // the limit that ended the track, for the log
  MoviePictures pictures_;       // what the decoder holds, as the stream last declared it
  int threads_ = 1;              // the decoder's threads, chosen within the memory budget
  bool frameThreaded_ = false;   // each thread decodes a picture of its own
  bool stopLogged_ = false;      // the log says why the track stopped
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* held_ = nullptr;  // a frame decoded ahead by SeekTo, returned by the next DecodeNext
  bool hasHeld_ = false;
  long long heldMs_ = 0;
  SwsContext* scaler_ = nullptr;
  int scalerKey_[5] = {0, 0, -1, 0, 0};  // width, height, format, matrix and range scaler_ converts
  bool open_ = false;  // Open succeeded; otherwise every call gives nothing
  int stream_ = -1;
  int width_ = 0;
  int height_ = 0;
  long long durationMs_ = -1;
  long long frameMs_ = 40;       // nominal frame length, for frames without a time stamp
  long long startTicks_ = 0;     // the track's first time stamp, in its own time base
  bool decodeTimes_ = false;     // the container times packets in decode order only (AVI)
  long long originTicks_ = 0;    // the time stamp that shows at 0 ms
  long long lastMs_ = -1;        // time of the last frame handed out
  bool draining_ = false;        // the demuxer is at its end; the decoder is being emptied
  bool ended_ = false;           // nothing more comes out of the decoder until the next seek
  bool needKeyFrame_ = false;    // after a seek: packets are dropped until a key frame
};
