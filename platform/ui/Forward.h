/*
 * Forward declarations, so that headers can name these types by pointer, reference or smart
 * pointer without including their definitions. Key is declared as a struct, and the rest as
 * classes.
 */
#pragma once
// Declarations of the view module (namespace ui): views, layers, controls, events, windows.

namespace ui {

class Responder;
class View;
class Layer;
class Animation;
class BasicAnimation;
class KeyframeAnimation;
class Animator;
class LayoutConstraint;
class Window;
class WindowBackend;
class WindowBackendHeadless;
class Screen;
class Touch;
class Event;
class Press;
struct Key;
class GestureRecognizer;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class Renderer;
class Keyboard;
class TextEditor;
class Control;
class Label;
class Button;
class ImageView;
class TextField;
class TextFieldDelegate;
class TextView;
class TextViewDelegate;
class ScrollView;
class ScrollViewDelegate;
class ActivityIndicatorView;
class VisualEffectView;

}
