// The removal worker: carries out a confirmed uninstall on a thread of its own.
#pragma once

unsigned __stdcall UninstallThreadProc(void* arg);
