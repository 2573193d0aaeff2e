// The e-mail and password fields: the address test, the length test, the border colour that
// follows the focus, the password emptied on focus and the clear-button inset.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "server/account/PelkEmailTextField.h"
#include "server/account/PelkPasswordTextField.h"

#include <gtest/gtest.h>

namespace {

constexpr cg::Color idle{0.73, 0.73, 0.75, 1};
constexpr cg::Color focused{0.22, 0.51, 0.55, 1};

struct AddressCase {
    const char* text;
    bool valid;
};

TEST(PelkEmailTextField, AddressTestMatchesTheWholeText)
{
    const AddressCase cases[] = {
        {"alice@example.com", true},
        {"A.B_c%d+e-f@Mail.Example.CO.uk", true},
        {"x@sub.domain.info", true},
        {"x@example.c", false},        // one letter after the last dot
        {"x@example.comms", false},    // five letters
        {"x@example.c0m", false},      // a digit in the final part
        {" x@example.com", false},
        {"x@example.com ", false},
        {"example.com", false},
        {"", false},
        {"j\xC3\xBCrgen@example.com", false}, // a letter outside ASCII
        {"x@@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PelkEmailTextField::validateEmail(std::string(c.text)), c.valid) << "'" << c.text << "'";
    EXPECT_FALSE(PelkEmailTextField::validateEmail(std::nullopt));
    // A pasted text of a million characters is answered, not a crash.
    const std::string pasted(1000000, 'x');
    EXPECT_TRUE(PelkEmailTextField::validateEmail(pasted + "@example.com"));
    EXPECT_FALSE(PelkEmailTextField::validateEmail(pasted));

    auto field = PelkEmailTextField::make(cg::Rect(0, 0, 200, 44));
    EXPECT_FALSE(field->completed());
    field->setText("alice@example.com");
    EXPECT_TRUE(field->completed());
    field->setText(pasted + "@example.com");
    EXPECT_TRUE(field->completed());
}

TEST(PelkPasswordTextField, CompletedFromSixUTF16Units)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"12345", false},
        {"123456", true},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false},      // five characters, ten bytes
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true}, // three emoji, six units
    };
    auto field = PelkPasswordTextField::make(cg::Rect(0, 0, 200, 44));
    for (const auto& [text, completed] : cases) {
        field->setText(text);
        EXPECT_EQ(field->completed(), completed) << "'" << text << "'";
    }
}

class FieldFocus : public testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& field : {std::static_pointer_cast<PelkBoardTextField>(email),
                 std::static_pointer_cast<PelkBoardTextField>(password)}) {
            field->setBoardColor(idle);
            field->setBoardCurrentColor(focused);
            field->layer()->setBorderWidth(1);
            host.window->addSubview(field);
        }
    }
    uitest::HeadlessWindow host{{400, 200}};
    std::shared_ptr<PelkEmailTextField> email = PelkEmailTextField::make(cg::Rect(10, 10, 300, 44));
    std::shared_ptr<PelkPasswordTextField> password = PelkPasswordTextField::make(cg::Rect(10, 70, 300, 44));
};

TEST_F(FieldFocus, BorderFollowsTheFocus)
{
    EXPECT_EQ(email->layer()->borderColor(), idle);
    host.backend->tap({50, 30});
    ASSERT_TRUE(email->isFirstResponder());
    EXPECT_EQ(email->layer()->borderColor(), focused);

    host.backend->tap({50, 90}); // the focus moves: the e-mail field resigns through its override
    EXPECT_EQ(email->layer()->borderColor(), idle);
    EXPECT_EQ(password->layer()->borderColor(), focused);

    // A new idle colour shows at once, even while focused; a new focused one waits for focus.
    const cg::Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    password->setBoardColor(red);
    EXPECT_EQ(password->layer()->borderColor(), red);
    email->setBoardCurrentColor(green);
    EXPECT_EQ(email->layer()->borderColor(), idle);
    host.backend->tap({50, 30});
    EXPECT_EQ(email->layer()->borderColor(), green);
    EXPECT_EQ(password->layer()->borderColor(), red);
    EXPECT_TRUE(uitest::near(host.backend->colorAt({10, 30}), green, 0.05)); // the drawn border
}

TEST_F(FieldFocus, PasswordEmptiesEachTimeItTakesTheFocus)
{
    int announced = 0;
    ns::NotificationCenter::defaultCenter().addObserver(this, ui::TextFieldTextDidChangeNotification,
        [&](const ns::Notification&) { ++announced; });

    host.backend->tap({50, 90});
    host.backend->typeText("secret1");
    EXPECT_EQ(password->text(), "secret1");
    const int typed = announced;

    host.backend->tap({50, 30});
    EXPECT_EQ(password->text(), "secret1"); // losing the focus keeps it
    host.backend->tap({50, 90});
    EXPECT_EQ(password->text(), "");
    EXPECT_EQ(announced, typed + 1); // the emptying is announced, once

    host.backend->tap({50, 90}); // a tap inside the focused field is no new focus
    host.backend->typeText("abc");
    host.backend->tap({60, 90});
    EXPECT_EQ(password->text(), "abc");

    EXPECT_TRUE(password->isSecureTextEntry());
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST(PelkEmailTextField, ClearButtonModeTakesTheRightInset)
{
    auto field = PelkEmailTextField::make(cg::Rect(0, 0, 200, 44));
    ASSERT_TRUE(field->rightView());
    EXPECT_EQ(field->rightView()->frame(), cg::Rect(0, 0, 15, 44));

    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    EXPECT_FALSE(field->rightView());
    EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::WhileEditing);

    field->setClearButtonMode(ui::TextFieldViewMode::Never);
    ASSERT_TRUE(field->rightView());
    EXPECT_EQ(field->rightView()->frame(), cg::Rect(0, 0, 15, 44));
    EXPECT_EQ(field->rightViewMode(), ui::TextFieldViewMode::Always);
    EXPECT_EQ(field->textRectForBounds(field->bounds()).maxX(), 185);
}

} // namespace
