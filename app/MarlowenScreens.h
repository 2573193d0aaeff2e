#pragma once
// The application's own screens, made known to the storyboard by their class names before the
// launch reads it, and the framework screens the settings table opens. Main thread.

void registerMarlowenScreens();
