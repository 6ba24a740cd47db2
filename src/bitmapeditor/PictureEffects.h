// The bitmap editor's remaining effects: borders and canvas, drop shadow and button edge behind
// or along the selection, mosaic, the 5 x 5 neighbourhood effects and noise. None takes an undo
// point; the frame does before calling. Colours are 0x00BBGGRR, or palette indexes on palette
// pictures.
#pragma once

#include <cstdint>

#include "bitmapeditor/PixelScope.h"

namespace vellumor {

// The selection's bounding rectangle in picture pixels, edges included.
struct TPixelRect {
  int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
};

// A new picture with borders of col2 around di; without pixels when it cannot be had.
dib AddBorders(const dib& di, int32_t top_, int32_t bot_, int32_t lef_, int32_t rig_, uint32_t col2);
// A new picture of Breit x Hoch holding di at (Links, Oben) on col2; negative offsets crop.
dib NewCanvas(const dib& di, int32_t Breit, int32_t Hoch, int32_t Links, int32_t Oben, uint32_t col2);

// A shadow of the selection's outline moved by (px, py), fading over the outer `blur` percent and
// letting `trans` percent of the picture through; a hard shadow of index `color` on palette
// pictures. Needs the scope's mask. False: stopped.
bool DrawShadow(dib& di, const TPixelScope& scope, const TPixelRect& selrect, int32_t px, int32_t py, int32_t trans,
                int32_t blur, uint32_t color);
// A bevelled edge `px` pixels wide along the selection rectangle, lit at the top and left. A
// width below 1 or a rectangle one pixel wide or high changes nothing. 24 bits only.
bool Buttonize(dib& di, const TPixelScope& scope, const TPixelRect& selrect, int32_t px, int32_t trans, bool solid,
               uint32_t color);
// Every selected pixel takes its breit x hoch block's top-left pixel.
bool MosaikEffekt(dib& di, const TPixelScope& scope, int32_t breit, int32_t hoch);

enum class TNeighbourhood { erode, dilate, denoise };
// Darkens dark areas (erode), brightens bright ones to grey (dilate), or replaces a pixel that
// differs from its neighbourhood's mean by more than grenze in a channel (denoise). Pictures of
// 256 colours or fewer change nothing. False: stopped, or no memory for the bordered copy.
bool NeighbourhoodEffect(dib& di, const TPixelScope& scope, TNeighbourhood kind, int32_t grenze = 0);
inline bool DibErodeFilter(dib& di, const TPixelScope& scope) { return NeighbourhoodEffect(di, scope, TNeighbourhood::erode); }
inline bool DibDilateFilter(dib& di, const TPixelScope& scope) { return NeighbourhoodEffect(di, scope, TNeighbourhood::dilate); }
inline bool DelNoise(dib& di, const TPixelScope& scope, int32_t Grenze) {
  return NeighbourhoodEffect(di, scope, TNeighbourhood::denoise, Grenze);
}

// With probability Wahrs percent a selected pixel's channels each move by a random amount in
// -Stark div 2 .. Stark - 1 - Stark div 2. Draws from the program's seedable generator (the frame
// seeds it from the clock). 24 bits only.
bool AddNoise(dib& di, const TPixelScope& scope, int32_t Stark, int32_t Wahrs);

}  // namespace vellumor
