#pragma once

#include <atomic>

namespace bootwell {

// A process-wide interface to the system: the real calls, unless a test
// puts a replacement in place for as long as a Scoped object lives, so that
// it can make any single call fail.
template <typename Interface>
class Seam {
public:
    static Interface& Active()
    {
        Interface* replacement = Slot().load();
        return replacement != nullptr ? *replacement : Real();
    }

    class Scoped {
    public:
        explicit Scoped(Interface& replacement) : previous_(Slot().exchange(&replacement)) {}
        ~Scoped() { Slot().store(previous_); }

        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Interface* previous_;
    };

private:
    static Interface& Real()
    {
        static Interface real;
        return real;
    }

    static std::atomic<Interface*>& Slot()
    {
        static std::atomic<Interface*> replacement{nullptr};
        return replacement;
    }
};

}  // namespace bootwell
