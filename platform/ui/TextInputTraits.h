#pragma once
// How a text input wants its keyboard, as the platform numbers the choices. The desktop keeps
// them for the screens to read back; only the return key's press reaches the delegate.

namespace ui {

enum class ReturnKeyType {
    Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Yahoo = 8,
    Done = 9, EmergencyCall = 10, Continue = 11,
};
enum class KeyboardType {
    Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5,
    NamePhonePad = 6, EmailAddress = 7, DecimalPad = 8, Twitter = 9, WebSearch = 10, ASCIICapableNumberPad = 11,
};
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class TextSpellCheckingType { Default = 0, No = 1, Yes = 2 };

struct TextInputTraits {
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    KeyboardType keyboardType = KeyboardType::Default;
    TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType autocorrectionType = TextAutocorrectionType::Default;
    TextSpellCheckingType spellCheckingType = TextSpellCheckingType::Default;
    bool secureTextEntry = false;
};

}
