#pragma once
// An owned GObject reference.
#include <glib-object.h>

#include <utility>

namespace vt::fw::wk {

template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller owns.
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref retain(T* p) { return adopt(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }

    void reset() {
        if (p_) g_object_unref(std::exchange(p_, nullptr));
    }
    // Gives up the reference without releasing it.
    T* release() { return std::exchange(p_, nullptr); }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace vt::fw::wk
