/*
 * Finds message map entries, searching a class's map and then its bases' maps, and runs the
 * handler mapped to a command.
 */
#include "afx_cmd_target.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT key, UINT code, UINT id) const {
    // The derived map is searched first, so its entry wins over a base's; the root map has no base
    // getter, which ends the walk.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e)
            if (e->nMessage == key && e->nCode == code && e->nID == id) return e;
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id) {
    const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_COMMAND, 0, id);
    if (!entry) return false;
    // The id is passed as wParam and lParam is zero.
    entry->pfn(this, WM_COMMAND, id, 0);
    return true;
}
