// Graph handles, 2D drawing in screen pixels, and screenshots.
// Graph handles are ints; -1 is invalid. Drawing, querying or releasing -1 or a released handle
// does nothing (queries return -1) and never crashes.
#pragma once
#include <string>
#include <vector>

constexpr int DrawTargetBack = 0;   // the render target of the configured screen size
constexpr int DrawTargetFront = 1;  // the last presented frame
constexpr int BlendNone = 0;
constexpr int BlendAlpha = 1;

// Loads an image file into a graph handle; -1 when it cannot be loaded. The file's content names
// its format: PNG, JPEG, BMP, TIFF or BigTIFF; TGA, which has none, is read by a ".tga" name.
// Refused before anything decodes it, -1 as for a missing file and a log line naming the file and
// the reason: any other content (SVG, GIF, QOI and WebP too), a header whose size cannot be read,
// a TIFF compression other than none, CCITT, LZW, JPEG, deflate and PackBits, a side above the
// renderer's largest texture (16384 where it reports none), more than 64 x 2^20 pixels, or a
// decode that would need more than 1088 MB. The same holds for LoadDividedGraph.
int LoadGraph(const std::string& path);
// Loads an image cut into count cells of cellWidth x cellHeight, across x down, in reading order,
// into handles[0..count-1]; pixels beyond the whole cells belong to no cell. All cells share one
// texture. Returns 0, or -1 with every handle set to -1 when the image cannot be loaded or the
// cells are unusable (no cells, a cell of no size, count above across x down, cells past the
// image's edges).
int LoadDividedGraph(const std::string& path, int count, int across, int down, int cellWidth,
                     int cellHeight, int* handles);
// Adds the listed image files to the prefetch batch: worker threads decode them in list order,
// after the files listed before, and each later LoadGraph or LoadDividedGraph of a listed path
// takes one listing's decoded picture instead of reading the file (list a path once per load that
// will read it; any load of an unlisted path, or beyond its listings, reads the file). Results and
// handles are those of the loads without it. Does nothing before the window exists.
void PrefetchGraphs(const std::vector<std::string>& paths);
// Ends the batch: stops the workers and frees every prefetched picture that no load took.
// Shut-down does it too.
void ReleasePrefetchedGraphs();
// Width and height of a graph in pixels (a cell's own size); -1 and outputs untouched when invalid.
int GetGraphSize(int graph, int* width, int* height);
// Releases a graph; a cell releases only itself. 0, or -1 for an invalid handle.
int DeleteGraph(int graph);

// Chooses where drawing goes: DrawTargetBack or DrawTargetFront (any other value: back).
void SetDrawTarget(int target);
// Scaled graphs are filtered bilinearly (on) or by nearest pixel (off).
void SetBilinearDrawing(int on);
// BlendNone, or BlendAlpha with alpha 0..255 (held to that range); holds for everything drawn
// after it, texts and boxes included. Any other mode is BlendNone.
void SetDrawBlendMode(int mode, int alpha);
// Clears the draw target to black.
void ClearDrawScreen();
// Draws a graph stretched onto the rectangle (x1, y1)-(x2, y2), screen pixels, end exclusive;
// x2 left of x1 (y2 above y1) mirrors it. Any coordinates are safe.
// transparent non-zero: the image's alpha is used; 0: drawn opaque (under alpha blending the
// software renderer, which lacks custom blend modes, uses the image's alpha too).
void DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent);
// Draws a graph onto four points: its top-left, top-right, bottom-right, bottom-left corners.
// Swapping left and right mirrors it; the quad is subdivided so trapezoids stay straight.
// A point more than 32768 pixels from the origin draws nothing.
void DrawGraphCorners(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                      int transparent);
// Fills the rectangle (x1, y1)-(x2, y2), corners in either order, with color 0xRRGGBB.
void DrawFilledBox(int x1, int y1, int x2, int y2, unsigned color);
// Shows the back buffer in the window, scaled to fit it with its shape kept (black bars around);
// it then becomes the front buffer.
void PresentScreen();
// Saves the rectangle (x1, y1)-(x2, y2) of the draw target, clipped to it, as a JPEG of the given
// quality (held to 1..100) with 2 x 1 chroma subsampling, replacing a file of the same name;
// 0, or -1 when it cannot be written or the rectangle is empty (a failed write leaves no file).
int SaveScreenJpeg(int x1, int y1, int x2, int y2, const std::string& path, int quality);
