#pragma once
// The tables of a settings row: fixed texts and the codes they stand for,
// as arrays of entries with `text` (UTF-8) and `value`.

#include <QString>
#include <cstdint>
#include <optional>

// The code of a text; none for a text that is not in the table.
template <class Table>
std::optional<int32_t> ValueOfText(const Table& table, const QString& text) {
  for (const auto& e : table)
    if (text == QString::fromUtf8(e.text)) return e.value;
  return std::nullopt;
}

// The text of a code; empty for a code that is not in the table.
template <class Table>
QString TextOfValue(const Table& table, int32_t value) {
  for (const auto& e : table)
    if (e.value == value) return QString::fromUtf8(e.text);
  return {};
}
