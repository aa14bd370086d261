#pragma once
// A control of a window that makes its controls the first time one of them is
// reached: reaching any one through its handle makes them all, so code reads
// and writes the control as if it had always been there.

template <class Owner, class T>
class OnDemand {
  public:
    explicit OnDemand(Owner* owner) : owner_(owner) {}
    // A copy would keep the pointer of the moment and miss the later make.
    OnDemand(const OnDemand&) = delete;
    OnDemand& operator=(const OnDemand&) = delete;

    T* get() const {
        if (!made_) owner_->ensureBuilt();
        return made_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    // Without making it.
    bool isMade() const { return made_ != nullptr; }

  private:
    friend Owner;
    Owner* owner_;
    T* made_ = nullptr;
};
