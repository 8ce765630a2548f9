#pragma once

#include <thread>

namespace kleevo {

// The system's font configuration, read on a thread of its own while the toolkit starts. The
// toolkit reads it on the main thread the first time a text is measured, and that reading (the
// configuration files and the caches of every installed font) is most of what the note's first
// picture waits for once its controls exist; begun before the toolkit, it is done by the time
// the toolkit is up. Where the backend cannot read it beside the toolkit, the toolkit reads it
// as before. Defined by each backend.
class FontsAhead {
public:
    // Begins the reading. Give it the environment as the toolkit will see it: nothing may change
    // the environment from here on until Wait() returns.
    FontsAhead();
    ~FontsAhead();
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

    // Returns once the configuration has been read, at once where no reading was begun.
    void Wait();

private:
    std::thread reader_;
};

} // namespace kleevo
