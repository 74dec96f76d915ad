// The "stops after n answers" fault of a module piece: counts the answers of a load and
// withholds every one past the limit. Any thread.
#pragma once

#include <mutex>

class CSimAnswerLimit {
 public:
  // answers given before the module falls silent; -1 = no limit.
  void Set(int answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = answers;
  }
  int Limit() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limit;
  }
  // A new load: nothing answered yet.
  void Restart() { Count(0); }
  // answers were given elsewhere (by a block receiver, say) since the load began.
  void Count(int answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_given = answers;
  }
  // Counts one more answer; false when the limit has been reached and it is withheld.
  bool Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_limit >= 0 && m_given >= m_limit) return false;
    ++m_given;
    return true;
  }

 private:
  mutable std::mutex m_mutex;  // guards the two below
  int m_limit = -1;
  int m_given = 0;
};
