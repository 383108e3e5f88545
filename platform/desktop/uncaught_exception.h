// The last word of a program that meets an exception nobody caught (memory
// or threads running out, in any thread): what happened on standard error,
// instead of an abort, and status 255.
#pragma once

// Says on standard error what the exception being handled was, flushes
// standard output and ends the process at once. The caller hands the
// terminal back first.
[[noreturn]] void exit_on_uncaught_exception();
