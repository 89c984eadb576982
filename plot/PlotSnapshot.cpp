/*
 * Turns a finished frame into the bytes of a 32-bit bottom-up BMP and writes them through
 * QSaveFile, so the target is replaced only on a full commit. The save command asks for a path
 * through a replaceable prompt kept in one function-local static. It then hands that path to the
 * plot's RequestSnapshot, and SetSnapshotPathPrompt swaps the prompt without ever leaving it
 * empty.
 */
#include "plot/PlotSnapshot.h"

#include <QPointer>
#include <QSaveFile>
#include <cstring>
#include <utility>

#include "framework/DialogService.h"
#include "platform/MessageBox.h"
#include "plot/AdvPlot.h"

const char* const kSnapshotFilter = "bmp Files (*.bmp)|*.bmp|";
const char* const kSnapshotTitle = "保存";

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string DefaultPrompt(QWidget* parent, const std::string& title, const std::string& filter) {
  FileDialogRequest r;
  r.kind = FileDialogRequest::Save;
  r.parent = parent;
  r.title = QString::fromStdString(title);
  r.filter = QString::fromStdString(filter);
  return Dialogs()->GetFile(r).Path().toStdString();
}

SnapshotPathPrompt& Prompt() {
  static SnapshotPathPrompt prompt = DefaultPrompt;
  return prompt;
}

}  // namespace

// Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, which is 12
// bytes, and at 32 bits a row is always width x 4.
int64_t BmpRowSize(int64_t width, int32_t bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

std::array<uint8_t, 54> BmpHeaders(int32_t width, int32_t height, int32_t bitsPerPixel) {
  // A positive height marks bottom-up rows, and fields not written stay zero, compression among
  // them, which means uncompressed RGB. A 2 x 2 frame gives 16 image bytes and a file size of 70.
  std::array<uint8_t, 54> h{};
  const uint32_t image = static_cast<uint32_t>(static_cast<int64_t>(height) * BmpRowSize(width, bitsPerPixel));
  h[0] = 'B', h[1] = 'M';
  Put32(&h[2], 54 + image);
  Put32(&h[10], 54);
  Put32(&h[14], 40);
  Put32(&h[18], static_cast<uint32_t>(width));
  Put32(&h[22], static_cast<uint32_t>(height));
  Put16(&h[26], 1);
  Put16(&h[28], static_cast<uint32_t>(bitsPerPixel));
  Put32(&h[34], image);
  return h;
}

std::string EncodeBmp32(const QImage& frame0) {
  if (frame0.isNull()) return {};
  const QImage frame = frame0.format() == QImage::Format_RGB32 ? frame0 : frame0.convertToFormat(QImage::Format_RGB32);
  const int32_t w = frame.width(), h = frame.height();
  const int64_t row = BmpRowSize(w, 32);
  const auto headers = BmpHeaders(w, h, 32);
  // The buffer is zero-filled, so the fourth byte of each pixel, which the loop below never
  // writes, stays 0.
  std::string out(54 + static_cast<size_t>(row * h), '\0');
  std::memcpy(out.data(), headers.data(), headers.size());
  for (int32_t y = 0; y < h; ++y) {
    // Rows bottom-up; RGB32 in memory is blue, green, red, 0xFF: the last byte is written 0.
    const auto* src = reinterpret_cast<const QRgb*>(frame.constScanLine(h - 1 - y));
    auto* dst = reinterpret_cast<uint8_t*>(out.data()) + 54 + y * row;
    for (int32_t x = 0; x < w; ++x) {
      const QRgb c = src[x];
      dst[4 * x] = static_cast<uint8_t>(qBlue(c));
      dst[4 * x + 1] = static_cast<uint8_t>(qGreen(c));
      dst[4 * x + 2] = static_cast<uint8_t>(qRed(c));
    }
  }
  return out;
}

bool SaveSnapshotBmp(const QImage& frame, const std::string& path) {
  const std::string bytes = EncodeBmp32(frame);
  if (bytes.empty() || path.empty()) return false;
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write cancels, so the temporary file is discarded. Commit can still fail when the
  // target cannot be replaced.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

void ReportSnapshotFailure(const std::string& path, QWidget* owner) {
  ShowMessageBox("无法保存位图文件：" + path, "保存", mb::OK | mb::ICONERROR, owner);
}

std::string QtFilterFromWinFilter(const std::string& winFilter) {
  return QtDialogFilter(QString::fromStdString(winFilter)).toStdString();
}

SnapshotPathPrompt SetSnapshotPathPrompt(SnapshotPathPrompt prompt) {
  SnapshotPathPrompt old = std::move(Prompt());
  // The old prompt is moved out first, then an empty one is replaced by the file dialog, so
  // Prompt() always holds a callable.
  Prompt() = prompt ? std::move(prompt) : SnapshotPathPrompt(DefaultPrompt);
  return old;
}

bool PromptAndRequestSnapshot(AdvPlot* plot) {
  if (plot == nullptr) return false;
  QPointer<AdvPlot> guard(plot);
  const std::string path = Prompt()(plot, kSnapshotTitle, kSnapshotFilter);
  // The guard catches a plot deleted while the prompt ran, so RequestSnapshot is never called on a
  // destroyed object.
  if (path.empty() || guard.isNull()) return false;
  plot->RequestSnapshot(path);
  return true;
}
