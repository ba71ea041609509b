// Internal to the SDL backend's font files: finding faces, the bold rule and the text cache.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

// A font file and the index of the face inside it.
struct FaceFile {
  std::string path;
  int index = 0;
  int bold = 0;  // the face itself is bold (else bold is drawn by emboldening)
};
// Finds the face of family through fontconfig, falling back to any sans-serif face; an empty
// family means Noto Sans CJK JP. false when fontconfig knows no scalable face at all.
bool FindFaceFile(const std::string& family, int bold, FaceFile* face);
// Releases fontconfig's state; the next FindFaceFile starts it again.
void StopFaceLookup();
// Non-zero when a font of size pixels and this thickness uses the bold face.
int IsBoldThickness(int size, int thickness);

// Text rendered white on transparent, kept per font handle and text; bounded, least recently
// used entries go first. nullptr when there is nothing to draw (empty text, a failed render).
SDL_Texture* CachedText(int font, TTF_Font* face, const std::string& text, int* width,
                        int* height);
// Forgets the texts of one font handle, or of all.
void DropCachedTexts(int font);
void ClearTextCache();
// Texts rasterised so far, and texts held now.
int TextRasterCount();
int CachedTextCount();
// Faces opened so far (font_sdl.cpp).
int FaceOpenCount();
