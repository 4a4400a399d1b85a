// The application object: probes for the running product, then runs the main dialog.
#pragma once

#include "framework/afxwin.h"

class CQuarnRepairToolApp : public CWinAppEx {
public:
    CQuarnRepairToolApp();
    ~CQuarnRepairToolApp() override = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
