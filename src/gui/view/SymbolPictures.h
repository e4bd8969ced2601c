#pragma once

#include <QImage>

#include "view/Canvas.h"

namespace lumora {

inline constexpr int kSymbolPictureSize = 32;     // pixels, every list but the triplet mark's
inline constexpr int kOctaveDotPictureCount = 7;  // Tool_dian: none, 1..3 dots below, 1..3 above
inline constexpr int kUnderlinePictureCount = 4;  // Tool_Time: 0..3 underlines
inline constexpr int kTripletMarkSize = 5;

// The picture lists, drawn by code at first use (a QGuiApplication must exist by then) and
// read-only afterwards. Numbers count from 1 as the toolbars and the renderer use them;
// the pictures are ARGB with transparent backgrounds and black ink.

// ImageList1: number 1..kSymbolPictureCount.
const QImage& symbolPicture(int number);
const QImage& symbolPicture(SymbolPicture picture);
// The Tool_dian list: number 1..kOctaveDotPictureCount.
const QImage& octaveDotPicture(int number);
// The Tool_Time list: number 1..kUnderlinePictureCount.
const QImage& underlinePicture(int number);
// ImageList3: the small "3" over a triplet group.
const QImage& tripletMarkPicture();

}  // namespace lumora
