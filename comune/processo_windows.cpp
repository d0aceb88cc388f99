// The preparation of the process on Windows: the console's code page, and the console's
// events that end a run without leaving its files.
#include "comune/processo.h"

#include "comune/sistema_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

namespace {

// Ctrl-C, Ctrl-Break and the console's close remove the run's own temporary files (the
// lock file goes by itself when its handle closes); the system's own handler, called next,
// then ends the process as it would have.
BOOL WINAPI alla_fine(DWORD) {
    rimuovi_registrati();
    return FALSE;
}

}  // namespace

void prepara_processo() {
    // Without a console (the window program) this does nothing.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCtrlHandler(alla_fine, TRUE);
}

void assicura_flussi_standard() {}

bool errori_su_terminale() {
    return _isatty(_fileno(stderr)) != 0;
}

void flussi_binari() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
