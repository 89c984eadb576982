/*
 * Keeps the list of loaded filters. Each file is probed for its kind and loaded into a new FIR or
 * IIR filter, which is appended only if loading succeeds. Lookups go by path or by name, and a
 * cursor enumerates the names one at a time.
 */
#include "scope/CSbqFilterMng.h"

#include "app/CBasicFileMng.h"
#include "app/CVelmApp.h"
#include "app/DataFolders.h"
#include "app/SettingDefaults.h"
#include "dsp/CBasicFilter.h"

CSbqFilterMng::~CSbqFilterMng() { Clear(); }

bool CSbqFilterMng::AddFromFile(const std::string& path) {
  std::shared_ptr<CBasicFilter> filter;
  switch (ProbeFilterFileType(path)) {
    case kFilterFileFir: filter = std::make_shared<CFirFilter>(); break;
    case kFilterFileIir: filter = std::make_shared<CIirFilter>(); break;
    default: return false;  // the probe has shown its message
  }
  // A damaged file is never listed (a view could not filter with it).
  if (!filter->Load(path)) return false;
  m_filters.push_back(std::move(filter));
  return true;
}

void CSbqFilterMng::LoadFolder(const std::string& folder) {
  // Clearing first keeps a reload from listing the same filters twice.
  Clear();
  for (const std::string& name : filemng::ListRegularFiles(folder))
    if (filemng::MatchesExtension(name, "fdd")) AddFromFile(folder + "/" + name);
}

std::string CSbqFilterMng::FilterFolder() {
  CVelmApp* app = VelmApp();
  QString folder;
  if (!app || !ReadDataFolder(app->m_regKey, QString::fromUtf8(setting::SbqFilterDir), folder)) return {};
  return folder.toStdString();
}

void CSbqFilterMng::Clear() {
  m_filters.clear();
  // Clearing invalidates every iterator, so the cursor is reset to end. NextName then returns ""
  // until FirstName restarts the enumeration.
  m_cursor = m_filters.end();
}

std::shared_ptr<CBasicFilter> CSbqFilterMng::FindByPath(const std::string& path) const {
  for (const auto& f : m_filters)
    if (f->GetPath() == path) return f;
  return nullptr;
}

std::string CSbqFilterMng::GetPathByName(const std::string& name) const {
  for (const auto& f : m_filters)
    if (f->GetName() == name) return f->GetPath();
  return {};
}

std::string CSbqFilterMng::FirstName() {
  m_cursor = m_filters.begin();
  return m_cursor == m_filters.end() ? std::string() : (*m_cursor)->GetName();
}

std::string CSbqFilterMng::NextName() {
  // Once at the end, the cursor stays there: each further call returns "" without advancing.
  if (m_cursor == m_filters.end()) return {};
  ++m_cursor;
  return m_cursor == m_filters.end() ? std::string() : (*m_cursor)->GetName();
}

bool CSbqFilterMng::GetFileTip(const std::string& path, std::string& tip) const {
  // Only files with a listed filter get a tip, and tip is left untouched on any failure.
  if (!FindByPath(path)) return false;
  std::string text;
  if (!FormatFileInfo(path, text)) return false;
  tip = text;
  return true;
}
