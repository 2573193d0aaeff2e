#pragma once
// What a recogniser asks before it begins, and whether it may recognise beside another one that
// sees the same touch. Without a delegate (or with these answers) a recogniser that begins makes
// the others of its touch fail, and none begins while another one is recognising: a table does
// not scroll under a tile that is being dragged.

namespace ui {

class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // False makes the recogniser fail instead of beginning.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Asked of the delegates of both; one yes lets the two recognise together.
    virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&, GestureRecognizer&) { return false; }
};

}
