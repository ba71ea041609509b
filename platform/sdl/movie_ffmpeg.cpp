// Movies on graph handles: a MovieStream behind each movie graph, its due frame uploaded into a
// streaming YUV texture whenever the graph is drawn.
#include <climits>

#include "platform/clock.h"
#include "platform/movie.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/movie_stream.h"

namespace {

class MovieGraph : public MovieSource {
 public:
  explicit MovieGraph(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first)
      : stream_(std::move(decoder), std::move(first), GetMilliseconds) {}
  ~MovieGraph() override { stream_.ReturnFrame(std::move(shown_)); }

  void UploadDueFrame(SDL_Renderer* renderer, SDL_Texture** texture) override;
  int Width() const override { return stream_.Width(); }
  int Height() const override { return stream_.Height(); }
  MovieStream& Stream() { return stream_; }

 private:
  MovieStream stream_;
  std::unique_ptr<MovieFrame> shown_;  // kept so that a replaced texture can be filled again
  bool uploaded_ = false;              // shown_ is in the texture
};

// Makes *texture a streaming YUV texture of the movie's size; true when it had to be (re)made.
bool PrepareTexture(SDL_Renderer* renderer, SDL_Texture** texture, int width, int height) {
  if (*texture) {
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    if (SDL_QueryTexture(*texture, &format, &access, &w, &h) == 0 &&
        format == SDL_PIXELFORMAT_IYUV && access == SDL_TEXTUREACCESS_STREAMING && w == width &&
        h == height) {
      return false;
    }
    SDL_DestroyTexture(*texture);
  }
  *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width,
                               height);
  return true;
}

void MovieGraph::UploadDueFrame(SDL_Renderer* renderer, SDL_Texture** texture) {
  std::unique_ptr<MovieFrame> due = stream_.TakeDueFrame();
  if (due) {
    stream_.ReturnFrame(std::move(shown_));
    shown_ = std::move(due);
    uploaded_ = false;
  }
  if (!shown_ || !renderer || !texture) return;
  if (PrepareTexture(renderer, texture, shown_->width, shown_->height)) uploaded_ = false;
  // A texture that cannot be made (too large for the renderer) leaves the graph blank.
  if (!*texture || uploaded_) return;
  SDL_UpdateYUVTexture(*texture, nullptr, shown_->planes[0].data(), shown_->pitches[0],
                       shown_->planes[1].data(), shown_->pitches[1], shown_->planes[2].data(),
                       shown_->pitches[2]);
  uploaded_ = true;
}

MovieStream* FindMovieStream(int graph) {
  auto* movie = dynamic_cast<MovieGraph*>(FindMovieSource(graph));
  return movie ? &movie->Stream() : nullptr;
}

}  // namespace

int OpenMovieGraph(const std::string& path) {
  auto first = std::make_unique<MovieFrame>();
  std::unique_ptr<MovieDecoder> decoder = OpenMovieWithin(path, first.get());
  if (!decoder) return -1;
  return RegisterMovieGraph(std::make_unique<MovieGraph>(std::move(decoder), std::move(first)));
}

int PlayMovie(int graph) {
  MovieStream* stream = FindMovieStream(graph);
  if (!stream) return -1;
  stream->Play();
  return 0;
}

int PauseMovie(int graph) {
  MovieStream* stream = FindMovieStream(graph);
  if (!stream) return -1;
  stream->Pause();
  return 0;
}

int SeekMovie(int graph, int ms) {
  MovieStream* stream = FindMovieStream(graph);
  if (!stream) return -1;
  stream->Seek(ms);
  return 0;
}

int TellMovie(int graph) {
  MovieStream* stream = FindMovieStream(graph);
  if (!stream) return -1;
  long long position = stream->Tell();
  return position > INT_MAX ? INT_MAX : static_cast<int>(position);
}

int GetMovieState(int graph) {
  MovieStream* stream = FindMovieStream(graph);
  return stream ? stream->State() : -1;
}
