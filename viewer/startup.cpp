// Start-up, frame loop and shut-down; owner of the display geometry, fonts and options.
#include "viewer/startup.h"

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "viewer/config.h"
#include "viewer/draw.h"
#include "viewer/effects.h"
#include "viewer/judge.h"
#include "viewer/keys.h"
#include "viewer/layout.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/skin.h"

// Written once by InitializeViewer.
double ScreenWidth = 0.0;
int ScreenHeight = 0;
double DisplayScale = 1.0;
double DisplayOffsetY = 0.0;
int HeaderFont = -1;
int TextFont = -1;
int PanelFont = -1;
int PanelTitleFont = -1;

// Start values from ResetOptions (start-up); toggled by the number keys.
unsigned char DrawHeaderOption = 0;
unsigned char BlindOption = 0;
unsigned char BombOption = 0;
unsigned char HandclapOption = 0;
unsigned char DeleteObjectOption = 0;
unsigned char DrawFpsOption = 0;
unsigned char EdgeFlashEnabled = 0;
unsigned char LineGraphEnabled = 0;
unsigned char ComboPopupEnabled = 0;

namespace {

constexpr int RefreshRate = 60;
constexpr unsigned SplashTextColor = 0x888888;
constexpr const char* TitlePicturePath = "_graphic/title.png";
constexpr const char* WelcomeNotice = "Welcome to Corvana Lisk. (Press 'F1' Help)";

// Screen mode and design transform from the configured height and aspect (4: 4:3, 10: 16:10,
// anything else 16:9, compared exactly). The screen mode is set before the transform is stored.
void SetUpDisplayGeometry() {
  const double r = ViewerConfig.resolution;
  const double aspect = ViewerConfig.aspect;
  double scale = 0.0;
  double offsetY = 0.0;
  if (aspect == 4.0) {
    ScreenWidth = r / 3 * 4;
    scale = r / 1440;
    offsetY = (r - r * 0.75) * 0.5;
  } else if (aspect == 10.0) {
    ScreenWidth = r / 10 * 16;
    scale = r / 1200;
    // 0.9 as a float, widened: the 16:10 letter-box at 1200 is 60.0000143..., not 60.
    offsetY = (r - r * static_cast<double>(0.9f)) * 0.5;
  } else {
    ScreenWidth = r / 9 * 16;
    scale = r / 1080;
    offsetY = 0.0;
  }
  ScreenHeight = TruncateToInt(r);
  SetScreenMode(TruncateToInt(ScreenWidth), ScreenHeight, ViewerConfig.colormode, RefreshRate);
  DisplayScale = scale;
  DisplayOffsetY = offsetY;
}

// Font of a design size and thickness, both scaled to the screen and truncated.
int CreateScaledFont(double size, double thickness) {
  return CreateFontToHandle(nullptr, TruncateToInt(size * DisplayScale),
                            TruncateToInt(thickness * DisplayScale), FontTypeAntialiased, -1, -1, 0, -1);
}

// One splash frame: the title picture over the design rectangle, drawn opaque, and a grey text.
void DrawSplashFrame(int titleGraph, const char* text) {
  ClearDrawScreen();
  DrawGraphStretched(ToScreenX(0.0), ToScreenY(0.0), ToScreenX(DesignWidth), ToScreenY(DesignHeight),
                     titleGraph, 0);
  DrawDesignText(0.0, 0.0, text, SplashTextColor, TextFont);
  PresentScreen();
}

// Start values of the viewer's shared state, each owner's reset in turn. The settings, pattern
// records and skin get theirs from ReadConfigFile, ResetPatternData and LoadSkinImages.
void SetStartValues() {
  ResetSelection();
  ResetFrameState();
  ResetPlayState();
  ResetOptions();
  ResetKeyState();
  ResetEffects();
  ResetNotice();
}

}  // namespace

void ResetOptions() {
  DrawHeaderOption = 1;
  BlindOption = 0;
  BombOption = 1;
  HandclapOption = 1;
  DeleteObjectOption = 1;
  DrawFpsOption = 0;
  EdgeFlashEnabled = 1;
  LineGraphEnabled = 1;
  ComboPopupEnabled = 1;
}

int InitializeViewer() {
  SetPlayEndHook(EndPlayForPatternReset);
  ReadConfigFile();
  SetLogOutput(ViewerConfig.outputlog);
  SetRunInBackground(ViewerConfig.background);
  ChangeWindowMode(ViewerConfig.windowed);
  SetWindowCaption(WindowCaption);
  SetUpDisplayGeometry();

  if (InitializePlatform() == -1) return -1;
  SetDrawTarget(DrawTargetBack);
  SetBilinearDrawing(1);
  // The title picture and the skin decode on workers from here on. The skin is read after the
  // pattern reset has made the program's folder the working directory. A font's face opens when it
  // first draws: the text font at the first splash, the panel fonts on the select screen.
  PrefetchGraphs({TitlePicturePath});
  PrefetchSkinImages(ProgramFolder());

  HeaderFont = CreateScaledFont(48, 36);
  TextFont = CreateScaledFont(30, 18);
  PanelFont = CreateScaledFont(36, 36);
  PanelTitleFont = CreateScaledFont(72, 36);

  // Loaded before the pattern reset moves the working directory to the program's folder.
  const int titleGraph = LoadGraph(TitlePicturePath);
  DrawSplashFrame(titleGraph, "System Initializing...");
  ResetPatternData();
  PrefetchFirstListPreview();  // decodes while the skin's textures are made
  LoadSkinImages();
  SetStartValues();
  DrawSplashFrame(titleGraph, "Get ckl file list...");
  BuildPatternList();
  ReleasePrefetchedGraphs();
  DeleteGraph(titleGraph);

  PostNotice(WelcomeNotice);
  return 0;
}

int RunViewer() {
  if (InitializeViewer() != 0) return -1;
  while (ProcessMessages() == 0) {
    // Counted modulo 2^32: only the FPS read-out resets it, and it may be off for days.
    FrameCount = static_cast<int>(static_cast<unsigned>(FrameCount) + 1u);
    if (Playing == 1) {
      UpdatePlaybackClock();
      SelectedMeasure = MeasureNow;
    }
    if (HandleKeyInput() == -1) break;
    DrawScreenFrame();
    if (Playing == 1) JudgePassedNotes();
  }
  ShutdownPlatform();
  return 0;
}
