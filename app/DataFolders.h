#pragma once
// The data folders: the root (setting "appdirtory") and the instruments'
// sub-folders below it. Every reader of these settings goes through here.

#include <QString>

class CRegKeyClass;

// Joins a folder setting to the data root: a value written by the Windows
// version ("\函数发生器", "/函数发生器": one leading separator and a single
// name) is joined as a relative name; any other absolute path is taken as
// it is; a relative value is joined to the root with '/' ("." is the root
// itself). An empty value is no folder: "". Backslashes are read as
// separators.
QString JoinDataFolder(const QString& root, const QString& value);

// The value of a sub-folder setting that JoinDataFolder(root, value) reads
// back as folder: the path relative to the root for a folder inside it ("."
// for the root), else the absolute path (a single-name one ends in "/." so
// that it is not read as the Windows version's sub-folder form); "" for no
// folder.
QString DataFolderSettingValue(const QString& root, const QString& folder);

// The folder a typed text names: "" stays no folder; any other text, with
// backslashes read as separators, is made absolute against the working
// folder, which is where a relative name is looked for when it is listed.
QString TypedDataFolder(const QString& text);

// The data root; false (folder unchanged) when the setting cannot be read.
bool ReadDataRoot(const CRegKeyClass& key, QString& folder);
// A sub-folder setting joined to the root; false (folder unchanged) when
// either setting cannot be read.
bool ReadDataFolder(const CRegKeyClass& key, const QString& settingName, QString& folder);

// Creates the data root (one level) and the four sub-folders when missing
// (a sub-folder set to no folder is left alone). All five are attempted;
// false when a missing one could not be created.
bool CreateDefaultFolders(const CRegKeyClass& key);
