#pragma once

// A short busy wait before a blocking one: a thread that would sleep for a
// hand-off that usually comes within microseconds keeps its CPU for a fixed
// number of rounds, so the other side finds it awake. Only with more than
// one CPU online (on one, spinning only delays the side it waits for); never
// longer than its round count, whatever the clock does.
namespace BriefSpin {

// About 50-100 us of pauses on the machines this runs on.
constexpr int kRounds = 4096;

bool Worthwhile();
void Relax();

// True as soon as ready() holds; false after the rounds, or at once where
// spinning is not worthwhile. ready() must be cheap and lock-free.
template <typename Ready>
bool Until(Ready ready, int rounds = kRounds) {
    if (!Worthwhile()) return ready();
    for (int i = 0; i < rounds; ++i) {
        if (ready()) return true;
        Relax();
    }
    return ready();
}

}  // namespace BriefSpin
