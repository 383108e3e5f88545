// Writing the sync log named by DEMO_SYNC_LOG.
#include "platform/desktop/sync_log.h"

#include <cinttypes>
#include <cstdlib>

#include "platform/file_system.h"

void SyncLog::open_from_environment() {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) return;
    notes_.drop_all();  // noted after the last file closed
    const char* name = std::getenv("DEMO_SYNC_LOG");
    if (name != nullptr && *name != '\0') file_ = fs_open(name, "w");
}

void SyncLog::close() {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    write_notes();
    std::fclose(file_);
    file_ = nullptr;
}

void SyncLog::note(const Note& note) {
    if (file_.load(std::memory_order_relaxed) == nullptr) return;
    if (!notes_.put(note)) dropped_.fetch_add(1, std::memory_order_relaxed);
}

void SyncLog::write_notes() {
    if (file_ == nullptr) return;
    Note note;
    while (notes_.take(note)) {
        if (note.is_report)
            std::fprintf(file_, "report %.6f %.1f %d %.3f\n", note.report.seconds, note.report.played,
                         note.report.playing ? 1 : 0, note.report.playing_for);
        else
            std::fprintf(file_, "queued %" PRIu64 "\n", note.frame);
    }
    if (const uint64_t dropped = dropped_.exchange(0, std::memory_order_relaxed))
        std::fprintf(file_, "dropped %" PRIu64 "\n", dropped);
}

void SyncLog::line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fprintf(file_, "%s\n", text.c_str());
}

void SyncLog::report(const ServerReport& report) { note(Note{true, report, 0}); }

void SyncLog::queued(uint64_t frame) { note(Note{false, {0, 0, false}, frame}); }

void SyncLog::tick(double seconds, uint64_t heard) {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    write_notes();
    // Tests read the log while the show runs: each display frame hands what
    // came before it to the file, so a reader's last tick is at most a frame old.
    std::fprintf(file_, "tick %.6f %" PRIu64 "\n", seconds, heard);
    std::fflush(file_);
}

void SyncLog::frames(uint64_t count) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fprintf(file_, "frames %" PRIu64 "\n", count);
}

void SyncLog::delivered(double seconds, uint64_t frame) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fprintf(file_, "sync %.6f %" PRIu64 "\n", seconds, frame);
}
