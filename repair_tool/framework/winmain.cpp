// The program's entry point: runs the application object's InitInstance. A dialog program's
// InitInstance runs its dialog and answers FALSE, which ends the program.
#include "afx_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->InitInstance();
    return 0;
}
