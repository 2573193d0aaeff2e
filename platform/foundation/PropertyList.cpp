/*
 * Reads an XML property list into a Json tree through GMarkup's event callbacks. start pushes a
 * Frame for each element, text appends character data to the top frame, and end pops that frame
 * and turns it into a value. deliver then adds the value to its parent array or dict, or makes it
 * the single result. Closing a <key> stores its text in the enclosing dict's pendingKey until the
 * next value arrives. The outer <plist> element is accepted once, at the top, and never becomes a
 * frame.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Text.h"

#include <glib.h>

#include <cstring>
#include <vector>

namespace ns {

namespace {

// One open element: the container being filled, or the text of a leaf.
struct Frame {
    std::string element;
    Json value;
    // Holds a leaf's character data. It also collects the white space between a container's
    // children, which is never read.
    std::string text;
    std::optional<std::string> pendingKey; // inside a dict, the key waiting for its value
};

struct Parser {
    std::vector<Frame> stack;
    std::optional<Json> result;
    // Only the first <plist> at the top level is skipped; a second one fails below as an unknown
    // element.
    bool sawPlist = false;
};

bool isLeaf(const char* name)
{
    for (const char* leaf : {"key", "string", "integer", "real", "true", "false", "data", "date"})
        if (std::strcmp(name, leaf) == 0)
            return true;
    return false;
}

void fail(GError** error, const std::string& message)
{
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, message.c_str());
}

void start(GMarkupParseContext*, const char* name, const char**, const char**, gpointer data, GError** error)
{
    auto* parser = static_cast<Parser*>(data);
    if (std::strcmp(name, "plist") == 0 && parser->stack.empty() && !parser->sawPlist) {
        parser->sawPlist = true;
        return;
    }
    // Leaves hold text only, so "<string><dict/></string>" fails here before any frame is pushed.
    if (!parser->stack.empty() && isLeaf(parser->stack.back().element.c_str()))
        return fail(error, std::string("<") + name + "> inside a value");
    Frame frame{name, Json(), {}, std::nullopt};
    if (std::strcmp(name, "dict") == 0)
        frame.value = Json::object();
    else if (std::strcmp(name, "array") == 0)
        frame.value = Json::array();
    else if (!isLeaf(name))
        return fail(error, std::string("unknown element <") + name + ">");
    parser->stack.push_back(std::move(frame));
}

// Puts a finished value into its parent, or makes it the result.
void deliver(Parser* parser, Json value, GError** error)
{
    if (parser->stack.empty()) {
        if (parser->result)
            return fail(error, "more than one top-level value");
        parser->result = std::move(value);
        return;
    }
    Frame& parent = parser->stack.back();
    // Leaves never get children, so the parent here is an array or a dict.
    if (parent.element == "array") {
        parent.value.push_back(std::move(value));
    } else if (parent.element == "dict") {
        if (!parent.pendingKey)
            return fail(error, "a dict value without its key");
        parent.value[*parent.pendingKey] = std::move(value);
        parent.pendingKey.reset();
    }
}

void end(GMarkupParseContext*, const char* name, gpointer data, GError** error)
{
    auto* parser = static_cast<Parser*>(data);
    // The closing </plist> matches no frame, because its start pushed none.
    if (std::strcmp(name, "plist") == 0 && parser->stack.empty())
        return;
    Frame frame = std::move(parser->stack.back());
    parser->stack.pop_back();
    const std::string& e = frame.element;
    if (e == "key") {
        // Two keys in a row fail, so each dict value pairs with exactly one key.
        if (parser->stack.empty() || parser->stack.back().element != "dict" || parser->stack.back().pendingKey)
            return fail(error, "<key> outside a dict or twice in a row");
        parser->stack.back().pendingKey = frame.text;
        return;
    }
    if (e == "dict" && frame.pendingKey)
        return fail(error, "a dict key without its value");
    Json value;
    if (e == "dict" || e == "array") {
        value = std::move(frame.value);
    } else if (e == "string" || e == "date") {
        value = frame.text;
    } else if (e == "integer") {
        // g_strstrip trims the frame's text in place. Parsing is base 10 only, so " 42\n" gives 42
        // while "0x10" stops at 'x' and fails; errno catches a number outside long long's range.
        std::string text(g_strstrip(frame.text.data()));
        char* endp = nullptr;
        errno = 0;
        long long number = g_ascii_strtoll(text.c_str(), &endp, 10);
        if (text.empty() || *endp || errno)
            return fail(error, "bad <integer> " + text);
        value = number;
    } else if (e == "real") {
        std::string text(g_strstrip(frame.text.data()));
        char* endp = nullptr;
        // g_ascii_strtod reads '.' as the decimal point whatever the locale.
        double number = g_ascii_strtod(text.c_str(), &endp);
        if (text.empty() || *endp)
            return fail(error, "bad <real> " + text);
        value = number;
    } else if (e == "true" || e == "false") {
        value = e == "true";
    } else if (e == "data") {
        auto bytes = base64DecodeIgnoringUnknownCharacters(frame.text);
        if (!bytes)
            return fail(error, "bad <data>");
        value = Json::binary(std::move(*bytes));
    }
    deliver(parser, std::move(value), error);
}

void text(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**)
{
    auto* parser = static_cast<Parser*>(data);
    if (!parser->stack.empty())
        parser->stack.back().text.append(text, length);
}

} // namespace

std::optional<Json> PropertyList::parse(std::string_view xml, std::string* error)
{
    // GMarkup knows no DOCTYPE: leave out a <!DOCTYPE ...> declaration.
    std::string body(xml);
    // Only the first declaration is erased: up to its first '>', or to the end of the text when
    // none follows.
    if (size_t doctype = body.find("<!DOCTYPE"); doctype != std::string::npos) {
        size_t close = body.find('>', doctype);
        body.erase(doctype, close == std::string::npos ? std::string::npos : close + 1 - doctype);
    }
    static const GMarkupParser callbacks = {start, end, text, nullptr, nullptr};
    Parser parser;
    GError* failure = nullptr;
    // G_MARKUP_IGNORE_QUALIFIED makes GMarkup skip any element with a namespace prefix, along with
    // its contents, instead of reporting it to the callbacks.
    GMarkupParseContext* context = g_markup_parse_context_new(&callbacks, G_MARKUP_IGNORE_QUALIFIED, &parser, nullptr);
    bool ok = g_markup_parse_context_parse(context, body.data(), static_cast<gssize>(body.size()), &failure)
        && g_markup_parse_context_end_parse(context, &failure);
    g_markup_parse_context_free(context);
    if (!ok || !parser.result) {
        // A well-formed text that holds no value, such as "<plist/>", sets no GError, so it fails
        // with "no value".
        if (error)
            *error = failure ? failure->message : "no value";
        g_clear_error(&failure);
        return std::nullopt;
    }
    return parser.result;
}

std::optional<Json> PropertyList::dictionaryWithContentsOfFile(const std::string& path)
{
    auto text = FileManager::stringWithContentsOfFile(path);
    if (!text)
        return std::nullopt;
    auto value = parse(*text);
    // Parse errors are dropped here. A top-level array or string gives none, just as a failed
    // parse does.
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

} // namespace ns
