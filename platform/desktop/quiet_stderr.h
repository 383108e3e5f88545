// Sound libraries probed for a device that is not there (ALSA without a
// card, say) print their complaints straight to standard error. While one
// of these lives, standard error goes nowhere; SDL's own error text still
// says what went wrong.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};
