/*
 * Adapts QString input to the byte-based decimal reader by converting it to UTF-8 first.
 */
#include "framework/DecimalText.h"

#include <QByteArray>
#include <string_view>

namespace {
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}
}  // namespace

decimal::Reading ReadLeadingDecimal(const QString& text, int64_t min, int64_t max) {
  // The view points into utf8, which therefore stays alive until the reader returns.
  const QByteArray utf8 = text.toUtf8();
  return decimal::ReadLeading(View(utf8), min, max);
}

bool ReadWholeDecimal(const QString& text, int64_t min, int64_t max, int64_t* value) {
  const QByteArray utf8 = text.toUtf8();
  return decimal::ReadWhole(View(utf8), min, max, value);
}
