// The photo selector over a screen: the pickers it presents, the crop view it shows for the
// picked picture and what its delegate hears. The photo library is a scripted file chooser
// answering with pictures the tests write.
#include "server/imagecrop/UISelectImageView.h"

#include "CropTestSupport.h"
#include "EditorTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/ScrollView.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using croptest::ScreenSize;

namespace {

class Owner : public UISelectImageViewDelegate {
public:
    void selectedImage(UISelectImageView& sender, const std::optional<ns::Bytes>& data) override
    {
        reports.push_back(data);
        demoShownWhenReported = sender.demo_view() && sender.demo_view()->superview().get() == &sender;
    }
    std::vector<std::optional<ns::Bytes>> reports;
    bool demoShownWhenReported = false;
};

struct SelectorStage {
    ScreenSize screen{{390, 844}};
    editortest::Stage stage{{390, 844}};
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<UISelectImageView> selector = UISelectImageView::make({0, 0, 390, 844});
    std::optional<std::vector<std::string>> answer;
    int asked = 0;
    std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("select-image-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());

    SelectorStage()
    {
        std::filesystem::create_directories(dir);
        selector->setDelegate(owner);
        selector->setRounded_mask(true);
        selector->setTarget_aspect_ratio(1.0);
        stage.navigation->view()->addSubview(selector);
        ui::FileChooser::setChooser([this](const ui::FileChooserRequest&, ui::FileChooser::Result result) {
            ++asked;
            ns::RunLoop::main().post([result, answer = answer] { result(answer); });
        });
    }
    ~SelectorStage()
    {
        ui::FileChooser::setChooser(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string writePicture(int width, int height)
    {
        auto png = cg::ImagePNGRepresentation(croptest::picture(width, height));
        auto path = (dir / (std::to_string(width) + "x" + std::to_string(height) + ".png")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        return path;
    }
    // The picker is up, has asked the chooser and gone again, and the crop view shows the picture
    // in the hole or the owner heard of a cancel.
    void pick()
    {
        const int askedBefore = asked;
        const size_t reportsBefore = owner->reports.size();
        selector->selectImage();
        ns::RunLoop::main().runUntil([&] {
            return !stage.navigation->presentedViewController() && asked > askedBefore
                && (demoShown() || owner->reports.size() > reportsBefore);
        }, 5);
        if (demoShown()) {
            ASSERT_TRUE(croptest::waitForSlide(*selector->demo_view()));
        }
    }
    bool demoShown() const { return selector->demo_view() && selector->demo_view()->superview() == selector; }
};

}

TEST(SelectImageView, PickedPictureIsCroppedAndHandedOverAsPNG)
{
    SelectorStage s;
    s.answer = std::vector<std::string>{s.writePicture(660, 660)};
    s.selector->selectImage();
    auto picker = s.selector->image_picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(s.stage.navigation->presentedViewController(), picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{"public.image"});
    EXPECT_FALSE(picker->allowsEditing());
    EXPECT_EQ(picker->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);

    ns::RunLoop::main().runUntil([&] { return !s.stage.navigation->presentedViewController() && s.demoShown(); }, 5);
    ASSERT_TRUE(s.demoShown());
    ASSERT_TRUE(croptest::waitForSlide(*s.selector->demo_view()));
    EXPECT_TRUE(s.owner->reports.empty());
    auto demo = s.selector->demo_view();
    EXPECT_EQ(demo->frame(), cg::Rect(0, 0, 390, 844));
    EXPECT_TRUE(demo->rounded_mask());
    EXPECT_EQ(demo->mask_view()->mask_rect(), cg::Rect(30, 90, 330, 330));
    s.stage.shown.backend->saveSnapshot(uitest::snapshotPath("select-image-crop"));

    // Dragging through the overlay moves the picture: 40 points left are 80 pixels at zoom 0.5.
    // A drag also keeps the offset within the content and its insets: here the picture's top
    // edge may come no higher than 184 points above the view's top, so it drops to there.
    EXPECT_EQ(demo->scroll_view()->zoomScale(), 0.5);
    s.stage.shown.backend->drag({200, 300}, {160, 300}, 10);
    EXPECT_EQ(demo->scroll_view()->contentOffset(), cg::Point(10, -184));
    s.stage.shown.backend->tap(demo->done_button()->center());
    // The 660 x 660 cut is encoded on a worker while the crop shows that it works.
    EXPECT_TRUE(s.owner->reports.empty()) << "encoded on the main thread";
    EXPECT_TRUE(demo->isBusy());
    EXPECT_TRUE(demo->spinner()->isAnimating());
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !s.owner->reports.empty(); }, 30));
    EXPECT_FALSE(demo->isBusy());
    ASSERT_EQ(s.owner->reports.size(), 1u);
    ASSERT_TRUE(s.owner->reports[0]);
    EXPECT_TRUE(s.owner->demoShownWhenReported) << "the crop view leaves after the report";
    auto image = cg::Image::imageWithData(*s.owner->reports[0]);
    ASSERT_TRUE(image);
    // The hole now shows background on the right and above the picture, which stays clear in
    // the hole's square: the picture's top-left pixel in view lies 188 pixels down.
    EXPECT_EQ(image->size(), cg::Size(660, 660));
    EXPECT_EQ(croptest::origin(*image->CGImage(), 0, 188), (croptest::Where{80, 0}));
    EXPECT_EQ(image->CGImage()->pixelAt(0, 187).alpha, 0);
    EXPECT_EQ(image->CGImage()->pixelAt(580, 188).alpha, 0);
    EXPECT_FALSE(s.demoShown());
    EXPECT_EQ(s.selector->superview(), s.stage.navigation->view()) << "removing the selector is the owner's task";

