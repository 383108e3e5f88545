// Reporting an exception nobody caught, for the terminal handlers of both
// systems.
#include "platform/desktop/uncaught_exception.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {
constexpr int exit_cannot_go_on = 255;
}  // namespace

void exit_on_uncaught_exception() {
    // Empty when no exception is being handled; then only the flush and the exit below happen.
    if (std::exception_ptr error = std::current_exception()) {
        try {
            // Rethrown so the catches below sort it by type; bad_alloc is caught before
            // std::exception, which also matches it.
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            std::fputs("demo: cannot go on: out of memory\n", stderr);
        } catch (const std::exception& exception) {
            std::fprintf(stderr, "demo: cannot go on: %s\n", exception.what());
        } catch (...) {
            std::fputs("demo: cannot go on: an unexpected error\n", stderr);
        }
    }
    std::fflush(stdout);
    // _Exit need not flush streams and runs no destructors, hence the flush above.
    std::_Exit(exit_cannot_go_on);
}
