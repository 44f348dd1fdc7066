#pragma once

#include <functional>
#include <map>

// Work screens by interface value. Filled from main; tests substitute their
// own. A value without a screen opens nothing.
class screen_registry {
  public:
    using opener = std::function<void()>;
    void add(int value, opener open);
    void remove(int value);
    void clear();
    bool has(int value) const;
    // Opens the screen and returns when it closes; false when none is registered.
    bool open(int value) const;

  private:
    std::map<int, opener> screens_;
};
screen_registry& screens();
