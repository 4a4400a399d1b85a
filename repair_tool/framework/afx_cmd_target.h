// Message maps: CCmdTarget, the base of windows and of the application object, finds the handler
// of a message or command in its class's map and its bases'.
#pragma once

#include <windows.h>

class CCmdTarget;

// One message map entry: the message, for WM_COMMAND the notification code and control id, and
// the adaptor that calls the class's handler with its own signature.
using AFX_HANDLER = LRESULT (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;   // 0 ends the table
    UINT nCode;
    UINT nID;
    AFX_HANDLER pfn;
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Runs the handler mapped to command id (a menu or accelerator command); false when none is.
    bool OnCmdMsg(UINT id);

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

    // The first entry for this message key, notification code and id, or null.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT key, UINT code, UINT id) const;
};

#define DECLARE_MESSAGE_MAP()                                      \
protected:                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                  \
            {0, 0, 0, nullptr}};                                           \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                       \
    }

// A menu or accelerator command (notification code 0); memberFxn may name a base's handler.
#define ON_COMMAND(id, memberFxn)                                                   \
    {WM_COMMAND, 0, id, [](CCmdTarget* t, UINT, WPARAM, LPARAM) -> LRESULT {        \
         static_cast<ThisClass*>(t)->memberFxn();                                   \
         return 0;                                                                  \
     }},
