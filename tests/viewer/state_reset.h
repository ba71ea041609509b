// Every shared state the viewer tests touch back at its start value, each through its owner's
// reset, and the pattern reset's play end hook registered as start-up registers it.
#pragma once

#include "pattern/records.h"
#include "pattern/settings.h"
#include "viewer/effects.h"
#include "viewer/keys.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/skin.h"
#include "viewer/startup.h"

namespace {

// The pattern records, settings, play state and effects, with the play end hook.
inline void ResetPlayWorldState() {
  SetPlayEndHook(EndPlayForPatternReset);
  ResetSettings();
  ResetPatternRecords();
  ResetPlayState();
  ResetEffects();
}

// All of the above, plus the skin, options, frame, keys, selection and notice.
inline void ResetViewerState() {
  ResetPlayWorldState();
  ResetSkinRecords();
  ResetOptions();
  ResetFrameState();
  ResetKeyState();
  ResetSelection();
  ResetNotice();
}

}  // namespace
