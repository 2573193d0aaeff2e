// Image and document pickers over a scripted file chooser.
#include "platform/foundation/Log.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

using namespace uitest;

namespace {

// Fixture for the picker tests. It has a 500x400 headless window whose root is a navigation
// controller around the recorded controller "A", and a per-process temporary directory. It also
// replaces the FileChooser with a scripted one: each request is stored in requests and answered
// with whatever answer held when the request came in. An answer of std::nullopt is how these tests
// make the chooser report a cancel.
struct PickerStage {
    HeadlessWindow shown{{500, 400}};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingController> root = recording("A", journal);
    std::vector<ui::FileChooserRequest> requests;
    std::optional<std::vector<std::string>> answer;
    // The process id in the name keeps test processes that run at the same time from sharing or
    // deleting each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pickers-" + std::to_string(::getpid()));

    PickerStage()
    {
        std::filesystem::create_directories(dir);
        shown.window->setRootViewController(ui::NavigationController::make(root));
        // The chooser lambda captures this, so the destructor must unhook it before the stage is
        // gone.
        ui::FileChooser::setChooser([this](const ui::FileChooserRequest& request, ui::FileChooser::Result result) {
            requests.push_back(request);
            // answer is copied into the posted task at request time, so a test may change
            // stage.answer right after presenting without changing a reply already in flight.
            // Because the reply is posted, it only arrives on a later run-loop turn, which is why
            // every test spins the run loop after presenting.
            ns::RunLoop::main().post([result, answer = answer] { result(answer); });
        });
    }
    ~PickerStage()
    {
        // Unhooked first, so no request made while tearing down can reach the destroyed stage.
        ui::FileChooser::setChooser(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Draws an opaque red 8x6 image, encodes it as PNG and writes it to red.png in the stage
    // directory. The image picker test checks for the 8x6 size on the decoded picture.
    std::string writePicture()
    {
        auto context = cg::Context::makeImage({8, 6}, true, 1);
        context->setFillColor(cg::Color(1, 0, 0, 1));
        context->fillRect({0, 0, 8, 6});
        auto png = cg::ImagePNGRepresentation(cg::Image::imageWithCGImage(context->makeImage()));
        auto path = (dir / "red.png").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        return path;
    }
};

// Stores the picked info or counts a cancel, and dismisses the picker in both cases. The present
// helper in the image test waits for that dismissal.
class ImageReceiver : public ui::ImagePickerControllerDelegate {
public:
    void didFinishPickingMediaWithInfo(ui::ImagePickerController& picker, const ui::ImagePickerInfo& received) override
    {
        info = received;
        picker.dismissViewControllerAnimated(true);
    }
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override
    {
        ++cancels;
        picker.dismissViewControllerAnimated(true);
    }
    std::optional<ui::ImagePickerInfo> info;
    int cancels = 0;
};

// Unlike ImageReceiver, it never dismisses the picker. closedFirst records whether the picker was
// already dismissed, meaning it had no presenting controller, when the pick was reported.
class DocumentReceiver : public ui::DocumentPickerDelegate {
public:
    void didPickDocumentsAtURLs(ui::DocumentPickerViewController& picker, const std::vector<std::string>& picked) override
    {
        urls = picked;
        closedFirst = picker.presentingViewController() == nullptr;
    }
    void documentPickerWasCancelled(ui::DocumentPickerViewController&) override { ++cancels; }
    std::vector<std::string> urls;
    bool closedFirst = false;
    int cancels = 0;
};

}

TEST(PickerTests, ImagePickerReportsThePictureOrACancel)
{
    PickerStage stage;
    auto receiver = std::make_shared<ImageReceiver>();
    // Builds, configures and presents a picker, then runs the loop until nothing is presented, for
    // at most 30. It fails if the delegate did not dismiss the picker.
    auto present = [&](ui::ImagePickerControllerSourceType source, std::vector<std::string> types) {
        auto picker = std::make_shared<ui::ImagePickerController>();
        picker->setSourceType(source);
        picker->setMediaTypes(std::move(types));
        picker->setDelegate(receiver);
        EXPECT_TRUE(stage.root->presentViewController(picker, true));
        ns::RunLoop::main().runUntil([&] { return !stage.root->presentedViewController(); }, 30);
        EXPECT_EQ(stage.root->presentedViewController(), nullptr) << "the delegate dismissed it";
    };

    stage.answer = std::vector<std::string>{stage.writePicture()};
    present(ui::ImagePickerControllerSourceType::PhotoLibrary, {"public.image"});
    ASSERT_TRUE(receiver->info);
    EXPECT_EQ(receiver->info->mediaType, "public.image");
    ASSERT_TRUE(receiver->info->originalImage);
    EXPECT_EQ(receiver->info->originalImage->size(), (cg::Size{8, 6}));
    EXPECT_EQ(stage.requests.back().mimeTypes, (std::vector<std::string>{"image/*"}));

    // Cleared so that the movie case can only pass if the movie pick delivers new info.
    receiver->info.reset();
    std::ofstream(stage.dir / "movie.mp4") << "a movie";
    stage.answer = std::vector<std::string>{(stage.dir / "movie.mp4").string()};
    present(ui::ImagePickerControllerSourceType::PhotoLibrary, {"public.movie"});
    ASSERT_TRUE(receiver->info);
    EXPECT_EQ(receiver->info->mediaURL, "file://" + (stage.dir / "movie.mp4").string());

    struct Cancelled {
        const char* why;
        std::optional<std::vector<std::string>> answer;
        ui::ImagePickerControllerSourceType source;
    };
    auto garbage = (stage.dir / "bad.png").string();
    std::ofstream(garbage) << "not a picture";
    int cancels = 0;
    size_t requestsBefore = stage.requests.size();
    // Each of the three cases must end in imagePickerControllerDidCancel: the chooser reports a
    // cancel, the chooser returns a file that cannot be decoded as a picture, or the source is a
    // camera, which has none here.
    for (auto& c : {Cancelled{"chooser cancelled", std::nullopt, ui::ImagePickerControllerSourceType::PhotoLibrary},
             Cancelled{"unreadable picture", std::vector<std::string>{garbage}, ui::ImagePickerControllerSourceType::PhotoLibrary},
             Cancelled{"no camera", std::nullopt, ui::ImagePickerControllerSourceType::Camera}}) {
        SCOPED_TRACE(c.why);
        stage.answer = c.answer;
        present(c.source, {"public.image"});
        // Since cancels is pre-incremented, the expected totals are 1, 2 and 3 across the loop.
        EXPECT_EQ(receiver->cancels, ++cancels);
    }
    // Only the first two cases reached the chooser, so the count grows by exactly two.
    EXPECT_EQ(stage.requests.size(), requestsBefore + 2) << "the camera never opens the chooser";
    EXPECT_FALSE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceType::Camera));
}

