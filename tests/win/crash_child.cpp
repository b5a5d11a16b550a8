// crash_child: a program that installs the report of the batch front end (sortie) or of the
// window program (boite), as their mains do, then dies in the way its second argument names.
//   crash_child sortie|boite acces|acces-fil|pile|exception|exception-fil|exception-longue|inconnue|terminate
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/crash_child.h"
#include "win/crash_report.h"

namespace {

int* volatile nowhere = nullptr;  // volatile: the compiler cannot know that the write below faults

void WriteNowhere() { *nowhere = 1; }

// Calls itself with a frame of 4 KiB each (read after the call, so that no call becomes a jump)
// until the stack is full. The limit is never reached: its value, unknown to the compiler, only
// keeps it from taking the recursion for an endless one.
volatile int depthLimit = 1 << 30;

int Deeper(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == depthLimit) return 0;
    return Deeper(depth + 1) + frame[0];
}

[[noreturn]] void ThrowFailure() { throw std::runtime_error(CrashChildFailure); }

[[noreturn]] void ThrowLongFailure() {
    std::string message = CrashChildLongFailure;
    for (int i = 0; i < 5000; ++i) message += "é";
    throw std::runtime_error(message);
}

void InThread(void (*work)()) {
    std::thread worker(work);
    worker.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool box = std::strcmp(argv[1], "boite") == 0;
    ReportCrashes(CrashChildProgram(box), box ? CrashReportTo::ErrorBox : CrashReportTo::StandardError);

    const std::string how = argv[2];
    if (how == "acces") WriteNowhere();
    if (how == "acces-fil") InThread(WriteNowhere);
    if (how == "pile") return Deeper(0);
    if (how == "exception") ThrowFailure();
    if (how == "exception-fil") InThread([] { ThrowFailure(); });
    if (how == "exception-longue") ThrowLongFailure();
    if (how == "inconnue") throw 42;
    if (how == "terminate") std::terminate();
    return 0;
}
