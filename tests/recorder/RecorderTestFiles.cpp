/*
 * Sets a process-wide soft file-size limit and later restores it, ignoring SIGXFSZ meanwhile so
 * oversized writes fail rather than kill the process.
 */
#include "RecorderTestFiles.h"

namespace rectest {

FileSizeLimit::FileSizeLimit(int64_t bytes) {
  getrlimit(RLIMIT_FSIZE, &m_old);
  m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit r = m_old;
  // Any negative size, such as -1, raises the soft limit to the hard maximum.
  r.rlim_cur = bytes < 0 ? m_old.rlim_max : static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &m_old);
  std::signal(SIGXFSZ, m_oldHandler);
}

}  // namespace rectest