TEST(PickerTests, DocumentPickerClosesItselfAndReportsTheFilesInOrder)
{
    PickerStage stage;
    auto receiver = std::make_shared<DocumentReceiver>();
    struct Types {
        std::vector<std::string> types;
        std::vector<std::string> patterns;
    };
    // Plain extensions become *.ext patterns, and public.mp3 becomes *.mp3. public.data gives no
    // pattern at all.
    for (auto& [types, patterns] : {Types{{"jpg", "jpeg", "png"}, {"*.jpg", "*.jpeg", "*.png"}},
             Types{{"public.mp3"}, {"*.mp3"}}, Types{{"public.data"}, {}}}) {
        ui::DocumentPickerViewController picker(types, ui::DocumentPickerMode::Import);
        EXPECT_EQ(picker.request().patterns, patterns);
    }

    auto picker = std::make_shared<ui::DocumentPickerViewController>(std::vector<std::string>{"mp4"}, ui::DocumentPickerMode::Import);
    picker->setAllowsMultipleSelection(true);
    picker->setDelegate(receiver);
    std::string b = (stage.dir / "b.mp4").string(), a = (stage.dir / "a.mp4").string();
    std::ofstream(b) << "b";
    std::ofstream(a) << "a";
    // b is answered before a, so the order check shows the picker keeps the chooser's order rather
    // than sorting the files.
    stage.answer = std::vector<std::string>{b, a};
    ASSERT_TRUE(stage.root->presentViewController(picker, true));
    // Waits until both URLs are in and the picker has gone, for at most 30.
    ns::RunLoop::main().runUntil([&] { return receiver->urls.size() >= 2 && !stage.root->presentedViewController(); }, 30);
    EXPECT_TRUE(stage.requests.back().multiple);
    EXPECT_EQ(receiver->urls, (std::vector<std::string>{"file://" + b, "file://" + a}));
    // The picker dismissed itself before calling the delegate.
    EXPECT_TRUE(receiver->closedFirst);

    auto again = std::make_shared<ui::DocumentPickerViewController>(std::vector<std::string>{"public.data"}, ui::DocumentPickerMode::Import);
    again->setDelegate(receiver);
    stage.answer.reset();
    ASSERT_TRUE(stage.root->presentViewController(again, false));
    ns::RunLoop::main().runUntil([&] { return receiver->cancels >= 1 && !stage.root->presentedViewController(); }, 30);
    EXPECT_EQ(receiver->cancels, 1);
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
}

