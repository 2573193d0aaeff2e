/*
 * Screen that sets its title after the base view setup.
 */
#include "app/ViewController.h"

void ViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    setTitle("Marlowen");
}
