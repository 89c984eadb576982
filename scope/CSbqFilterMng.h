#pragma once
// The filters loaded from the oscilloscope's filter folder. The list holds
// one reference to each filter; a view that filters through one holds
// another, so reloading the list never takes a filter from a view that
// uses it. A file that is neither a FIR nor an IIR filter file, or that does
// not load, is not listed. UI thread only.

#include <list>
#include <memory>
#include <string>

class CBasicFilter;

class CSbqFilterMng {
 public:
  CSbqFilterMng() = default;
  virtual ~CSbqFilterMng();
  CSbqFilterMng(const CSbqFilterMng&) = delete;
  CSbqFilterMng& operator=(const CSbqFilterMng&) = delete;

  // Loads the file and appends it; false (nothing added) when it is not a
  // filter file or fails to load (the probe has told the user).
  bool AddFromFile(const std::string& path);
  void Clear();
  size_t Count() const { return m_filters.size(); }
  // Clear, then AddFromFile for every ".fdd" file of the folder in name order.
  void LoadFolder(const std::string& folder);
  // The filter folder: the data root joined with "sbqfilterfiledirtory",
  // read afresh at each call ("" when the settings cannot be read).
  static std::string FilterFolder();

  std::shared_ptr<CBasicFilter> FindByPath(const std::string& path) const;
  // The path of the first filter of that name; "" when none.
  std::string GetPathByName(const std::string& name) const;
  // The enumeration of the names in list order; "" ends it.
  std::string FirstName();
  std::string NextName();
  // The filter file's tool tip; false when no filter has that path.
  bool GetFileTip(const std::string& path, std::string& tip) const;

 private:
  std::list<std::shared_ptr<CBasicFilter>> m_filters;
  std::list<std::shared_ptr<CBasicFilter>>::const_iterator m_cursor = m_filters.end();
};