    // The next pick shows the same crop view again, laid out for the new picture.
    s.answer = std::vector<std::string>{s.writePicture(200, 100)};
    s.pick();
    EXPECT_EQ(s.selector->demo_view(), demo);
    EXPECT_TRUE(s.demoShown());
    EXPECT_EQ(demo->source_image()->size(), cg::Size(200, 100));
}

TEST(SelectImageView, EveryCancelReachesTheDelegateWithNothing)
{
    enum class Way { PickerCancel, UnreadableFile, CropCancel, Camera };
    for (Way way : {Way::PickerCancel, Way::UnreadableFile, Way::CropCancel, Way::Camera}) {
        SCOPED_TRACE(int(way));
        SelectorStage s;
        ns::LogCapture log;
        if (way == Way::UnreadableFile) {
            auto path = s.dir / "broken.png";
            std::ofstream(path) << "not a picture";
            s.answer = std::vector<std::string>{path.string()};
        } else if (way == Way::CropCancel) {
            s.answer = std::vector<std::string>{s.writePicture(50, 50)};
        }
        if (way == Way::Camera) {
            s.selector->takeImage();
            ASSERT_TRUE(s.selector->image_picker());
            EXPECT_EQ(s.selector->image_picker()->sourceType(), ui::ImagePickerControllerSourceType::Camera);
            ns::RunLoop::main().runUntil([&] { return !s.stage.navigation->presentedViewController(); }, 5);
            uitest::settle();
        } else {
            s.pick();
        }
        if (way == Way::CropCancel) {
            ASSERT_TRUE(s.demoShown());
            EXPECT_TRUE(s.owner->reports.empty());
            s.stage.shown.backend->tap(s.selector->demo_view()->cancel_button()->center());
        }
        ASSERT_EQ(s.owner->reports.size(), 1u);
        EXPECT_FALSE(s.owner->reports[0]);
        EXPECT_FALSE(s.demoShown());
        EXPECT_FALSE(s.stage.navigation->presentedViewController());
    }
}

TEST(SelectImageView, PickersComeAsFormSheetsOnThePad)
{
    editortest::Idiom pad(ns::UserInterfaceIdiom::Pad);
    SelectorStage s;
    s.selector->selectImage();
    ASSERT_TRUE(s.selector->image_picker());
    EXPECT_EQ(s.selector->image_picker()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    ns::RunLoop::main().runUntil([&] { return !s.stage.navigation->presentedViewController(); }, 5);
    uitest::settle();
    s.selector->takeImage();
    ASSERT_TRUE(s.selector->image_picker());
    EXPECT_EQ(s.selector->image_picker()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    ns::RunLoop::main().runUntil([&] { return !s.stage.navigation->presentedViewController(); }, 5);
    uitest::settle();
    EXPECT_EQ(s.owner->reports.size(), 2u);
}
