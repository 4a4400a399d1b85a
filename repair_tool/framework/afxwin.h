// The small application framework the repair tool is built on: the parts of the usual dialog
// application classes that it uses, and no more.
#pragma once

#include "afx_app.h"
#include "afx_cmd_target.h"
#include "afx_dc.h"
#include "afx_file.h"
#include "afx_menu.h"
#include "afx_string.h"
#include "afx_wait_cursor.h"
#include "afx_wnd.h"
