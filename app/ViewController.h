#pragma once
// A plain screen the storyboard may hold: titled "Marlowen" once its view has loaded, nothing
// more. Main thread.

#include "platform/ui/Coder.h"
#include "platform/ui/ViewController.h"

class ViewController : public ui::ViewController {
public:
    ViewController() = default;
    explicit ViewController(const ui::Coder&) {}
    void viewDidLoad() override;
};
