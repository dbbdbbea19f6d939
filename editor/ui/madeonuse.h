// A window's part made the first time it is used: a dialog that a session may never open is
// not built while the window starts. The part, once made, belongs to the parent its maker gave
// it, like any child widget.
#pragma once

#include <functional>
#include <utility>

namespace q04::ui {

template <class T>
class TMadeOnUse {
public:
    TMadeOnUse() = default;
    explicit TMadeOnUse(std::function<T*()> make) : make_(std::move(make)) {}

    T* get() {
        if (!made_ && make_) made_ = make_();
        return made_;
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    operator T*() { return get(); }

private:
    std::function<T*()> make_;
    T* made_ = nullptr;
};

}  // namespace q04::ui
