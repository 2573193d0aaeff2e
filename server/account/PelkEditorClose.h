#pragma once
// How every value editor leaves once it has reported: a presented editor dismisses itself, a
// pushed one pops itself; both animated. Main thread only.

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

inline void PelkEditorClose(ui::ViewController& editor)
{
    if (editor.presentingViewController()) {
        editor.dismissViewControllerAnimated(true);
        return;
    }
    if (auto navigation = editor.navigationController())
        navigation->popViewControllerAnimated(true);
}
