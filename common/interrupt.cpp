#include "interrupt.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace a6 {

namespace {

constexpr std::size_t kText = 256;
char program_[64] = "";
bool speak_ = false;
// Two texts, the one in use named by current_, so that a signal between
// two calls of nowDoing never reads one half written.
char doing_[2][kText] = {};
volatile std::sig_atomic_t current_ = 0;
// "hung: no completion in S s", made when the bound is set.
char hung_[64] = "";

void say(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// "PROGRAM: WHY while DOING" from the process that speaks, then the end.
void endSaying(const char* why, int status) {
    if (speak_) {
        say(program_);
        say(": ");
        say(why);
        const char* doing = doing_[current_];
        if (doing[0] != '\0') {
            say(" while ");
            say(doing);
        }
        say("\n");
    }
    _exit(status);
}

void onSignal(int signal) {
    endSaying(signal == SIGINT ? "interrupted (SIGINT)" : "interrupted (SIGTERM)", 128 + signal);
}

void onAlarm(int) {
    endSaying(hung_, 1);
}

}  // namespace

void endOnInterrupt(const char* program, bool speak) {
    std::strncpy(program_, program, sizeof program_ - 1);
    speak_ = speak;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void boundDoing(unsigned seconds, unsigned said) {
    if (seconds == 0) {
        alarm(0);
        return;
    }
    const std::string text = "hung: no completion in " + std::to_string(said) + " s";
    std::strncpy(hung_, text.c_str(), sizeof hung_ - 1);
    struct sigaction action = {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
}

void nowDoing(const std::string& what) {
    const int next = 1 - current_;
    std::strncpy(doing_[next], what.c_str(), kText - 1);
    doing_[next][kText - 1] = '\0';
    current_ = next;
}

}  // namespace a6
