// Windows GUI entry point: hands the UTF-16 command line, converted to the ANSI code page,
// to the program's main routine.
#include "app/startup.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wide)
        return -1;

    std::vector<std::vector<char>> storage(static_cast<size_t>(argc));
    std::vector<char *> argv;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        storage[i].assign(size > 0 ? size : 1, '\0');
        if (size > 0)
            WideCharToMultiByte(CP_ACP, 0, wide[i], -1, storage[i].data(), size, nullptr, nullptr);
        argv.push_back(storage[i].data());
    }
    argv.push_back(nullptr);
    LocalFree(wide);

    return tavimoMain(argc, argv.data());
}
