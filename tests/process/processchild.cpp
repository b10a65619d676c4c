// A small child for the command-runner tests. Modes:
//   args <a>...    prints {"status":200,"info":[<its arguments>]}
//   print <l>...   prints each argument as one line
//   tail <text>    prints text with no line break at the end
//   sized <n>      prints one JSON object line of exactly n bytes, line break included
//   echo           per input line, prints {"status":200,"info":"<the line's bytes in hex>"}; ends at a line holding "stop"
//   wait           prints {"status":202,"info":<pid>} and waits for input; ends at "stop"
//   deaf           as wait, but ignores SIGINT and input
//   signal         as wait, but prints {"status":200,"info":"<SIGINT|SIGTERM>"} at the first of
//                  these signals and ends
//   crash [<l>...] prints each argument as a line (or one JSON line without any), then aborts
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string jsonText(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void announcePid()
{
    std::printf("{\"status\":202,\"info\":%d}\n", static_cast<int>(getpid()));
    std::fflush(stdout);
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One input line with its line break; false at the end of input.
bool readLine(std::string *line)
{
    line->clear();
    int c;
    while ((c = std::getchar()) != EOF) {
        line->push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
    }
    return !line->empty();
}

bool isStop(const std::string &line)
{
    return line.find("stop") != std::string::npos;
}

// Tells the test which signal ended the child; only async-signal-safe calls.
void reportSignal(int number)
{
    static const char interrupt[] = "{\"status\":200,\"info\":\"SIGINT\"}\n";
    static const char terminate[] = "{\"status\":200,\"info\":\"SIGTERM\"}\n";
    if (number == SIGINT)
        (void)!write(STDOUT_FILENO, interrupt, sizeof interrupt - 1);
    else
        (void)!write(STDOUT_FILENO, terminate, sizeof terminate - 1);
    _exit(0);
}
} // namespace

int main(int argc, char *argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        std::string list;
        for (int i = 2; i < argc; ++i)
            list += (i > 2 ? "," : "") + jsonText(argv[i]);
        std::printf("{\"status\":200,\"info\":[%s]}\n", list.c_str());
        return 0;
    }
    if (mode == "print") {
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "tail" && argc > 2) {
        std::printf("%s", argv[2]);
        return 0;
    }
    if (mode == "sized" && argc > 2) {
        const std::string head = "{\"status\":200,\"info\":\"";
        const std::string tail = "\"}\n";
        const int size = std::atoi(argv[2]);
        std::printf("%s%s%s", head.c_str(), std::string(size - head.size() - tail.size(), 'x').c_str(), tail.c_str());
        return 0;
    }
    if (mode == "echo") {
        std::string line;
        while (readLine(&line)) {
            std::printf("{\"status\":200,\"info\":\"%s\"}\n", hex(line).c_str());
            std::fflush(stdout);
            if (isStop(line))
                return 0;
        }
        return 0;
    }
    if (mode == "wait" || mode == "deaf" || mode == "signal") {
        if (mode == "deaf")
            std::signal(SIGINT, SIG_IGN);
        if (mode == "signal") {
            std::signal(SIGINT, reportSignal);
            std::signal(SIGTERM, reportSignal);
        }
        announcePid();
        std::string line;
        while (true) {
            if (!readLine(&line)) {
                if (mode == "wait")
                    return 0;
                pause();
            }
            if (mode == "wait" && isStop(line))
                return 0;
        }
    }
    if (mode == "crash") {
        if (argc == 2)
            std::printf("{\"status\":200,\"info\":\"before\"}\n");
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        std::fflush(stdout);
        std::abort();
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
