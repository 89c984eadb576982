#pragma once
// The pictures of commands on toolbar buttons: one table, keyed by command
// id, of icon names from the freedesktop icon theme the program uses (Breeze).
// A command that is not in the table keeps its text on its button.

#include <string_view>
#include <vector>

// The icon name of a command's picture; empty when the command has none.
std::string_view CommandIconName(int id);
// Every command that has a picture, in id order.
std::vector<int> CommandsWithImages();

// The icon themes the pictures come from: for light and for dark looks.
inline constexpr std::string_view kIconTheme = "breeze";
inline constexpr std::string_view kIconThemeDark = "breeze-dark";
