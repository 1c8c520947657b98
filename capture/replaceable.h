#pragma once

// The one instance of a service interface that the program uses: `Default`
// unless a test put another in place. Neither is owned by the caller.
template <typename Interface, typename Default>
class Replaceable
{
public:
    static Interface* get() { return installed() ? installed() : &fallback(); }
    // nullptr restores the default.
    static void set(Interface* instance) { installed() = instance; }

private:
    static Interface*& installed()
    {
        static Interface* instance = nullptr;
        return instance;
    }
    static Default& fallback()
    {
        static Default instance;
        return instance;
    }
};
