#pragma once
// Bitmap snapshots of a plot: an uncompressed Windows BMP file (file header,
// BITMAPINFOHEADER, rows bottom-up, no colour table) of a finished frame,
// and the save-file prompt that the views' save command goes through.

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class AdvPlot;

// Bytes of one pixel row: width x bits per pixel rounded up to 32 bits.
int64_t BmpRowSize(int64_t width, int32_t bitsPerPixel);

// The 14-byte file header and the 40-byte information header of a picture.
std::array<uint8_t, 54> BmpHeaders(int32_t width, int32_t height, int32_t bitsPerPixel);

// The frame as the bytes of a 32-bit BMP file (blue, green, red, 0 per pixel).
// Empty for a null image.
std::string EncodeBmp32(const QImage& frame);

// Writes the frame to `path` (used as given) through a temporary file in the
// same folder that replaces the target only when every byte was written, so
// a failed save never leaves a half-written or emptied file. False on failure.
bool SaveSnapshotBmp(const QImage& frame, const std::string& path);

// Tells the user that the snapshot could not be saved.
void ReportSnapshotFailure(const std::string& path, QWidget* owner);

// The save dialog's filter and title.
extern const char* const kSnapshotFilter;  // "bmp Files (*.bmp)|*.bmp|"
extern const char* const kSnapshotTitle;   // "保存"

// A "text|pattern|text|pattern|" filter as a Qt dialog filter ("text (pattern);;...").
std::string QtFilterFromWinFilter(const std::string& winFilter);

// Asks for a file name; empty when the user cancelled. Replaceable, so that
// tests give the path.
using SnapshotPathPrompt = std::function<std::string(QWidget* parent, const std::string& title,
                                                     const std::string& filter)>;
// Installs a prompt (an empty one restores the file dialog); returns the previous one.
SnapshotPathPrompt SetSnapshotPathPrompt(SnapshotPathPrompt prompt);

// The save command of the views: ask for a file name and request the
// snapshot of the plot. False when the user cancelled.
bool PromptAndRequestSnapshot(AdvPlot* plot);