// The document types as the chooser's filter, and which real files each admits: by name
// (any case) for extensions, by the content type read from the file for media kinds.
TEST(PickerTests, DocumentTypesAdmitOnlyTheirFiles)
{
    PickerStage stage;
    auto file = [&](const std::string& name, const std::string& content) {
        auto path = (stage.dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    // The bytes of a real PNG, later stored under the extensionless name "picture".
    std::string png = stage.writePicture();
    std::ifstream in(png, std::ios::binary);
    const std::string pngBytes {std::istreambuf_iterator<char>(in), {}};
    // The order matters below: names[0] is a.jpg, names[2] is c.Png and names[8] is notes.txt.
    // d.gif holds a GIF signature, and picture has PNG bytes with no extension. song.mp3.txt ends
    // in .txt, so only its inner extension is mp3.
    const std::string names[] = {
        file("a.jpg", "x"), file("B.JPEG", "x"), file("c.Png", "x"), file("d.gif", "GIF89a"), file("clip.mp4", "x"),
        file("clip.MOV", "x"), file("song.mp3", "x"), file("SONG.MP3", "x"), file("notes.txt", "text"),
        file("picture", pngBytes), file("song.mp3.txt", "x")};
    struct Case {
        std::vector<std::string> types;
        std::vector<std::string> patterns, mimeTypes;
        std::set<std::string> admitted; // file names
    } cases[] = {
        {{"jpg", "jpeg", "png"}, {"*.jpg", "*.jpeg", "*.png"}, {}, {"a.jpg", "B.JPEG", "c.Png"}},
        {{"mp4"}, {"*.mp4"}, {}, {"clip.mp4"}},
        {{"public.mp3"}, {"*.mp3"}, {}, {"song.mp3", "SONG.MP3"}},
        {{"public.jpeg", "public.mpeg-4"}, {"*.jpg", "*.jpeg", "*.mp4"}, {}, {"a.jpg", "B.JPEG", "clip.mp4"}},
        {{"public.image"}, {}, {"image/*"}, {"a.jpg", "B.JPEG", "c.Png", "d.gif", "picture"}},
        {{"public.movie"}, {}, {"video/*"}, {"clip.mp4", "clip.MOV"}},
        {{"public.data"}, {}, {}, {"a.jpg", "B.JPEG", "c.Png", "d.gif", "clip.mp4", "clip.MOV", "song.mp3", "SONG.MP3",
                                     "notes.txt", "picture", "song.mp3.txt"}},
    };
    // For each row, builds the request, checks its filter, then checks which of the eleven files
    // admits() accepts, compared by file name.
    for (const auto& c : cases) {
        // Labels any failure with the row's first type.
        SCOPED_TRACE(c.types.front());
        auto request = ui::DocumentPickerViewController(c.types, ui::DocumentPickerMode::Import).request();
        EXPECT_EQ(request.patterns, c.patterns);
        EXPECT_EQ(request.mimeTypes, c.mimeTypes);
        std::set<std::string> admitted;
        for (const auto& path : names)
            if (request.admits(path))
                admitted.insert(std::filesystem::path(path).filename().string());
        EXPECT_EQ(admitted, c.admitted);
    }

    // Whatever the chooser answers goes through the same test: a typed-in name of another
    // kind is left out, and a choice with nothing admitted is a cancel.
    auto receiver = std::make_shared<DocumentReceiver>();
    // a.jpg, notes.txt and c.Png are answered to a jpg/jpeg/png picker. notes.txt must be dropped
    // while the other two keep their order.
    stage.answer = std::vector<std::string>{names[0], names[8], names[2]};
    auto picker = std::make_shared<ui::DocumentPickerViewController>(std::vector<std::string>{"jpg", "jpeg", "png"}, ui::DocumentPickerMode::Import);
    picker->setAllowsMultipleSelection(true);
    picker->setDelegate(receiver);
    // Created before presenting so it records the message naming the left-out file.
    ns::LogCapture log;
    ASSERT_TRUE(stage.root->presentViewController(picker, false));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !receiver->urls.empty(); }, 5));
    EXPECT_EQ(receiver->urls, (std::vector<std::string>{"file://" + names[0], "file://" + names[2]}));
    EXPECT_TRUE(log.contains(names[8])) << "the left-out file is logged";

    // notes.txt is the only answer to an mp3 picker. Nothing is admitted, so the receiver's cancel
    // count goes from 0 to 1.
    stage.answer = std::vector<std::string>{names[8]};
    auto again = std::make_shared<ui::DocumentPickerViewController>(std::vector<std::string>{"public.mp3"}, ui::DocumentPickerMode::Import);
    again->setDelegate(receiver);
    ASSERT_TRUE(stage.root->presentViewController(again, false));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return receiver->cancels == 1; }, 5));
}
