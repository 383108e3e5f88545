// Taking a stream's news into its heard clock without the feeding thread
// ever waiting.
#include "platform/desktop/fed_clock.h"

void FedClock::restart(int rate, double run_on_limit) {
    std::lock_guard lock(mutex_);
    news_.drop_all();
    clock_ = HeardClock(rate, run_on_limit);
}

void FedClock::handed_over(uint64_t handed) { tell(News{News::Kind::handed, handed, {0, 0, false}, 0}); }

void FedClock::report(const ServerReport& report) { tell(News{News::Kind::report, 0, report, 0}); }

void FedClock::set_run_on_limit(double seconds) { tell(News{News::Kind::limit, 0, {0, 0, false}, seconds}); }

void FedClock::tell(const News& news) {
    if (std::unique_lock lock(mutex_, std::try_to_lock); lock.owns_lock()) {
        apply_news();
        apply(news);
        return;
    }
    // The main thread is reading the clock: it takes this in next time.
    // A full queue (the main thread held off for seconds) loses the news,
    // which a later report or hand-over makes good.
    (void)news_.put(news);
}

void FedClock::apply(const News& news) {
    switch (news.kind) {
        case News::Kind::handed: clock_.handed_over(news.handed); break;
        case News::Kind::report: clock_.report(news.report); break;
        case News::Kind::limit: clock_.set_run_on_limit(news.limit); break;
    }
}

void FedClock::apply_news() {
    News news;
    while (news_.take(news)) apply(news);
}
